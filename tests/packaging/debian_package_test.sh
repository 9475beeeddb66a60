#!/bin/sh
# The Debian package, made as its users make it (the package preset and
# `cpack -G DEB`) in a folder of the test build, then checked three ways:
#   debian_package_test.sh build <folder> <source> <cmake> <cpack>
#       configures, builds and packages; the other two need its package
#   debian_package_test.sh lintian <folder>
#       Debian's lintian finds no error and no warning, and nothing is hidden
#       by an override
#   debian_package_test.sh install <folder> <source> <built program>
#       unpacked into a scratch root, the package holds the program, its
#       manual page, the licence, the changelog and the example list, and
#       the command and its page under the package's lower-case name too; its
#       program converts the packaged example list to the same bytes as the
#       built program
set -eu
step=$1
folder=$2

package() {
  deb=$(ls "$folder"/*.deb 2>/dev/null | head -n 1)
  if [ -z "$deb" ]; then
    echo "skipped: no package in $folder, see the test DebianPackageBuild"
    exit 77
  fi
}

case $step in
build)
  source=$3 cmake=$4 cpack=$5
  for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      rm -f "$folder"/*.deb
      echo "skipped: $tool is not installed (Debian's dpkg-dev)"
      exit 77
    fi
  done
  rm -f "$folder"/*.deb
  (cd "$source" && "$cmake" --preset package -B "$folder") >"$folder.log" 2>&1 &&
    "$cmake" --build "$folder" >>"$folder.log" 2>&1 &&
    (cd "$folder" && "$cpack" -G DEB) >>"$folder.log" 2>&1 ||
    { cat "$folder.log"; exit 1; }
  package
  echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Package Version Depends | tr '\n' ' ')"
  ;;

lintian)
  package
  if ! command -v lintian >/dev/null 2>&1; then
    echo "skipped: lintian is not installed"
    exit 77
  fi
  # Tags at warning level and above fail; overridden ones are shown, with O:.
  status=0
  report=$(lintian --fail-on error,warning --show-overrides "$deb" 2>&1) || status=$?
  echo "$report"
  if [ "$status" -ne 0 ]; then
    echo "lintian failed $(basename "$deb") (status $status)"
    exit 1
  fi
  if echo "$report" | grep -q '^O:'; then
    echo "the package overrides lintian's tags"
    exit 1
  fi
  ;;

install)
  source=$3 built=$4
  package
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  for file in usr/bin/Zelvorn usr/share/man/man1/Zelvorn.1.gz \
              usr/share/doc/zelvorn/copyright usr/share/doc/zelvorn/changelog.gz \
              usr/share/doc/zelvorn/examples/world.txt; do
    test -f "$root/$file" && ! test -L "$root/$file" ||
      { echo "not in $(basename "$deb") as a file: /$file"; exit 1; }
  done
  # The lower-case names are links relative to their folder, as Debian's
  # policy wants them within one folder, so that they hold wherever the
  # package is unpacked.
  for link in usr/bin/zelvorn:Zelvorn usr/share/man/man1/zelvorn.1.gz:Zelvorn.1.gz; do
    path=${link%%:*} target=${link#*:}
    test -L "$root/$path" && [ "$(readlink "$root/$path")" = "$target" ] ||
      { echo "not in $(basename "$deb"): /$path as a link to $target"; exit 1; }
  done
  cmp "$source/examples/world.txt" "$root/usr/share/doc/zelvorn/examples/world.txt" ||
    { echo "the packaged example list is not examples/world.txt"; exit 1; }

  # The copyright file carries the whole licence: its text, indented, with
  # " ." for a blank line, is what LICENSE says below the copyright line.
  sed -n '/^Copyright (c)/,$p' "$source/LICENSE" | sed '1d; /./,$!d' >"$root/licence.expected"
  sed -n '/^License:/,$p' "$root/usr/share/doc/zelvorn/copyright" |
    sed '1d; s/^ //; s/^\.$//' >"$root/licence.packaged"
  diff "$root/licence.expected" "$root/licence.packaged" ||
    { echo "the copyright file does not hold the licence of LICENSE"; exit 1; }
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$root/usr/share/doc/zelvorn/copyright" ||
    { echo "the copyright file does not name the holder of LICENSE"; exit 1; }

  version=$(dpkg-deb -f "$deb" Version)
  gzip -dc "$root/usr/share/doc/zelvorn/changelog.gz" | head -n 1 | grep -q "^zelvorn ($version) " ||
    { echo "the changelog's latest entry is not version $version"; exit 1; }

  # The installed program, run as a user would on the packaged example list.
  mkdir "$root/run" "$root/expected"
  cp "$root/usr/share/doc/zelvorn/examples/world.txt" "$root/run/world.txt"
  cp "$source/examples/world.txt" "$root/expected/world.txt"
  status=0
  (cd "$root/run" && "$root/usr/bin/Zelvorn" world >stdout 2>stderr) || status=$?
  if [ "$status" -ne 0 ] || [ -s "$root/run/stdout" ] || [ -s "$root/run/stderr" ]; then
    echo "the installed program failed on the example list (status $status):"
    cat "$root/run/stdout" "$root/run/stderr"
    exit 1
  fi
  "$built" "$root/expected/world"
  cmp "$root/expected/world.pdb" "$root/run/world.pdb" ||
    { echo "the installed program wrote other bytes than the built one"; exit 1; }
  for command in Zelvorn zelvorn; do
    "$root/usr/bin/$command" --version | grep -qx "Zelvorn $version" ||
      { echo "the installed $command is not version $version"; exit 1; }
  done
  ;;

*)
  echo "usage: $0 build|lintian|install ..." >&2
  exit 2
  ;;
esac
echo "1 passed, 0 failed"
