#!/bin/sh
# Installs the build under a fresh prefix and looks for the program, its
# manual page and its licence there; the installed program must run.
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
"$work/prefix/bin/Zelvorn" --version | grep -q '^Zelvorn [0-9]' || { echo "installed program does not run"; exit 1; }
echo "1 passed, 0 failed"
