#!/bin/sh
# A Windows run interrupted while it writes the database, under wine, which
# passes SIGINT on to the program as Ctrl-C: the temporary file is gone and
# the older database kept.
#   sh windows_interrupt_test.sh wine path/to/interrupted_output_file.exe
# Exits 77 (skipped) when wine is missing.
set -u
emulator=$1
helper=$2
command -v "$emulator" >/dev/null 2>&1 || { echo "skipped: $emulator is not installed"; exit 77; }
export WINEDEBUG=${WINEDEBUG:--all}

root=$(mktemp -d) || exit 1
trap 'rm -rf "$root"' EXIT
mkdir "$root/work"
cd "$root/work" || exit 1
printf 'the older database' >x.pdb

"$emulator" "$helper" x.pdb >"$root/out" 2>"$root/err" </dev/null &
pid=$!
tries=0
until grep -q ready "$root/out"; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 $pid 2>/dev/null; then
    echo "FAIL: the helper did not get ready: $(cat "$root/err")"
    kill $pid 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
[ "$(ls -A | grep -c '^\.Zelvorn-.*\.tmp$')" -eq 1 ] || { echo "FAIL: no temporary file while writing: $(ls -A)"; kill $pid; exit 1; }

kill -INT $pid
tries=0
while kill -0 $pid 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ]; then
    echo "FAIL: Ctrl-C did not end the run"
    kill $pid
    exit 1
  fi
  sleep 0.1
done
wait $pid

failures=0
[ "$(ls -A)" = "x.pdb" ] || { echo "FAIL: left in the folder: $(ls -A | tr '\n' ' ')"; failures=1; }
[ "$(cat x.pdb)" = "the older database" ] || { echo "FAIL: the older database changed"; failures=1; }
[ $failures -eq 0 ] && echo "Ctrl-C left the older database and no temporary file"
exit $failures
