#include "zones/zone_table.h"

#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "zones/zone_data.h"

namespace zelvorn {

// The table that generate_zones.py writes (ZoneData, zone_data.h) holds, as
// plain arrays of numbers:
//
// - The names of the tz database's zones and links, sorted by their letters
//   in lower case, as one text without separators: name i runs from
//   nameStart[i] to nameStart[i + 1]. A zone's ZoneIndex is its place here.
//   nameZone[i] is the place of the zone that name i stands for (its own for
//   a zone), and nameHistory[i] the place of that zone's history.
// - The states a zone's clocks can be in: the offset in seconds, the place of
//   the abbreviation (abbreviationText from abbreviationStart[a] to
//   abbreviationStart[a + 1]), and the daylight-saving flag.
// - The standing rules of the zones' files: the state of standard time and,
//   unless the summer's state is kNoSummer, the summer's state and the days
//   and local times on which it starts and ends. The summer of a year runs
//   from its start in standard time to its end in summer time, both taken in
//   that UTC year; where the end comes before the start, the summer spans
//   the new year.
// - A history per group of zones that agree from 1970 on: its states (places
//   in the states) by their places in the history (local places); the local
//   place of the state at the start of 1970; its rule; the instant from which
//   the rule alone gives the answers (ruleFrom, seconds since 1970); and
//   the changes before that instant as 16-bit words, one change after the
//   other, each an instant and the local place of the state that starts
//   there. A word w with w % 8 below 7 is a change w / 8 whole hours after
//   the one before it (the first, after 1970-01-01 00:00 UTC) to the local
//   state w % 8; a word with w % 8 equal to 7 is followed by two words that
//   give the seconds since the change before, the high half first, and
//   w / 8 is the local state.
//
// Before 1970 a zone is taken to have kept its state of the start of 1970.

namespace {

// Instants further than 2^40 seconds (about 35,000 years) from 1970 are taken
// as the nearest of these, which keeps the calendar's arithmetic well within
// 64 bits.
constexpr std::int64_t kFarthest = std::int64_t{1} << 40;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

std::int64_t bounded(std::int64_t instant) { return std::clamp(instant, -kFarthest, kFarthest); }

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t quotient = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --quotient;
  return quotient;
}

std::int64_t modulo(std::int64_t a, std::int64_t b) { return a - floorDivide(a, b) * b; }

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The UTC year of an instant.
std::int64_t yearOf(std::int64_t instant) { return civilDateOf(instant).year; }

struct Summer {
  std::int64_t start;
  std::int64_t end;
};

Summer summerOf(const StoredRule& rule, std::int64_t year) {
  return Summer{ruleDay(rule.start, year) * kDay + rule.start.time - kZoneData.states[rule.standard].offsetSeconds,
                ruleDay(rule.end, year) * kDay + rule.end.time - kZoneData.states[rule.summer].offsetSeconds};
}

std::uint16_t ruleStateAt(const StoredRule& rule, std::int64_t instant) {
  if (rule.summer == kNoSummer) return rule.standard;
  const Summer summer = summerOf(rule, yearOf(instant));
  const bool inSummer = summer.start < summer.end ? summer.start <= instant && instant < summer.end
                                                  : !(summer.end <= instant && instant < summer.start);
  return inSummer ? rule.summer : rule.standard;
}

ZoneState shown(std::uint16_t state) {
  const StoredState& stored = kZoneData.states[state];
  const std::size_t first = kZoneData.abbreviationStart[stored.abbreviation];
  const std::size_t last = kZoneData.abbreviationStart[stored.abbreviation + 1];
  return ZoneState{stored.offsetSeconds, kZoneData.abbreviationText.substr(first, last - first),
                   stored.summerTime != 0};
}

const StoredHistory& historyOf(ZoneIndex zone) { return kZoneData.histories[kZoneData.nameHistory[zone]]; }

std::uint16_t stateOf(const StoredHistory& history, unsigned local) {
  return kZoneData.historyStates[history.firstState + local];
}

// A history's changes, read one after the other.
class Changes {
 public:
  explicit Changes(const StoredHistory& history) : history_(history) {}

  // Reads the next change; false after the last.
  bool next() {
    if (at_ >= history_.wordCount) return false;
    const std::span<const std::uint16_t> words = kZoneData.historyWords.subspan(history_.firstWord);
    const unsigned word = words[at_];
    if (word % 8 != 7) {
      instant_ += std::int64_t{word / 8} * kHour;
      state_ = stateOf(history_, word % 8);
      at_ += 1;
    } else {
      instant_ += std::int64_t{words[at_ + 1]} << 16 | words[at_ + 2];
      state_ = stateOf(history_, word / 8);
      at_ += 3;
    }
    return true;
  }
  std::int64_t instant() const { return instant_; }
  std::uint16_t state() const { return state_; }

