#!/bin/sh
# A Windows run interrupted while it writes the database, under wine, which
# passes SIGINT on to the program as Ctrl-C: the temporary file is gone and
# the older database kept; and the same for a database with a second name,
# which is written in place and so has no temporary file.
#   sh windows_interrupt_test.sh wine path/to/interrupted_output_file.exe
# Exits 77 (skipped) when wine is missing.
set -u
emulator=$1
helper=$2
command -v "$emulator" >/dev/null 2>&1 || { echo "skipped: $emulator is not installed"; exit 77; }
export WINEDEBUG=${WINEDEBUG:--all}

root=$(mktemp -d) || exit 1
trap 'rm -rf "$root"' EXIT
failures=0

# interrupt TEMPORARY-FILES NAME...: starts the helper on x.pdb in a fresh
# folder holding the older database under each NAME, wants TEMPORARY-FILES
# temporary files while it writes, presses Ctrl-C, and wants every NAME to
# hold the older database and nothing else left in the folder.
interrupt() {
  temporaries=$1
  shift
  rm -rf "$root/work" && mkdir "$root/work" && cd "$root/work" || exit 1
  printf 'the older database' >x.pdb
  for name in "$@"; do [ "$name" = x.pdb ] || ln x.pdb "$name"; done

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
  found=$(ls -A | grep -c '^\.Zelvorn-.*\.tmp$')
  [ "$found" -eq "$temporaries" ] || { echo "FAIL: $found temporary files while writing, wanted $temporaries: $(ls -A)"; failures=$((failures + 1)); }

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

  [ "$(ls -A | sort | tr '\n' ' ')" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ] ||
    { echo "FAIL: left in the folder: $(ls -A | tr '\n' ' ')"; failures=$((failures + 1)); }
  for name in "$@"; do
    [ "$(cat "$name")" = "the older database" ] || { echo "FAIL: $name changed"; failures=$((failures + 1)); }
  done
}

# The temporary file is made only at commit, once the database is built.
interrupt 0 x.pdb
interrupt 0 x.pdb other-name.pdb
[ $failures -eq 0 ] && echo "Ctrl-C left the older database and no temporary file"
[ $failures -eq 0 ]
