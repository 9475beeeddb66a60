#!/bin/sh
# Installs the Debian packages named in the lists of this folder that are not
# installed yet, as root or through sudo. When all are there it does nothing,
# so running it again is harmless. A path to a .deb file installs that file,
# with what it depends on, the same way.
#   packages/install.sh build [test ...]    (the lists build.txt, test.txt, ...)
#   packages/install.sh ./build-package/zelvorn_<version>_amd64.deb
set -eu
folder=$(dirname "$0")
if [ $# -eq 0 ]; then
  echo "usage: $0 LIST... | FILE.deb (lists: $(cd "$folder" && ls ./*.txt | sed 's|^\./||; s|\.txt$||' | tr '\n' ' '))" >&2
  exit 2
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  as_root=none
fi
# Stops where installing WHAT would need root that this run cannot get.
need_root() {
  if [ "$as_root" = none ]; then
    echo "$0: installing $1 needs root: run this as root, or install sudo" >&2
    exit 1
  fi
}
apt_get() { $as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

case $1 in
*.deb)
  [ $# -eq 1 ] && [ -f "$1" ] || { echo "$0: no package file $1" >&2; exit 2; }
  # apt takes a name for a file only where it starts with / or ./, and
  # reads build-package/x.deb as a package of a release.
  case $1 in /* | ./* | ../*) deb=$1 ;; *) deb=./$1 ;; esac
  need_root "$deb"
  apt_get install -y --no-install-recommends "$deb" ||
    { apt_get update && apt_get install -y --no-install-recommends "$deb"; }
  exit 0
  ;;
esac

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

need_root "${missing# }"
echo "installing from Debian:$missing"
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
