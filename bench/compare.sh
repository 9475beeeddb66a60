#!/usr/bin/env bash
# Times the whole program against yardsticks on the same files and prints how
# their times compare:
#
#   bench/compare.sh [build-directory]      (default: build; ROUNDS=1500)
#
# The ratios come from one interleaved run (bench/interleave.c): every
# command once per round, in a fresh random order, ROUNDS rounds; each
# ratio is of the medians, and of the minimums in brackets. 1500 rounds take
# about two minutes; with 500, the medians of one build moved by up to two
# points from run to run here, as much as some goals leave. The yardsticks:
# - the floor program (bench/floor.c) in its two kinds: the plain floor,
#   which reads the list, writes a database of the same size beside the
#   older one, syncs it, renames it over that one and syncs the folder, as
#   any safe replacement does, and the careful floor, which makes the system
#   calls that the program's care adds (looking at the database, its
#   attributes, an unnamed file given the older one's mode, the signals held
#   back around its link and rename); and for a listing, one read and one
#   write. Each puts together as many bytes as the program writes (the
#   database, the listing's text) and does nothing else;
# - a full list of 512 cities with 31-byte names, and the same list followed
#   by 256 MiB of further cities, which must never be read;
# - 256 MiB of blank lines, against wc -l of them and against the floor's
#   bare loop that reads the same file in 256 KiB blocks and does nothing
#   else, the least any reader through read() pays;
# - the full list as a spreadsheet's comma-separated values, against the
#   same cities tab-separated;
# - the full list as a spreadsheet's own files, .xlsx (openpyxl) and .ods
#   (odfpy), against the same cities as CSV;
# - warnings on with none to give, and a character set on an ASCII list,
#   against the plain conversion;
# - 512 cities whose hours name zones of the tz database, converted with
#   --zones, against the same cities with their hours in numbers, converted
#   without it.
# hyperfine then gives the absolute figures of the main cases.
set -euo pipefail

build=$(realpath "${1:-build}")
program=$build/Zelvorn
floor=$build/bench/floor
interleave=$build/bench/interleave
rounds=${ROUNDS:-1500}
for file in "$program" "$floor" "$interleave"; do
  [ -x "$file" ] || { echo "bench/compare.sh: $file is not built" >&2; exit 1; }
done
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "bench/compare.sh needs $tool (Debian package $tool)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Every program timed runs from a copy made here, so that all of them lie
# in the page cache alike: one program started from a file just written and
# from the same file read back in after a while took 10 per cent apart here,
# more than the ratios are about. The build's own files are as the linker
# left them, or as they were read back after a while.
built=$program
cp "$program" zelvorn
cp "$floor" floor
cp /usr/bin/wc wc
program=$work/zelvorn
floor=$work/floor

for i in $(seq 0 511); do
  printf '%-31.31s\t%d.5\tLABEL%04d\n' "City $i nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn" $((i % 25 - 11)) "$i"
done >full.txt
# The same cities as a spreadsheet saves them; the names hold no comma.
sed 's/\t/,/g' full.txt >full.csv
# And as a spreadsheet's own files, the hours as numbers, by Debian's
# python3-openpyxl and python3-odf where they are installed.
sheets=no
if /usr/bin/python3 - full.csv <<'PY'
import csv, sys
try:
    import openpyxl, odf.opendocument, odf.table, odf.text
except ImportError:
    sys.exit(1)
rows = [(name, float(hours), label) for name, hours, label in csv.reader(open(sys.argv[1], encoding="utf-8"))]
book = openpyxl.Workbook()
for row in rows:
    book.active.append(row)
book.save("full.xlsx")
document = odf.opendocument.OpenDocumentSpreadsheet()
table = odf.table.Table(name="Cities")
for name, hours, label in rows:
    row = odf.table.TableRow()
    for kind, value in (("string", name), ("float", hours), ("string", label)):
        cell = odf.table.TableCell(valuetype=kind, value=value) if kind == "float" else odf.table.TableCell(valuetype=kind)
        cell.addElement(odf.text.P(text=str(value) if kind == "string" else f"{value:g}"))
        row.addElement(cell)
    table.addElement(row)
document.spreadsheet.addElement(table)
document.save("full.ods")
PY
then
  sheets=yes
else
  echo "(no .xlsx and .ods cases: they need Debian's python3-openpyxl and python3-odf)"
fi
{ cat full.txt; head -c $((256 << 20)) < <(yes $'Tail city\t1\tTAIL'); } >tail.txt
head -c $((256 << 20)) /dev/zero | tr '\0' '\n' >blank.txt
# The same 512 cities twice: hours that name zones (cycling through zones of
# every kind: summer time north and south, half hours, links, any case),
# and the offsets in numbers that those zones have on the date given, as
# --list writes them. Zones of quarter hours are left out, as no plain list
# can write them.
zones=(Europe/Zurich America/New_York Australia/Sydney Asia/Kolkata America/St_Johns America/Sao_Paulo
  Africa/Cairo US/Pacific asia/tokyo Europe/London Pacific/Auckland America/Santiago Australia/Adelaide
  Asia/Tehran Europe/Berlin UTC)
