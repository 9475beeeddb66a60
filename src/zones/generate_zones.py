#!/usr/bin/env python3
"""Writes the time zones' table that src/zones/zone_table.cpp reads.

The zones come from the tz database as Debian's tzdata ships it: the names
are the Zone and Link lines of tzdata.zi, and each zone's offsets the
64-bit data and the footer of its compiled file (RFC 8536). The table keeps
what 1970 to 2099 needs: the state at the start of 1970, the listed changes
after it up to where the footer's standing rule gives the same answers, and
the rule. Zones whose keep is the same share it. Every entry is a plain
number, so the table means the same on every host.

A state's daylight-saving flag is what Python's zoneinfo makes of the file:
a listed type's isdst, and within the footer rule's summer the rule's own
difference from standard time (none where the difference is zero).

Run by the build:
  generate_zones.py ZONEINFO_FOLDER zone_tables.cpp
"""

import os
import re
import struct
import sys

# Instants are seconds since 1970-01-01 00:00 UTC; the table answers for
# instants from 1970 to the end of 2099, and stores them as unsigned 32 bits.
TABLE_START = 0
TABLE_END = 4102444800  # 2100-01-01 00:00 UTC
# The summer's state of a rule without one.
NO_SUMMER = 0xFFFF


def fail(message):
    sys.exit("generate_zones.py: " + message)


def read_names(path):
    """Returns (version, {name: target}) from tzdata.zi: a zone is its own
    target, a link names the zone it stands for."""
    version = None
    names = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            if version is None and line.startswith("# version "):
                version = line.split()[2]
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if fields[0] == "Z":
                names[fields[1]] = fields[1]
            elif fields[0] == "L":
                names[fields[2]] = fields[1]
    if version is None or not re.fullmatch(r"[0-9]{4}[a-z]+", version):
        fail(f"{path}: no version line")
    # A link may name another link; follow it to the zone.
    for name in names:
        target = names[name]
        seen = {name}
        while names[target] != target:
            if target in seen:
                fail(f"{path}: links around {name} form a loop")
            seen.add(target)
            target = names[target]
        names[name] = target
    return version, names


class TzFile:
    """The 64-bit data of a TZif file of version 2 or later and its footer."""

    def __init__(self, path):
        with open(path, "rb") as file:
            data = file.read()
        header = struct.Struct(">4sc15x6l")

        def counts(at):
            magic, version, isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt = header.unpack_from(data, at)
            if magic != b"TZif":
                fail(f"{path}: not a TZif file")
            return version, isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt

        version, isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt = counts(0)
        if version < b"2":
            fail(f"{path}: version 1 files have no 64-bit data")
        skip = header.size + timecnt * 5 + typecnt * 6 + charcnt + leapcnt * 8 + isstdcnt + isutcnt
        version, isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt = counts(skip)
        if leapcnt:
            fail(f"{path}: leap seconds are not kept")
        at = skip + header.size
        self.times = list(struct.unpack_from(f">{timecnt}q", data, at))
        at += timecnt * 8
        self.indexes = list(data[at:at + timecnt])
        at += timecnt
        self.types = []
        for _ in range(typecnt):
            utoff, isdst, abbrind = struct.unpack_from(">lBB", data, at)
            self.types.append((utoff, isdst, abbrind))
            at += 6
        chars = data[at:at + charcnt]
        at += charcnt + isstdcnt + isutcnt
        self.abbreviations = [chars[i:chars.index(b"\0", i)].decode("ascii") for _, _, i in self.types]
        footer = data[at:]
        if not footer.startswith(b"\n") or not footer.endswith(b"\n"):
            fail(f"{path}: no footer")
        self.footer = footer[1:-1].decode("ascii")

    def state(self, type_index):
        utoff, isdst, _ = self.types[type_index]
        return (utoff, self.abbreviations[type_index], bool(isdst))

    def state_before(self):
        """The state before the first listed change: the first standard
        type, or the first type when all are daylight-saving time."""
        for index, (_, isdst, _) in enumerate(self.types):
            if not isdst:
                return self.state(index)
        return self.state(self.indexes[0] if self.indexes else 0)


