#!/bin/sh
# End-to-end runs of the Windows program under wine, from the Linux host, in
# a fresh temporary folder, for what is Windows' own: names outside ASCII
# through the UTF-16 command line and the wide file API, paths longer than
# MAX_PATH, putting the database in place with ReplaceFileW or MoveFileExW,
# or writing it in place where it has a second name, refusing a read-only
# database, binary standard output, and the statuses and messages of the
# main error cases, with no temporary file left behind by any failure.
#   sh windows_end_to_end_test.sh wine path/to/Zelvorn.exe
# Where ZELVORN_LINUX_PROGRAM names the Linux program, the cases that exist
# on both systems run it too and want the same status and streams of it.
# Exits 77 (skipped) when wine is missing.
set -u
emulator=$1
program=$2
command -v "$emulator" >/dev/null 2>&1 || { echo "skipped: $emulator is not installed"; exit 77; }
# wine hands the program its arguments and file names in the host's
# character set; the test's names are UTF-8.
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}

root=$(mktemp -d) || exit 1
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
work=$root/work
mkdir "$work"
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run WANTED-STATUS WANTED-STDOUT WANTED-STDERR ARGUMENT...: runs the program
# in the work folder and compares its status and both streams exactly. The
# wanted streams are printf formats.
run() {
  wanted_status=$1
  printf "$2" >"$root/wanted.out"
  printf "$3" >"$root/wanted.err"
  shift 3
  "$emulator" "$program" "$@" </dev/null >"$root/out" 2>"$root/err"
  status=$?
  [ "$status" -eq "$wanted_status" ] || fail "Zelvorn $*: status $status, wanted $wanted_status"
  cmp -s "$root/out" "$root/wanted.out" || fail "Zelvorn $*: standard output: $(od -c "$root/out" | head -5)"
  cmp -s "$root/err" "$root/wanted.err" || fail "Zelvorn $*: standard error: $(cat "$root/err")"
  leftovers=$(find "$work" -name '.Zelvorn-*')
  [ -z "$leftovers" ] || fail "Zelvorn $*: temporary files left: $leftovers"
}

# run_on_both WANTED-STATUS WANTED-STDOUT WANTED-STDERR ARGUMENT...: as run,
# and then the same for the Linux program where one is given. Only for runs
# that change no file, so that the Linux program cannot hide a fault of the
# Windows one.
linux_program=${ZELVORN_LINUX_PROGRAM:-}
run_on_both() {
  run "$@"
  [ -n "$linux_program" ] || return 0
  shift 3
  "$linux_program" "$@" </dev/null >"$root/out" 2>"$root/err"
  status=$?
  [ "$status" -eq "$wanted_status" ] || fail "Linux Zelvorn $*: status $status, wanted $wanted_status"
  cmp -s "$root/out" "$root/wanted.out" || fail "Linux Zelvorn $*: standard output: $(od -c "$root/out" | head -5)"
  cmp -s "$root/err" "$root/wanted.err" || fail "Linux Zelvorn $*: standard error: $(cat "$root/err")"
}

# The database of the single city "Springfield", -3.5 hours, label "X1".
springfield() {
  printf 'Cities'
  i=0
  while [ $i -lt 26 ]; do printf '\000'; i=$((i + 1)); done
  printf '\000\000\000\000\256\104\321\006\256\104\321\006'               # attributes .. modificationDate
  printf '\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' # lastBackupDate .. sortInfoID
  printf 'CityQrv8\000\000\000\000\000\000\000\000\000\001'                # type, creator .. numRecords
  printf '\000\000\000\126\100\157\200\001'                                 # entry 0: offset 86
  printf '\377\056X1\000\000\000\000\000\000\000\000Springfield\000'        # -210 minutes, label, name
}
springfield >"$root/springfield.pdb"
# CR LF line ends and a closing 0x1A, as DOS editors write them.
list='Springfield\t-3.5\tX1\r\n\032'

# A name outside ASCII in a folder named in Japanese, converted afresh
# (MoveFileExW) and listed back; the listing's line ends stay LF, as on
# every system, so that it converts back to the same database.
mkdir 東京
printf "$list" >東京/Zürich.txt
run 0 '' '' 東京/Zürich
cmp -s 東京/Zürich.pdb "$root/springfield.pdb" || fail "東京/Zürich.pdb has the wrong bytes"
[ "$(ls 東京 | tr '\n' ' ')" = "Zürich.pdb Zürich.txt " ] || fail "東京 holds $(ls -A 東京)"
run_on_both 0 'Springfield\t-3.5\tX1\n' '' --list 東京/Zürich.pdb

