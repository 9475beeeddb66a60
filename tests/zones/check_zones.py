#!/usr/bin/env python3
"""Holds the program's zones' table against Python's zoneinfo over the same
tz files, for every zone and link, from 1970 to 2099.

For each zone it asks the table (through zone_dump) for the offset, the
abbreviation and the daylight-saving flag at: every change the zone's file
lists in that time, a second before and after it; every ten days and a
half; and, where two of those instants differ, the instant at which the
state changes and the second before it, found by halving the time between
them. It also has the table list the zone's offset changes, and checks each
against zoneinfo and that none falls between them.

  check_zones.py ZONE_DUMP [ZONEINFO_FOLDER]

Exit status 0 when all agree, 1 when something differs, 77 (skipped) when
Python has no zoneinfo or there are no tz files.
"""

import datetime
import os
import struct
import subprocess
import sys

START = 0              # 1970-01-01 00:00 UTC
END = 4102444800       # 2100-01-01 00:00 UTC
STEP = 907200          # ten days and a half, so that samples fall on all hours and weekdays
SKIPPED = 77

try:
    import zoneinfo
except ImportError:
    print("check_zones.py: Python has no zoneinfo")
    sys.exit(SKIPPED)


def listed_changes(path):
    """The instants of the changes in a TZif file's 64-bit data."""
    with open(path, "rb") as file:
        data = file.read()
    header = struct.Struct(">4sc15x6l")
    magic, version, isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt = header.unpack_from(data, 0)
    if magic != b"TZif" or version < b"2":
        raise ValueError(f"{path}: no 64-bit data")
    at = header.size + timecnt * 5 + typecnt * 6 + charcnt + leapcnt * 8 + isstdcnt + isutcnt
    timecnt = header.unpack_from(data, at)[5]
    return struct.unpack_from(f">{timecnt}q", data, at + header.size)


def expected(zone, instant):
    moment = datetime.datetime.fromtimestamp(instant, zone)
    offset = moment.utcoffset()
    return (int(offset.total_seconds()), moment.tzname(), moment.dst() != datetime.timedelta(0))


def instants_of(zone, path):
    instants = set(range(START, END, STEP)) | {END - 1}
    for change in listed_changes(path):
        for instant in (change - 1, change, change + 1):
            if START <= instant < END:
                instants.add(instant)
    ordered = sorted(instants)
    states = {instant: expected(zone, instant) for instant in ordered}
    # Where the state differs between two neighbouring instants, the change
    # between them, and the second before it.
    for before, after in zip(ordered, ordered[1:]):
        if after - before > 2 and states[before] != states[after]:
            low, high = before, after
            while high - low > 1:
                middle = (low + high) // 2
                if expected(zone, middle) == states[before]:
                    low = middle
                else:
                    high = middle
            instants.update((low, high))
    # What zoneinfo says at each instant, worked out once: the checks below
    # look it up.
    for instant in instants:
        if instant not in states:
            states[instant] = expected(zone, instant)
    return sorted(instants), states


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: check_zones.py ZONE_DUMP [ZONEINFO_FOLDER]")
    dump = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) == 3 else "/usr/share/zoneinfo"
    if not os.path.isfile(os.path.join(folder, "tzdata.zi")):
        print(f"check_zones.py: no tz files in {folder}")
        sys.exit(SKIPPED)
    zoneinfo.reset_tzpath([folder])
    # "localtime" is the machine's own zone, no name of the tz database.
    names = sorted(zoneinfo.available_timezones() - {"localtime"})

    asked = {}
    lines = []
    for name in names:
        zone = zoneinfo.ZoneInfo(name)
        asked[name] = (zone, *instants_of(zone, os.path.join(folder, name)))
        lines.append(name + " " + " ".join(str(instant) for instant in asked[name][1]) + "\n")
    # A name in other letters' case is the same zone.
    lines.append("europe/ZURICH 0\n")
    answer = subprocess.run([dump], input="".join(lines), capture_output=True, text=True, check=True)
    version, _, rest = answer.stdout.partition("\n")
    answers = rest.split("\n")

    failures = []
    with open(os.path.join(folder, "tzdata.zi"), encoding="utf-8") as data:
        first = data.readline().split()
    if first[:2] != ["#", "version"] or version != first[2]:
        failures.append(f"the table says tz {version}, tzdata.zi {' '.join(first)}")
    checked = 0
    for number, name in enumerate(names):
        zone, instants, known = asked[name]
        states, changes = answers[2 * number].split(" "), answers[2 * number + 1].split(" ")
        if states == ["unknown"]:
            failures.append(f"{name}: not in the table")
            continue
        for index, instant in enumerate(instants):
            offset, abbreviation, summer = states[3 * index:3 * index + 3]
            got = (int(offset), abbreviation, summer == "1")
            want = known[instant]
            checked += 1
            if got != want:
                failures.append(f"{name} at {instant}: the table says {got}, zoneinfo {want}")
        chain = [int(value) for value in changes if value]
        listed = []
        for at in range(0, len(chain), 3):
            instant, before, after = chain[at:at + 3]
            listed.append(instant)
            want = (expected(zone, instant - 1)[0], expected(zone, instant)[0])
            if (before, after) != want or before == after:
                failures.append(f"{name}: a change at {instant} from {before} to {after}, zoneinfo {want}")
        # Between two changes of the chain, every asked instant has the
        # offset the chain gives it.
        bounds = [START] + listed + [END]
        at = 0
        for low, high in zip(bounds, bounds[1:]):
            offset = (known[low] if low in known else expected(zone, low))[0]
            while at < len(instants) and instants[at] < high:
                if instants[at] >= low and known[instants[at]][0] != offset:
                    failures.append(f"{name}: the offset changes by {instants[at]} but no change is given "
                                    f"between {low} and {high}")
                    break
                at += 1
    offset, abbreviation, summer = expected(zoneinfo.ZoneInfo("Europe/Zurich"), 0)
    if answers[2 * len(names)] != f"{offset} {abbreviation} {int(summer)}":
        failures.append(f"europe/ZURICH at 0: the table says {answers[2 * len(names)]!r}")

    print(f"{len(names)} names, {checked} instants checked")
    for failure in failures[:40]:
        print(failure)
    if len(failures) > 40:
        print(f"and {len(failures) - 40} more")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
