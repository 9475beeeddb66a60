#ifndef ZELVORN_ZONES_ZONE_DATA_H
#define ZELVORN_ZONES_ZONE_DATA_H

#include <cstdint>
#include <span>
#include <string_view>

namespace zelvorn {

// The time zones' table, written by generate_zones.py at build time from the
// tz database's compiled files. Every entry is a plain number, so the table
// means the same on every host; zone_table.cpp says how it is read.

// What a zone's clocks show: the offset, the abbreviation's place in
// ZoneData::abbreviationStart, and 1 in daylight-saving time.
struct StoredState {
  std::int32_t offsetSeconds;
  std::uint16_t abbreviation;
  std::uint8_t summerTime;
};

// The day and time of a year on which a rule's summer starts or ends.
struct StoredRuleDay {
  std::uint8_t kind;     // 0: Jn, 1: n, 2: Mm.w.d
  std::uint16_t number;  // n, or the month m
  std::uint8_t week;     // w (5: the last)
  std::uint8_t weekday;  // d, 0 for Sunday
  std::int32_t time;     // local time in seconds after the day's midnight
};

// A zone's standing rule: standard time, and, unless `summer` is kNoSummer,
// a summer between two days of each year.
struct StoredRule {
  std::uint16_t standard;
  std::uint16_t summer;
  StoredRuleDay start;
  StoredRuleDay end;
};

// A history: its words of changes, the instant from which its rule alone
// gives the answers, its states' places in ZoneData::historyStates, its rule,
// and the local place of its state at the start of 1970.
struct StoredHistory {
  std::uint32_t firstWord;
  std::uint32_t ruleFrom;
  std::uint16_t wordCount;
  std::uint16_t firstState;
  std::uint16_t rule;
  std::uint8_t stateCount;
  std::uint8_t initial;
};

// The summer's state of a rule without a summer.
inline constexpr std::uint16_t kNoSummer = 0xFFFF;

struct ZoneData {
  std::string_view nameText;
  std::span<const std::uint16_t> nameStart;
  std::span<const std::uint16_t> nameZone;
  std::span<const std::uint16_t> nameHistory;
  std::string_view abbreviationText;
  std::span<const std::uint16_t> abbreviationStart;
  std::span<const StoredState> states;
  std::span<const StoredRule> rules;
  std::span<const StoredHistory> histories;
  std::span<const std::uint16_t> historyStates;
  std::span<const std::uint16_t> historyWords;
};

extern const ZoneData kZoneData;

// The day of `year` that a rule's day names, in days since 1970-01-01.
std::int64_t ruleDay(const StoredRuleDay& day, std::int64_t year);

}  // namespace zelvorn

#endif