# --- The footer: a POSIX TZ string with the extensions of RFC 8536.

TZ_STRING = re.compile(
    r"(?P<std><[+\-0-9A-Za-z]+>|[A-Za-z]{3,})(?P<stdoff>[+-]?\d{1,3}(?::\d{2}){0,2})"
    r"(?:(?P<dst><[+\-0-9A-Za-z]+>|[A-Za-z]{3,})(?P<dstoff>[+-]?\d{1,3}(?::\d{2}){0,2})?"
    r",(?P<start>[^,]+),(?P<end>[^,]+))?")
DATE = re.compile(r"(?:J(?P<julian>\d{1,3})|(?P<day>\d{1,3})|M(?P<month>\d{1,2})\.(?P<week>\d)\.(?P<weekday>\d))"
                  r"(?:/(?P<time>[+-]?\d{1,3}(?::\d{2}){0,2}))?")
# How a rule names a day of the year.
JULIAN, ZERO_BASED, MONTH_WEEK_DAY = 0, 1, 2


def seconds(text):
    sign = -1 if text.startswith("-") else 1
    parts = [int(part) for part in text.lstrip("+-").split(":")]
    parts += [0] * (3 - len(parts))
    return sign * (parts[0] * 3600 + parts[1] * 60 + parts[2])


def days_from_civil(year, month, day):
    """Days from 1970-01-01 to the date, in the proleptic Gregorian calendar."""
    year -= month <= 2
    era = year // 400
    year_of_era = year - era * 400
    day_of_year = (153 * (month + (-3 if month > 2 else 9)) + 2) // 5 + day - 1
    day_of_era = year_of_era * 365 + year_of_era // 4 - year_of_era // 100 + day_of_year
    return era * 146097 + day_of_era - 719468


def is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


class RuleDate:
    def __init__(self, text, where):
        match = DATE.fullmatch(text)
        if not match:
            fail(f"{where}: cannot read the rule date {text!r}")
        self.time = seconds(match["time"]) if match["time"] else 7200
        if match["julian"]:
            self.kind, self.a, self.b, self.c = JULIAN, int(match["julian"]), 0, 0
            if not 1 <= self.a <= 365:
                fail(f"{where}: day J{self.a}")
        elif match["day"]:
            self.kind, self.a, self.b, self.c = ZERO_BASED, int(match["day"]), 0, 0
            if not 0 <= self.a <= 365:
                fail(f"{where}: day {self.a}")
        else:
            self.kind = MONTH_WEEK_DAY
            self.a, self.b, self.c = int(match["month"]), int(match["week"]), int(match["weekday"])
            if not (1 <= self.a <= 12 and 1 <= self.b <= 5 and 0 <= self.c <= 6):
                fail(f"{where}: date {text}")
        if not -167 * 3600 <= self.time <= 167 * 3600:
            fail(f"{where}: time {match['time']}")

    def day(self, year):
        """Days from 1970-01-01 to the rule's day in `year`."""
        first = days_from_civil(year, 1, 1)
        if self.kind == JULIAN:
            # Jn counts 1 to 365 and never February 29.
            return first + self.a - 1 + (1 if is_leap(year) and self.a >= 60 else 0)
        if self.kind == ZERO_BASED:
            return first + self.a
        month_first = days_from_civil(year, self.a, 1)
        weekday_first = (month_first + 4) % 7  # 1970-01-01 was a Thursday
        day = month_first + (self.c - weekday_first) % 7 + (self.b - 1) * 7
        length = MONTH_DAYS[self.a - 1] + (1 if self.a == 2 and is_leap(year) else 0)
        while day >= month_first + length:
            day -= 7
        return day

    def key(self):
        return (self.kind, self.a, self.b, self.c, self.time)


