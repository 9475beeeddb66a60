#!/bin/sh
# Installs the build under a fresh prefix and looks for the program, its
# manual page, their lower-case links, the licence and the example list
# there; the installed program must run under both names.
#   install_test.sh <build-directory> <source-directory>
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/Zelvorn" || { echo "not installed: bin/Zelvorn"; exit 1; }
test -f "$work/prefix/share/man/man1/Zelvorn.1.gz" || { echo "not installed: share/man/man1/Zelvorn.1.gz"; exit 1; }
cmp "$source/LICENSE" "$work/prefix/share/doc/zelvorn/LICENSE" || { echo "not installed: share/doc/zelvorn/LICENSE"; exit 1; }
cmp "$source/examples/world.txt" "$work/prefix/share/doc/zelvorn/examples/world.txt" ||
  { echo "not installed: share/doc/zelvorn/examples/world.txt"; exit 1; }
[ "$(readlink "$work/prefix/bin/zelvorn")" = Zelvorn ] || { echo "not installed: bin/zelvorn as a link to Zelvorn"; exit 1; }
[ "$(readlink "$work/prefix/share/man/man1/zelvorn.1.gz")" = Zelvorn.1.gz ] ||
  { echo "not installed: share/man/man1/zelvorn.1.gz as a link to Zelvorn.1.gz"; exit 1; }
for command in Zelvorn zelvorn; do
  "$work/prefix/bin/$command" --version | grep -q '^Zelvorn [0-9]' || { echo "installed $command does not run"; exit 1; }
done
echo "1 passed, 0 failed"