# An ending in upper case, as Windows' own commands take it: WORLD.TXT is
# the list, and Cities.CSV is read as comma-separated values.
printf "$list" >WORLD.TXT
run 0 '' '' WORLD.TXT
cmp -s WORLD.pdb "$root/springfield.pdb" || fail "WORLD.pdb has the wrong bytes"
printf 'Springfield,-3.5,X1\r\n' >Cities.CSV
run 0 '' '' Cities.CSV
cmp -s Cities.pdb "$root/springfield.pdb" || fail "Cities.pdb has the wrong bytes"
rm -f WORLD.TXT WORLD.pdb Cities.CSV Cities.pdb

# An older database is replaced (ReplaceFileW), byte for byte.
printf "$list" >old.txt
printf 'an older database, longer than the new one: %0200d' 0 >old.pdb
run 0 '' '' old
cmp -s old.pdb "$root/springfield.pdb" || fail "old.pdb was not replaced by the new bytes"

# A database with a second name (a hard link, as an install folder may
# hold) is written in place: both names see the new bytes.
printf "$list" >linked.txt
printf 'an older database with two names' >linked.pdb
ln linked.pdb other-name.pdb
run 0 '' '' linked
cmp -s linked.pdb "$root/springfield.pdb" || fail "linked.pdb was not rewritten"
cmp -s other-name.pdb "$root/springfield.pdb" || fail "the other name of linked.pdb kept the older bytes"
[ "$(stat -c %h linked.pdb)" -eq 2 ] || fail "linked.pdb lost its second name"

# A read-only database is refused and kept as it was. (The Linux program
# gives the same message to a user who may not write it; root may.)
printf "$list" >kept.txt
printf 'a read-only database' >kept.pdb
chmod a-w kept.pdb
run 3 '' 'Error: unable to create kept.pdb (Permission denied)!\n' kept
[ "$(cat kept.pdb)" = 'a read-only database' ] || fail "the read-only kept.pdb was changed"

# A folder where the database should go cannot be replaced.
printf "$list" >folder.txt
mkdir folder.pdb
run_on_both 3 '' 'Error: unable to create folder.pdb (Is a directory)!\n' folder
[ -d folder.pdb ] && [ -z "$(ls -A folder.pdb)" ] || fail "folder.pdb was changed"

# A folder deeper than the 260 characters that Windows allows a plain name:
# converted and listed as anywhere else.
deep=$(printf 'a%.0s' $(seq 60))/$(printf 'b%.0s' $(seq 60))/$(printf 'c%.0s' $(seq 60))/$(printf 'd%.0s' $(seq 60))/$(printf 'e%.0s' $(seq 60))
mkdir -p "$deep"
printf "$list" >"$deep/deep.txt"
run 0 '' '' "$deep/deep"
cmp -s "$deep/deep.pdb" "$root/springfield.pdb" || fail "the deep database has the wrong bytes"
run_on_both 0 'Springfield\t-3.5\tX1\n' '' --list "$deep/deep.pdb"
printf 'an older database' >"$deep/old.pdb"
cp "$deep/deep.txt" "$deep/old.txt"
run 0 '' '' "$deep/old"
cmp -s "$deep/old.pdb" "$root/springfield.pdb" || fail "the deep older database was not replaced"

# The main errors, with their statuses and messages.
run_on_both 1 '' 'Error: unable to open Zürich-missing.txt!\n' Zürich-missing
run_on_both 1 '' 'Error: unable to open 東京/none.pdb!\n' --list 東京/none.pdb
# Windows cannot open a folder as a file; Linux opens it and then cannot
# read it: "unable to read 東京 (Is a directory)!", with the same status.
run 1 '' 'Error: unable to open 東京!\n' --list 東京
run_on_both 2 '' 'Usage: Zelvorn <base-name>\n   where '"'"'<base-name>.txt'"'"' is input file.\n   (output file is '"'"'<base-name>.pdb'"'"'.\n'
run_on_both 4 '' 'Error: old.txt is not a city database: it is shorter than a database header!\n' --list old.txt

[ ! -e Zürich-missing.pdb ] || fail "a database was made for a missing list"
if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all Windows end-to-end checks passed"
