// A stand-in for the generated table while it is being built: UTC and a few
// zones with their rules written out by hand, enough to try the reading of
// zone names on. The generated table replaces this file whole.
#include "zones/zone_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace zelvorn {
namespace {

// Summer time is not stored as an offset: it is `standard` plus an hour, shown as
// `summerAbbreviation`, with its dates picked by `rule`.
struct StandInZone {
  std::string_view name;
  std::int32_t standard;  // seconds
  std::string_view standardAbbreviation;
  std::string_view summerAbbreviation;  // empty: no summer time
  int rule;                             // 0 none, 1 European Union, 2 United States
};

// A zone's place here is its ZoneIndex, and kLinks holds these places as plain numbers, so
// inserting or moving a zone shifts what the links stand for: "US/Eastern" holds 3 for
// America/New_York.
constexpr std::array<StandInZone, 7> kZones = {{
    {"Etc/UTC", 0, "UTC", "", 0},
    {"Etc/GMT", 0, "GMT", "", 0},
    {"Europe/Zurich", 3600, "CET", "CEST", 1},
    {"America/New_York", -5 * 3600, "EST", "EDT", 2},
    {"Asia/Kathmandu", 5 * 3600 + 45 * 60, "+0545", "", 0},
    {"Etc/GMT+5", -5 * 3600, "-05", "", 0},
    {"Asia/Kolkata", 5 * 3600 + 30 * 60, "IST", "", 0},
}};

struct StandInLink {
  std::string_view name;
  ZoneIndex zone;
};
constexpr std::array<StandInLink, 7> kLinks = {{
    {"UTC", 0},
    {"GMT", 1},
    {"US/Eastern", 3},
    {"Asia/Katmandu", 4},
    {"Etc/Zulu", 0},
    {"Europe/Busingen", 2},
    {"Asia/Calcutta", 6},
}};

bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes above 127 from reaching std::tolower as negative numbers, for which it
    // is undefined.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Years are counted from March 1, which puts the leap day last, in eras of 400 years or 146097
// days. 1970-01-01 is day 135080 of era 4: 584388 + 135080 - 719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t yearOf(std::int64_t instant) {
  // Division rounds toward zero, so instants before 1970 are shifted first: -1 gives day -1, in
  // 1969, and not day 0.
  std::int64_t days = instant >= 0 ? instant / 86400 : (instant - 86399) / 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February end a year counted from March, so they belong to the next calendar year.
  return static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// The weekday of a day since 1970 (0 Sunday).
int weekday(std::int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }

// The n-th Sunday of a month (n 0 for the last).
std::int64_t sunday(std::int64_t year, unsigned month, int n) {
  if (n == 0) {
    const unsigned nextMonth = month == 12 ? 1 : month + 1;
    const std::int64_t last = daysFromCivil(month == 12 ? year + 1 : year, nextMonth, 1) - 1;
    return last - weekday(last);
  }
  const std::int64_t first = daysFromCivil(year, month, 1);
  // The % 7 keeps a first day that is itself a Sunday: March 2026 starts on one, so n = 2 gives
  // March 8.
  return first + (7 - weekday(first)) % 7 + 7 * (n - 1);
}

// The instants summer time starts and ends in `year`.
std::pair<std::int64_t, std::int64_t> summer(const StandInZone& zone, std::int64_t year) {
  // Both changes come at 01:00 UTC whatever the zone's offset.
  if (zone.rule == 1) return {sunday(year, 3, 0) * 86400 + 3600, sunday(year, 10, 0) * 86400 + 3600};
  // Both changes come at 02:00 local time, the second read in summer time, hence the further 3600
  // off: with `standard` -18000 they fall at 07:00 and 06:00 UTC. Callers leave out rule 0, which
  // would land here too.
  return {sunday(year, 3, 2) * 86400 + 7200 - zone.standard, sunday(year, 11, 1) * 86400 + 7200 - zone.standard - 3600};
}

}  // namespace

const std::string_view kTzVersion = "none";

// A link gives the index of its zone, so zoneName then returns the zone's own name.
std::optional<ZoneIndex> findZone(std::string_view name) {
  for (std::size_t i = 0; i < kZones.size(); ++i) {
    if (sameNoCase(kZones[i].name, name)) return static_cast<ZoneIndex>(i);
  }
  for (const StandInLink& link : kLinks) {
    if (sameNoCase(link.name, name)) return link.zone;
  }
  return std::nullopt;
}

// The index is not checked: it must be below kZones.size(), as those from findZone are.
std::string_view zoneName(ZoneIndex zone) { return kZones[zone].name; }

ZoneState zoneStateAt(ZoneIndex index, std::int64_t instant) {
  const StandInZone& zone = kZones[index];
  if (zone.rule != 0) {
    const auto [start, end] = summer(zone, yearOf(instant));
    // The end is already standard time. The test relies on a summer that starts and ends within
    // one UTC year.
    if (instant >= start && instant < end) return ZoneState{zone.standard + 3600, zone.summerAbbreviation, true};
  }
  return ZoneState{zone.standard, zone.standardAbbreviation, false};
}

std::optional<ZoneChange> nextZoneChange(ZoneIndex index, std::int64_t from, std::int64_t until) {
  const StandInZone& zone = kZones[index];
  if (zone.rule == 0) return std::nullopt;
  for (std::int64_t year = yearOf(from); year <= yearOf(until); ++year) {
    const auto [start, end] = summer(zone, year);
    for (const std::int64_t at : {start, end}) {
      // Start precedes end and the years ascend, so the first hit is the earliest change; `from`
      // itself is excluded and `until` included.
      if (at > from && at <= until) return ZoneChange{at, zoneStateAt(index, at - 1), zoneStateAt(index, at)};
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> nearestZoneNames(std::string_view name, std::size_t count) {
  const auto distance = [](std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t above = row[j];
        const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                          std::tolower(static_cast<unsigned char>(b[j - 1]));
        // Before this assignment row[j] still belongs to the previous letter of `a`, and
        // `diagonal` is that row's value at j - 1. Two swapped neighbours cost 2.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  std::vector<std::pair<std::size_t, std::string_view>> near;
  for (const StandInZone& zone : kZones) near.emplace_back(distance(name, zone.name), zone.name);
  for (const StandInLink& link : kLinks) near.emplace_back(distance(name, link.name), link.name);
  // Names equally far away keep the tables' order, zones before links.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> names;
  for (const auto& [d, n] : near) {
    if (d <= 2 && names.size() < count) names.push_back(n);
  }
  return names;
}

}  // namespace zelvorn
