#!/bin/sh
# Readies wine for the tests of the Windows build:
#   sh wine_setup.sh wine path/to/Zelvorn.exe
# A first run in a fresh WINEPREFIX makes the prefix and says so on standard
# error, which would spoil the first test's output; and a wine server that a
# test starts keeps that test's output open until it quits, seconds later.
# So the prefix is made here, and a server is left running, detached, for
# the tests that follow; it quits on its own 30 seconds after the last
# Windows program ends.
set -u
emulator=$1
program=$2
command -v "$emulator" >/dev/null 2>&1 || { echo "skipped: $emulator is not installed"; exit 77; }
# The server needs the prefix's folder; the first run then fills it.
prefix=${WINEPREFIX:-$HOME/.wine}
mkdir -p "$prefix"
wineserver -p30 </dev/null >/dev/null 2>&1 || true
# That first run also starts wine's own background processes, which keep
# whatever output they were given open for as long as they live.
"$emulator" "$program" --version </dev/null >/dev/null 2>&1 || { echo "$emulator cannot run $program"; exit 1; }
"$emulator" "$program" --version