class Rule:
    """The standing rule of a footer: standard time, and a summer between
    two dates of each year."""

    def __init__(self, text, where):
        match = TZ_STRING.fullmatch(text)
        if not match:
            fail(f"{where}: cannot read the footer {text!r}")
        # POSIX offsets count west of Greenwich; local time minus UTC is the
        # negative.
        std_offset = -seconds(match["stdoff"])
        self.std = (std_offset, match["std"].strip("<>"), False)
        self.dst = None
        if match["dst"]:
            dst_offset = -seconds(match["dstoff"]) if match["dstoff"] else std_offset + 3600
            self.dst = (dst_offset, match["dst"].strip("<>"), dst_offset != std_offset)
            self.start = RuleDate(match["start"], where)
            self.end = RuleDate(match["end"], where)

    def changes(self, year):
        """The start and end of the year's summer, as instants."""
        start = self.start.day(year) * 86400 + self.start.time - self.std[0]
        end = self.end.day(year) * 86400 + self.end.time - self.dst[0]
        return start, end

    def state_at(self, instant):
        if self.dst is None:
            return self.std
        # The year is the UTC year of the instant, as zoneinfo takes it.
        year = year_of(instant)
        start, end = self.changes(year)
        if start < end:
            summer = start <= instant < end
        else:
            summer = not (end <= instant < start)
        return self.dst if summer else self.std

    def change_instants(self, first_year, last_year):
        """Every instant at which the rule's state may change."""
        if self.dst is None:
            return []
        instants = []
        for year in range(first_year, last_year + 1):
            instants.extend(self.changes(year))
            instants.append(days_from_civil(year, 1, 1) * 86400)
        return sorted(instants)

    def key(self):
        if self.dst is None:
            return (self.std,)
        return (self.std, self.dst, self.start.key(), self.end.key())


class FixedRule:
    """The rule of a file without a footer: its last type for ever."""

    def __init__(self, state):
        self.std, self.dst = state, None

    def state_at(self, instant):
        return self.std

    def change_instants(self, first_year, last_year):
        return []

    def key(self):
        return (self.std,)


def year_of(instant):
    days = instant // 86400
    year = 1970 + days // 366
    while days_from_civil(year + 1, 1, 1) <= days:
        year += 1
    while days_from_civil(year, 1, 1) > days:
        year -= 1
    return year


def keep(tzfile, where):
    """Returns (initial, changes, rule_from, rule): the state from 1970 on
    until the first change, the changes [(instant, state)] before
    rule_from, the instant from which the rule alone gives the answers, and
    the rule."""
    rule = Rule(tzfile.footer, where) if tzfile.footer else None
    times, indexes = tzfile.times, tzfile.indexes

    def listed_state_at(instant):
        # The last listed change at or before the instant.
        found = None
        for time, index in zip(times, indexes):
            if time > instant:
                break
            found = index
        return tzfile.state_before() if found is None else tzfile.state(found)

    if rule is None:
        # Past the last change, its type stands, as zoneinfo has it.
        rule = FixedRule(tzfile.state(indexes[-1]) if indexes else tzfile.state(len(tzfile.types) - 1))

    last_listed = times[-1] if times else None

    def state_at(instant):
        # zoneinfo takes the rule strictly after the last listed change.
        if last_listed is None or instant > last_listed:
            return rule.state_at(instant)
        return listed_state_at(instant)

    # The changes from 1970 on, each to another state.
    initial = state_at(TABLE_START)
    changes = []
    current = initial
    for time in times:
        if TABLE_START < time < TABLE_END:
            state = state_at(time)
            if state != current:
                changes.append((time, state))
                current = state
    if last_listed is not None and TABLE_START <= last_listed + 1 < TABLE_END:
        state = state_at(last_listed + 1)
        if state != current:
            changes.append((last_listed + 1, state))

    # The rule's own changes up to the last listed one, to see from which
    # change on the rule gives the same answers as the file.
    horizon = max(TABLE_START, min(TABLE_END, (last_listed or 0) + 1))
    rule_instants = [t for t in rule.change_instants(1969, year_of(horizon) + 1) if TABLE_START < t <= horizon]

    def rule_agrees_from(instant):
        """Whether the rule gives each state from `instant` on."""
        if rule.state_at(instant) != state_at(instant):
            return False
        for time, state in changes:
            if time > instant and rule.state_at(time) != state:
                return False
        for time in rule_instants:
            if time > instant and rule.state_at(time) != state_at(time):
                return False
        return True

    candidates = [TABLE_START] + [time for time, _ in changes]
    for number, instant in enumerate(candidates):
        if rule_agrees_from(instant):
            return initial, changes[:max(0, number - 1)], instant, rule
    fail(f"{where}: the footer does not go on from the last change")