 private:
  const StoredHistory& history_;
  unsigned at_ = 0;
  std::int64_t instant_ = 0;
  std::uint16_t state_ = 0;
};

unsigned char folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The names' order: byte by byte with ASCII letters in lower case.
int compareFolded(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = folded(a[i]);
    const unsigned char y = folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::size_t nameCount() { return kZoneData.nameZone.size(); }

std::string_view nameAt(std::size_t index) {
  const std::size_t first = kZoneData.nameStart[index];
  return kZoneData.nameText.substr(first, kZoneData.nameStart[index + 1] - first);
}

// For suggestions, a space is an underscore: "new york", "America/New_York".
unsigned char looselyFolded(char c) { return c == ' ' ? '_' : folded(c); }

// The optimal string alignment distance of two names, with letters in either
// case the same: insertions, deletions, replacements and swaps of two
// neighbouring letters, one each. `rows` is room for three rows of the
// table, reused from name to name.
std::size_t distance(std::string_view a, std::string_view b, std::vector<std::size_t>& rows) {
  const std::size_t width = b.size() + 1;
  rows.assign(3 * width, 0);
  std::size_t* before = rows.data();
  std::size_t* previous = before + width;
  std::size_t* current = previous + width;
  for (std::size_t j = 0; j < width; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j < width; ++j) {
      const bool same = looselyFolded(a[i - 1]) == looselyFolded(b[j - 1]);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && looselyFolded(a[i - 1]) == looselyFolded(b[j - 2]) &&
          looselyFolded(a[i - 2]) == looselyFolded(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// The number that `digits` bytes of `text` at `at` write, or nothing.
std::optional<unsigned> numberAt(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  unsigned number = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return number;
}

}  // namespace

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, counted
// in eras of 400 years from March 1.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floorDivide(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

unsigned daysInMonth(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

CivilDate civilDateOf(std::int64_t instant) {
  const std::int64_t days = floorDivide(instant, kDay) + 719468;
  const std::int64_t era = floorDivide(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<unsigned>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(shifted < 10 ? shifted + 3 : shifted - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::optional<std::int64_t> instantNamed(std::string_view when) {
  if (when.size() != 10 && when.size() != 17) return std::nullopt;
  const std::optional<unsigned> year = numberAt(when, 0, 4);
  const std::optional<unsigned> month = numberAt(when, 5, 2);
  const std::optional<unsigned> day = numberAt(when, 8, 2);
  if (!year || !month || !day || when[4] != '-' || when[7] != '-' || *year < 1970) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
  const std::int64_t midnight = daysFromCivil(*year, *month, *day) * 86400;
  if (when.size() == 10) return midnight + 12 * 3600;
  const std::optional<unsigned> hour = numberAt(when, 11, 2);
  const std::optional<unsigned> minute = numberAt(when, 14, 2);
  if (when[10] != 'T' || when[13] != ':' || when[16] != 'Z' || !hour || !minute || *hour > 23 || *minute > 59) {
    return std::nullopt;
  }
  return midnight + *hour * 3600 + *minute * 60;
}

std::int64_t ruleDay(const StoredRuleDay& day, std::int64_t year) {
  const std::int64_t first = daysFromCivil(year, 1, 1);
  switch (day.kind) {
    case 0:  // Jn: 1 to 365, February 29 never counted
      return first + day.number - 1 + (isLeapYear(year) && day.number >= 60 ? 1 : 0);
    case 1:  // n: 0 to 365, February 29 counted
      return first + day.number;
    default: {  // Mm.w.d: weekday d of week w of month m, week 5 the last
      const int month = day.number;
      const std::int64_t monthFirst = daysFromCivil(year, month, 1);
      const std::int64_t firstWeekday = modulo(monthFirst + 4, 7);  // 1970-01-01 was a Thursday
      std::int64_t found = monthFirst + modulo(day.weekday - firstWeekday, 7) + (day.week - 1) * 7;
      const std::int64_t length = daysInMonth(year, static_cast<unsigned>(month));
      while (found >= monthFirst + length) found -= 7;
      return found;
    }
  }
}

std::optional<ZoneIndex> findZone(std::string_view name) {
  std::size_t low = 0;
  std::size_t high = nameCount();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = compareFolded(nameAt(middle), name);
    if (order == 0) return kZoneData.nameZone[middle];
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

std::size_t zoneIndexCount() { return nameCount(); }

std::string_view zoneName(ZoneIndex zone) { return nameAt(kZoneData.nameZone[zone]); }

ZoneState zoneStateAt(ZoneIndex zone, std::int64_t instant) {
  instant = bounded(instant);
  const StoredHistory& history = historyOf(zone);
  if (instant >= history.ruleFrom) return shown(ruleStateAt(kZoneData.rules[history.rule], instant));
  std::uint16_t state = stateOf(history, history.initial);
  Changes changes(history);
  while (changes.next() && changes.instant() <= instant) state = changes.state();
  return shown(state);
}

std::optional<ZoneChange> nextZoneChange(ZoneIndex zone, std::int64_t from, std::int64_t until) {
  from = bounded(from);
  until = bounded(until);
  const StoredHistory& history = historyOf(zone);
  const auto change = [](std::int64_t instant, std::uint16_t before, std::uint16_t after) {
    const ZoneState shownBefore = shown(before);
    const ZoneState shownAfter = shown(after);
    return shownBefore.offsetSeconds != shownAfter.offsetSeconds
               ? std::optional<ZoneChange>(ZoneChange{instant, shownBefore, shownAfter})
               : std::nullopt;
  };
  std::uint16_t state = stateOf(history, history.initial);
  Changes changes(history);
  while (changes.next()) {
    if (changes.instant() > until) return std::nullopt;
    if (changes.instant() > from) {
      if (const std::optional<ZoneChange> found = change(changes.instant(), state, changes.state())) return found;
    }
    state = changes.state();
  }
  const std::int64_t ruleFrom = history.ruleFrom;
  const StoredRule& rule = kZoneData.rules[history.rule];
  if (ruleFrom > until) return std::nullopt;
  if (ruleFrom > from) {
    if (const std::optional<ZoneChange> found = change(ruleFrom, state, ruleStateAt(rule, ruleFrom))) return found;
  }
  if (rule.summer == kNoSummer) return std::nullopt;

  // The rule's state changes only where a summer starts or ends, or where a
  // UTC year starts, and each year's summer counts within that year alone.
  const std::int64_t after = std::max(from, ruleFrom);
  for (std::int64_t year = yearOf(after); year <= yearOf(until); ++year) {
    const std::int64_t yearStart = daysFromCivil(year, 1, 1) * kDay;
    const std::int64_t nextYearStart = daysFromCivil(year + 1, 1, 1) * kDay;
    const Summer summer = summerOf(rule, year);
    const auto [earlier, later] = std::minmax(summer.start, summer.end);
    for (const std::int64_t instant : {yearStart, earlier, later}) {
      if (instant < yearStart || instant >= nextYearStart || instant <= after || instant > until) continue;
      if (const std::optional<ZoneChange> found =
              change(instant, ruleStateAt(rule, instant - 1), ruleStateAt(rule, instant))) {
        return found;
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> nearestZoneNames(std::string_view name, std::size_t count) {
  // A name is near when a quarter of its letters, at most, would have to
  // change: the whole name, or its part after the last '/', for a name
  // given without its region ("Zurich").
  const std::size_t bound = name.size() / 4;
  // The nearest so far, in order: by distance, then by name.
  std::vector<std::pair<std::size_t, std::string_view>> near;
  std::vector<std::size_t> rows;
  const auto within = [&](std::string_view candidate) {
    const std::size_t apart = candidate.size() > name.size() ? candidate.size() - name.size()
                                                             : name.size() - candidate.size();
    return apart <= bound ? distance(candidate, name, rows) : bound + 1;
  };
  for (std::size_t index = 0; index < nameCount() && !name.empty(); ++index) {
    const std::string_view candidate = nameAt(index);
    const std::size_t slash = candidate.rfind('/');
    std::size_t nearest = within(candidate);
    if (slash != std::string_view::npos) nearest = std::min(nearest, within(candidate.substr(slash + 1)));
    if (nearest > bound) continue;
    const std::pair<std::size_t, std::string_view> found{nearest, candidate};
    const auto place = std::upper_bound(near.begin(), near.end(), found);
    if (static_cast<std::size_t>(place - near.begin()) >= count) continue;
    near.insert(place, found);
    if (near.size() > count) near.pop_back();
  }
  std::vector<std::string_view> names;
  for (const auto& nearName : near) names.push_back(nearName.second);
  return names;
}

}  // namespace zelvorn
