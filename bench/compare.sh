#!/usr/bin/env bash
# Times the whole program beside standard tools on the same files, with
# hyperfine, and prints how their times compare:
#
#   bench/compare.sh [path/to/Zelvorn]
#
# - a full list of 512 cities with 31-byte names, against cp of that list,
#   and against a copy synced to the disk as the database is (dd conv=fsync);
# - 600 cities followed by a 256 MiB tail, against the same 600 cities alone
#   (the tail after the 512th city is never read);
# - 256 MiB of blank lines, against wc -l of them.
set -euo pipefail

program=$(realpath "${1:-build/Zelvorn}")
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "bench/compare.sh needs $tool (Debian package $tool)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for i in $(seq 0 511); do
  printf '%-31.31s\t%d.5\tLABEL%04d\n' "City $i nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn" $((i % 27 - 12)) "$i"
done >full.txt
for i in $(seq 0 599); do printf 'City %d\t%d\tL%d\n' "$i" $((i % 27 - 12)) "$i"; done >short.txt
{ cat short.txt; head -c $((256 << 20)) < <(yes $'Tail city\t1\tTAIL'); } >tail.txt
head -c $((256 << 20)) /dev/zero | tr '\0' '\n' >blank.txt

compare() {
  local name=$1 limit=$2 ours=$3 theirs=$4
  hyperfine --shell=none --warmup 5 --min-runs "$5" --export-json "$name.json" "$ours" "$theirs" >"$name.log" 2>&1
  python3 - "$name.json" "$name" "$limit" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, theirs = results[0], results[1]
ratio = ours["mean"] / theirs["mean"]
verdict = "met" if ratio <= float(sys.argv[3]) else "NOT MET"
print(f"{sys.argv[2]:<14} {ours['mean'] * 1e3:9.2f} ms against {theirs['mean'] * 1e3:9.2f} ms"
      f"  ({theirs['command']}): ratio {ratio:5.2f}, at most {sys.argv[3]}: {verdict}")
PY
}

echo "program: $program"
compare full-list 1.1 "$program full" "cp full.txt copy.txt" 200
compare synced-copy 1.1 "$program full" "dd if=full.txt of=copy.txt conv=fsync status=none" 200
compare long-tail 1.1 "$program tail" "$program short" 200
compare blank-lines 2.0 "$program blank" "wc -l blank.txt" 20
