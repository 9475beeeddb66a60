#!/bin/sh
# Installs the build under a fresh prefix and makes a Debian package of it,
# then looks for the program and its manual page in both.
#   install_and_package_test.sh <build-directory>
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/Zelvorn" || { echo "not installed: bin/Zelvorn"; exit 1; }
test -f "$work/prefix/share/man/man1/Zelvorn.1.gz" || { echo "not installed: share/man/man1/Zelvorn.1.gz"; exit 1; }
"$work/prefix/bin/Zelvorn" --version | grep -q '^Zelvorn [0-9]' || { echo "installed program does not run"; exit 1; }

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "skipped the package: dpkg-deb is not installed"
  exit 77
fi
(cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/Zelvorn ./usr/share/man/man1/Zelvorn.1.gz; do
  echo "$contents" | grep -q " $path\$" || { echo "not in $(basename "$deb"): $path"; echo "$contents"; exit 1; }
done
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Package Version Depends | tr '\n' ' ')"
echo "1 passed, 0 failed"
