#ifndef ZELVORN_ZONES_ZONE_TABLE_H
#define ZELVORN_ZONES_ZONE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvorn {

// The time zones of the tz database, compiled into the program from Debian's
// tzdata at build time, so that every host (Windows and the page too) gives
// the same offsets and nothing is read at run time. Instants are seconds
// since 1970-01-01 00:00 UTC.

// A zone of the table, by its place in it.
using ZoneIndex = std::uint16_t;

// How many zone indexes the table has: every ZoneIndex is below it.
std::size_t zoneIndexCount();

// The tz database's version, as its files give it ("2025b").
extern const std::string_view kTzVersion;

// The zone that `name` names: a zone or a link of the tz database, in any
// case ("Europe/Zurich", "america/st_johns", "Asia/Calcutta", "US/Eastern",
// "UTC", "GMT"). Nothing for any other name.
std::optional<ZoneIndex> findZone(std::string_view name);

// The zone's name as the tz database writes it; for a link, the name of the
// zone it stands for.
std::string_view zoneName(ZoneIndex zone);

// What a zone's clocks show at an instant.
struct ZoneState {
  std::int32_t offsetSeconds = 0;   // local time minus UTC
  std::string_view abbreviation;   // "CET", "CEST", "EST", "+0545"
  bool summerTime = false;         // daylight-saving time is in force
};

// The state of `zone` at `instant`: from the listed changes, and past the last
// of them from the zone's standing rule (the footer of its tz file).
ZoneState zoneStateAt(ZoneIndex zone, std::int64_t instant);

// A change of a zone's offset.
struct ZoneChange {
  std::int64_t instant = 0;  // the first second of the new offset
  ZoneState before;
  ZoneState after;
};

// The first change of `zone`'s offset after `from` and not after `until`;
// changes of the abbreviation alone are no change. Nothing if there is none.
std::optional<ZoneChange> nextZoneChange(ZoneIndex zone, std::int64_t from, std::int64_t until);

// The proleptic Gregorian calendar, by which the tz database counts its
// days: a day as a year, a month (1 to 12) and a day of it.
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days from 1970-01-01 to a day of the calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);

// How many days a month of a year has.
unsigned daysInMonth(std::int64_t year, unsigned month);

// The UTC day of an instant.
CivilDate civilDateOf(std::int64_t instant);

// The instant that --date names: "YYYY-MM-DD", 12:00 UTC of that day, or
// "YYYY-MM-DDThh:mmZ"; nothing for any other text, a day the calendar lacks
// ("2026-02-30"), or one before 1970, which the time zones' table does not
// reach.
std::optional<std::int64_t> instantNamed(std::string_view when);

// The names of the table (zones and links) nearest to `name`, the nearest
// first, at most `count` of them, for a name that is none of them: the
// names a typing slip or a missing part would have made ("Europe/Zurch"
// gives "Europe/Zurich"). Empty when no name is near.
std::vector<std::string_view> nearestZoneNames(std::string_view name, std::size_t count);

}  // namespace zelvorn

#endif