for i in $(seq 0 511); do
  printf '%-31.31s\t%s\tLABEL%04d\n' "City $i nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn" "${zones[i % ${#zones[@]}]}" "$i"
done >zones.txt
# A build from before --zones has no such case, and makes neither file.
help=$("$program" --help)
case $help in *--zones*)
  "$program" --zones --date 2026-12-25 zones
  "$program" --list zones.pdb 2>/dev/null >numbers.txt ;;
esac
"$program" full
# Everything just written goes to the disk now, so that no run pays for it.
sync
cp full.pdb listed.pdb
cp full.pdb floor.pdb
cp full.pdb careful.pdb
# The commands that convert the full list all read full.txt, and the listings
# all read listed.pdb: two copies of one file may read at speeds a fifth
# apart, as the page cache happens to hold them.

commands=(
  -- zelvorn "$program" full
  -- floor "$floor" plain full.txt floor.pdb "$(stat -c %s full.pdb)"
  -- careful "$floor" careful full.txt careful.pdb "$(stat -c %s full.pdb)"
  -- tail "$program" tail
  -- blank "$program" blank
  -- wc "$work/wc" -l blank.txt
  -- floor-read "$floor" read blank.txt
  -- list "$program" --list listed.pdb
  -- floor-list "$floor" list listed.pdb "$("$program" --list listed.pdb | wc -c)"
)
case $help in *--quiet*) commands+=(-- quiet "$program" --quiet full) ;; esac
case $help in *--charset*) commands+=(-- charset "$program" --charset palm-latin full) ;; esac
case $help in *--csv*) commands+=(-- csv "$program" full.csv) ;; esac
case $help in *.xlsx*)
  [ "$sheets" = yes ] && commands+=(-- xlsx "$program" full.xlsx -- ods "$program" full.ods) ;;
esac
case $help in *--zones*)
  commands+=(-- zones "$program" --zones --date 2026-12-25 zones -- numbers "$program" numbers) ;;
esac

echo "program: $built (run from a copy)"
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "interleaved run of $rounds rounds:"
# The tail's warning comes once a round; each line the runs print is shown once.
"$interleave" "$rounds" "${commands[@]}" >times.txt 2>runs.err || { sort -u runs.err >&2; exit 1; }
sort -u runs.err | sed 's/^/(standard error of the runs) /'
python3 - times.txt <<'PY'
import sys
times = {}
for line in open(sys.argv[1]):
    name, median, minimum = line.split()
    times[name] = (float(median), float(minimum))
cases = [
    ("a full list, converted", "zelvorn", "floor", 1.02),
    ("the same, against the careful floor", "zelvorn", "careful", 1.02),
    ("the careful floor, against the plain", "careful", "floor", 1.02),
    ("the same list with a 256 MiB tail", "tail", "zelvorn", 1.02),
    ("256 MiB of blank lines", "blank", "wc", 0.80),
    ("the same, against a bare read loop", "blank", "floor-read", 1.05),
    ("the full list as CSV", "csv", "zelvorn", 1.05),
    ("the full list as .xlsx, against CSV", "xlsx", "csv", 1.5),
    ("the full list as .ods, against CSV", "ods", "csv", 1.5),
    ("--list of 512 records", "list", "floor-list", 1.05),
    ("warnings on, none to give", "zelvorn", "quiet", 1.03),
    ("--charset palm-latin, ASCII list", "charset", "quiet", 1.03),
    ("512 zone names with --zones", "zones", "numbers", 1.05),
]
print(f"{'case':<36} {'ours µs':>9} {'against':>12} {'µs':>9} {'ratio':>6} {'(min)':>7}  goal")
for title, ours, theirs, goal in cases:
    if ours not in times or theirs not in times:
        continue
    (om, on), (tm, tn) = times[ours], times[theirs]
    ratio = om / tm
    verdict = "met" if ratio <= goal else "NOT MET"
    print(f"{title:<36} {om:9.1f} {theirs:>12} {tm:9.1f} {ratio:6.3f} ({on / tn:5.3f})  at most {goal}: {verdict}")
PY

echo
echo "hyperfine, absolute figures:"
hyperfine --shell=none --warmup 5 --min-runs 200 "$program full" "$floor plain full.txt floor.pdb $(stat -c %s full.pdb)" \
  "$floor careful full.txt careful.pdb $(stat -c %s full.pdb)" \
  "$program --list listed.pdb" 2>&1 | grep -E '^(Benchmark|  Time)'
hyperfine --shell=none --warmup 2 --min-runs 20 "$program blank" "$work/wc -l blank.txt" 2>&1 | grep -E '^(Benchmark|  Time)'
