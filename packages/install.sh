#!/bin/sh
# Installs the Debian packages named in the lists of this folder that are not
# installed yet, as root or through sudo. When all are there it does nothing,
# so running it again is harmless.
#   packages/install.sh build [test ...]    (the lists build.txt, test.txt, ...)
set -eu
folder=$(dirname "$0")
if [ $# -eq 0 ]; then
  echo "usage: $0 LIST... (lists: $(cd "$folder" && ls ./*.txt | sed 's|^\./||; s|\.txt$||' | tr '\n' ' '))" >&2
  exit 2
fi
wanted=
for list in "$@"; do
  if [ ! -f "$folder/$list.txt" ]; then
    echo "$0: no package list $folder/$list.txt" >&2
    exit 2
  fi
  wanted="$wanted $(sed 's/#.*//' "$folder/$list.txt")"
done

missing=
for package in $wanted; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing="$missing $package"
done
if [ -z "$missing" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  echo "$0: installing$missing needs root: run this as root, or install sudo" >&2
  exit 1
fi
echo "installing from Debian:$missing"
apt_get() { $as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
# A fresh machine has no package lists yet, so apt cannot even plan the
# install: fetch them first. Lists that are there but stale show only when a
# download fails; then fetch them anew and try once more.
# shellcheck disable=SC2086 # one word per package
if ! apt_get install -s $missing >/dev/null 2>&1; then
  apt_get update
fi
# shellcheck disable=SC2086
apt_get install -y --no-install-recommends $missing ||
  { apt_get update && apt_get install -y --no-install-recommends $missing; }