def fold(name):
    """The order of the names: ASCII letters in lower case."""
    return name.lower()


def words(changes, local_of):
    """A history's changes as 16-bit words: each the hours since the one
    before (or since 1970) times 8 plus the state's place among the
    history's states; where the time is no whole number of hours, is 8192
    hours or more, or the place is 7 or more, a word of place 7 with the
    place above it, then the seconds in two words, the high half first."""
    out = []
    previous = TABLE_START
    for instant, state in changes:
        delta = instant - previous
        previous = instant
        local = local_of[state]
        if delta % 3600 == 0 and delta // 3600 < 8192 and local < 7:
            out.append(delta // 3600 * 8 + local)
        else:
            if delta >= 1 << 32 or local >= 8192:
                fail("a change too far from the one before it")
            out.extend((local * 8 + 7, delta >> 16, delta & 0xFFFF))
    return out


def table(kind, name, values, per_line=12):
    items = [str(value) for value in values]
    lines = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    body = ",\n  ".join(lines)
    return f"constinit const {kind} {name}[] = {{\n  {body}\n}};\n"


def structs(kind, name, rows, per_line=4):
    items = ["{" + ", ".join(str(value) for value in row) + "}" for row in rows]
    lines = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    body = ",\n  ".join(lines)
    return f"constinit const {kind} {name}[] = {{\n  {body}\n}};\n"


def c_string(text):
    if not re.fullmatch(r"[A-Za-z0-9_/+\-]*", text):
        fail(f"{text!r}: a name or abbreviation with unexpected characters")
    return '"' + text + '"'


def main():
    if len(sys.argv) != 3:
        fail("usage: generate_zones.py ZONEINFO_FOLDER OUTPUT")
    folder, output = sys.argv[1:]
    version, targets = read_names(os.path.join(folder, "tzdata.zi"))

    names = sorted(targets, key=fold)
    for first, second in zip(names, names[1:]):
        if fold(first) == fold(second):
            fail(f"{first} and {second} differ in case alone")
    place = {name: index for index, name in enumerate(names)}

    states = []           # (offset, abbreviation, summer)
    state_index = {}
    abbreviations = []
    abbreviation_index = {}

    def state_of(state):
        if state not in state_index:
            if state[1] not in abbreviation_index:
                abbreviation_index[state[1]] = len(abbreviations)
                abbreviations.append(state[1])
            state_index[state] = len(states)
            states.append(state)
        return state_index[state]

    rules = []
    rule_index = {}
    histories = []        # (first word, rule from, word count, first state, rule, state count, initial)
    history_index = {}
    history_states = []
    history_words = []
    history_of_zone = {}
    for zone in sorted(set(targets.values())):
        initial, changes, rule_from, rule = keep(TzFile(os.path.join(folder, zone)), zone)
        key = (initial, tuple(changes), rule_from, rule.key())
        if key not in history_index:
            if rule.key() not in rule_index:
                rule_index[rule.key()] = len(rules)
                if rule.dst is None:
                    rules.append((state_of(rule.std), NO_SUMMER, (0, 0, 0, 0, 0), (0, 0, 0, 0, 0)))
                else:
                    rules.append((state_of(rule.std), state_of(rule.dst), rule.start.key(), rule.end.key()))
            locals_ = []
            for state in [initial] + [state for _, state in changes]:
                if state_of(state) not in locals_:
                    locals_.append(state_of(state))
            local_of = {state: locals_.index(state_of(state)) for state in [initial] + [s for _, s in changes]}
            encoded = words(changes, local_of)
            history_index[key] = len(histories)
            histories.append((len(history_words), rule_from, len(encoded), len(history_states),
                              rule_index[rule.key()], len(locals_), local_of[initial]))
            history_states.extend(locals_)
            history_words.extend(encoded)
        history_of_zone[zone] = history_index[key]

    if max(len(names), len(states), len(histories), len(history_states)) >= NO_SUMMER:
        fail("more zones or states than 16-bit places hold")
    if max(history[5] for history in histories) > 255:
        fail("a history with more than 255 states")

    name_text = "".join(names)
    name_start = [0]
    for name in names:
        name_start.append(name_start[-1] + len(name))
    abbreviation_text = "".join(abbreviations)
    abbreviation_start = [0]
    for abbreviation in abbreviations:
        abbreviation_start.append(abbreviation_start[-1] + len(abbreviation))
    if name_start[-1] >= 1 << 16 or abbreviation_start[-1] >= 1 << 16:
        fail("names too long for 16-bit places")

    def rule_day(date):
        kind, a, b, c, time = date
        return "{" + f"{kind}, {a}, {b}, {c}, {time}" + "}"

    text = ("// Generated by src/zones/generate_zones.py from the tz database's compiled\n"
            f"// files (tz {version}). Do not edit: the build writes it anew.\n\n"
            "#include <cstdint>\n#include <string_view>\n\n#include \"zones/zone_data.h\"\n#include \"zones/zone_table.h\"\n\n"
            "namespace zelvorn {\n\nnamespace {\n\n"
            f"// {len(names)} names of {len(histories)} histories, {len(history_words)} words of changes,\n"
            f"// {len(states)} states, {len(rules)} rules.\n"
            "constinit const char kNameText[] =\n  "
            + "\n  ".join(c_string(name_text[i:i + 72]) for i in range(0, len(name_text), 72)) + ";\n"
            + table("std::uint16_t", "kNameStart", name_start)
            + table("std::uint16_t", "kNameZone", [place[targets[name]] for name in names])
            + table("std::uint16_t", "kNameHistory", [history_of_zone[targets[name]] for name in names])
            + "constinit const char kAbbreviationText[] =\n  "
            + "\n  ".join(c_string(abbreviation_text[i:i + 72]) for i in range(0, len(abbreviation_text), 72))
            + ";\n"
            + table("std::uint16_t", "kAbbreviationStart", abbreviation_start)
            + structs("StoredState", "kStates",
                      [(offset, abbreviation_index[abbreviation], int(summer))
                       for offset, abbreviation, summer in states])
            + structs("StoredRule", "kRules",
                      [(std, dst, rule_day(start), rule_day(end)) for std, dst, start, end in rules], 2)
            + structs("StoredHistory", "kHistories", histories, 2)
            + table("std::uint16_t", "kHistoryStates", history_states)
            + table("std::uint16_t", "kHistoryWords", history_words, 14)
            + "\n}  // namespace\n\n"
            f"constinit const std::string_view kTzVersion = \"{version}\";\n\n"
            "constinit const ZoneData kZoneData = {\n"
            f"  {{kNameText, {len(name_text)}}}, kNameStart, kNameZone, kNameHistory,\n"
            f"  {{kAbbreviationText, {len(abbreviation_text)}}}, kAbbreviationStart,\n"
            "  kStates, kRules, kHistories, kHistoryStates, kHistoryWords};\n"
            "\n}  // namespace zelvorn\n")
    temporary = output + ".new"
    with open(temporary, "w", encoding="ascii", newline="\n") as out:
        out.write(text)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
