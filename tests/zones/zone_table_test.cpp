// The zones' table at instants whose answers are known: changes of the rules
// in force, the last change a zone's file lists and the standing rule past
// it, offsets of odd minutes, links and names in any case. The whole table
// is held against Python's zoneinfo by check_zones.py.
#include "zones/zone_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zones/zone_data.h"

namespace zelvorn {
namespace {

// 2026-03-29 01:00 UTC and the like, as instants.
constexpr std::int64_t kZurichSpring2026 = 1774746000;
// 02:00 in New York at five hours behind UTC, the moment its clocks go forward. Day 20891 since
// 1970 gives 1804982400, and 7 hours of 3600 seconds bring it to 1805007600.
constexpr std::int64_t kNewYorkSpring2027 = 1805007600;  // 2027-03-14 07:00 UTC
constexpr std::int64_t kZurichAutumn2037 = 2140045200;   // the last change its file lists
// Together with the constant above it brackets the hand-over from listed changes to the standing
// rule. The cases probe one second before each instant and the instant itself, so a slip on either
// side of the seam shows.
constexpr std::int64_t kZurichSpring2038 = 2153350800;   // the rule's first
// Local midnight at the old offset of -2670 seconds: day 736 starts at 63590400, and adding 2670
// gives 63593070. The odd seconds would expose an offset rounded to whole minutes.
constexpr std::int64_t kMonroviaChange = 63593070;       // 1972-01-07 00:44:30 UTC
constexpr std::int64_t kLisbonAutumn1992 = 717555600;    // WEST to CET, both +1
constexpr std::int64_t kLisbonSpring1993 = 733280400;
constexpr std::int64_t kDay = 86400;
// A plain 365 days, used for the width of search windows and not for calendar arithmetic, so leap
// days don't matter here.
constexpr std::int64_t kYear = 365 * kDay;
// 2026-12-25 12:00 UTC and 2026-07-01 12:00 UTC.
constexpr std::int64_t kChristmas = 1'798'200'000;
// Both this and the constant above fall on noon, because instantNamed reads a day without a time
// as 12:00 UTC.
constexpr std::int64_t kMidsummer = 1'782'907'200;

// An unknown name is reported with EXPECT_TRUE, since gtest's ASSERT macros can't be used in a
// function that returns a value. The test then goes on with index 0, so later mismatches for that
// name describe some other zone and the first failure is the one to read.
ZoneIndex zone(std::string_view name) {
  const std::optional<ZoneIndex> found = findZone(name);
  EXPECT_TRUE(found) << name;
  return found.value_or(0);
}

// Folds offset, abbreviation and summer flag into one text such as "7200 CEST summer" or "3600
// CET". One comparison then covers all three, and a failure prints both states in full.
std::string shown(const ZoneState& state) {
  return std::to_string(state.offsetSeconds) + " " + std::string(state.abbreviation) +
         (state.summerTime ? " summer" : "");
}

struct StateCase {
  const char* zone;
  std::int64_t instant;
  // Must be spelt exactly as shown() writes it, with " summer" at the end when the flag is set and
  // nothing in its place otherwise.
  const char* state;
};

TEST(ZoneTableTest, GivesEachZonesStateAtAnInstant) {
  // Changes come in pairs, the second before and the instant itself, which pins that the new state
  // holds from the instant on. Offsets are seconds east of UTC: Kathmandu's 5:45 is 5 * 3600 + 45
  // * 60 = 20700. The Etc names count the other way, so Etc/GMT+5 is -18000.
  const StateCase cases[] = {
      {"Europe/Zurich", kZurichSpring2026 - 1, "3600 CET"},
      {"Europe/Zurich", kZurichSpring2026, "7200 CEST summer"},
      {"America/New_York", kNewYorkSpring2027 - 1, "-18000 EST"},
      {"America/New_York", kNewYorkSpring2027, "-14400 EDT summer"},
      {"Europe/Zurich", kZurichAutumn2037 - 1, "7200 CEST summer"},
      {"Europe/Zurich", kZurichAutumn2037, "3600 CET"},
      {"Europe/Zurich", kZurichSpring2038 - 1, "3600 CET"},
      {"Europe/Zurich", kZurichSpring2038, "7200 CEST summer"},
      {"Europe/Berlin", 3802593600, "7200 CEST summer"},        // 2090-07-01 12:00
      {"Europe/Berlin", 3786825600, "3600 CET"},                // 2090-01-01
      {"Australia/Sydney", 3788121600, "39600 AEDT summer"},    // 2090-01-15
      {"Australia/Sydney", 3803760000, "36000 AEST"},           // 2090-07-15
      {"Asia/Kathmandu", 1748736000, "20700 +0545"},
      {"Australia/Eucla", 1748736000, "31500 +0845"},
      {"Pacific/Chatham", 1748736000, "45900 +1245"},           // 2025-06-01
      {"Pacific/Chatham", 1767225600, "49500 +1345 summer"},    // 2026-01-01
      {"America/St_Johns", 1767225600, "-12600 NST"},
      {"America/St_Johns", 1782864000, "-9000 NDT summer"},     // 2026-07-01
      {"Africa/Monrovia", 0, "-2670 MMT"},
      {"Africa/Monrovia", kMonroviaChange - 1, "-2670 MMT"},
      {"Africa/Monrovia", kMonroviaChange, "0 GMT"},
      {"Etc/GMT+5", 2524608000, "-18000 -05"},
      {"Etc/GMT-14", 0, "50400 +14"},
      {"UTC", 4102444799, "0 UTC"},
      {"Asia/Tokyo", 3489696000, "32400 JST"},
      // A summer of negative saving, as zoneinfo reads the footer: Irish
      // Standard Time is the standard, GMT the winter's "summer".
      {"Europe/Dublin", 1782864000, "3600 IST"},      // 2026-07-01
      {"Europe/Dublin", 1800000000, "0 GMT summer"},  // 2027-01-15
      {"Asia/Calcutta", 0, "19800 IST"},
      {"US/Eastern", 1800000000, "-18000 EST"},
      // Before 1970 a zone keeps its state of 1970.
      {"Africa/Monrovia", -1000000000, "-2670 MMT"},
  };
  for (const StateCase& c : cases) {
    EXPECT_EQ(shown(zoneStateAt(zone(c.zone), c.instant)), c.state) << c.zone << " at " << c.instant;
  }
}

TEST(ZoneTableTest, AnswersForInstantsFarFromToday) {
  // Far instants come from the rule without overflowing the calendar.
  const ZoneIndex zurich = zone("Europe/Zurich");
  // Besides the two ends of the type, 2^45 seconds is over a million years either way, far out but
  // with room left for arithmetic. The 1 is made 64 bits wide before the shift, because an int
  // can't hold the result.
  for (const std::int64_t instant : {INT64_MIN, INT64_MAX, std::int64_t{1} << 45, -(std::int64_t{1} << 45)}) {
    const ZoneState state = zoneStateAt(zurich, instant);
    // Which half of the year such an instant falls in isn't pinned down, just that the answer is
    // one of Zurich's two offsets and not a product of overflow.
    EXPECT_TRUE(state.offsetSeconds == 3600 || state.offsetSeconds == 7200) << instant;
  }
  // With no change to find, the search has to end by itself even when the window spans the whole
  // range of the type.
  EXPECT_FALSE(nextZoneChange(zone("Asia/Tokyo"), INT64_MIN, INT64_MAX));
  // Ten seconds before the largest instant there is no room for another change, and looking for
  // one must not wrap round to a negative instant.
  EXPECT_FALSE(nextZoneChange(zurich, INT64_MAX - 10, INT64_MAX));
  EXPECT_TRUE(nextZoneChange(zurich, INT64_MIN, INT64_MAX));
}

struct NameCase {
  const char* name;
  const char* zone;  // nullptr: no zone
};

// Each name is looked up and its index turned back into a name, so a link shows up as its target:
// US/Eastern comes back as America/New_York. The misses include cut, extended and padded forms of
// real names, which a prefix match or a trimming lookup would let through.
TEST(ZoneTableTest, FindsZonesAndLinksByNameInAnyCase) {
  const NameCase cases[] = {
      {"Europe/Zurich", "Europe/Zurich"},
      {"EUROPE/ZURICH", "Europe/Zurich"},
      {"america/st_johns", "America/St_Johns"},
      {"America/St_Johns", "America/St_Johns"},
      {"Asia/Calcutta", "Asia/Kolkata"},
      {"asia/kolkata", "Asia/Kolkata"},
      {"US/Eastern", "America/New_York"},
      {"UTC", "Etc/UTC"},
      {"utc", "Etc/UTC"},
      {"GMT", "Etc/GMT"},
      {"Etc/GMT+5", "Etc/GMT+5"},
      {"etc/gmt-14", "Etc/GMT-14"},
      {"America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
      {"Africa/Abidjan", "Africa/Abidjan"},  // the first name
      {"Zulu", "Etc/UTC"},                    // and the last
      {"America/Port-au-Prince", "America/Port-au-Prince"},
      {"", nullptr},
      {"Europe", nullptr},
      {"Europe/", nullptr},
      {"Europe/Zurichx", nullptr},
      {"Europe/Zuric", nullptr},
      {"Europe/Zurich ", nullptr},
      {" Europe/Zurich", nullptr},
      {"Europe//Zurich", nullptr},
      {"America/New York", nullptr},
      {"Mars/Olympus_Mons", nullptr},
      {"EST5", nullptr},
      {"localtime", nullptr},
      {"posixrules", nullptr},
      {"posix/Europe/Zurich", nullptr},
      {"Europe/Z\xC3\xBCrich", nullptr},
  };
  for (const NameCase& c : cases) {
    const std::optional<ZoneIndex> found = findZone(c.name);
    // "(none)" stands for a miss on both sides of the comparison, so no string_view is ever built
    // from a null pointer and a failure prints readable text.
    const std::string_view name = found ? zoneName(*found) : "(none)";
    EXPECT_EQ(name, c.zone == nullptr ? "(none)" : c.zone) << c.name;
  }
  // The explicit length of 4 keeps the zero byte in the name. Built from the bare literal, the
  // view would stop before it and find UTC.
  EXPECT_EQ(findZone(std::string_view("UTC\0", 4)), std::nullopt);
  // A link shares its target's index, so indexes can be compared to tell whether two names mean
  // the same zone.
  EXPECT_EQ(findZone("Asia/Calcutta"), findZone("Asia/Kolkata"));
  // Zones with equal offsets and abbreviations in the cases above still have indexes of their own.
  EXPECT_NE(findZone("Europe/Zurich"), findZone("Europe/Berlin"));
}

// One search in the window that excludes `from` and includes `until`. Without an instant the
// search must find nothing, and the two states are left empty and not looked at.
struct ChangeCase {
  const char* zone;
  std::int64_t from;
  std::int64_t until;
  std::optional<std::int64_t> instant;
  const char* before;
  const char* after;
};

TEST(ZoneTableTest, FindsTheNextChangeOfOffset) {
  // Midnight, 43200 seconds before kChristmas, which is noon of the same day.
  constexpr std::int64_t kChristmas2026 = 1798156800;  // 2026-12-25 00:00 UTC
  // A change counts when the offset moves, not when the abbreviation alone does. Lisbon's window
  // therefore runs past autumn 1992 to the spring, and the state before is already "3600 CET".
  // Guam's window covers December 2000, when its abbreviation went from GST to ChST at the same
  // offset, and expects nothing.
  const ChangeCase cases[] = {
      {"America/New_York", kChristmas2026, kChristmas2026 + kYear, kNewYorkSpring2027, "-18000 EST",
       "-14400 EDT summer"},
      // Strictly after `from`, and not after `until`.
      {"America/New_York", kNewYorkSpring2027 - 1, kNewYorkSpring2027, kNewYorkSpring2027, "-18000 EST",
       "-14400 EDT summer"},
      {"America/New_York", kNewYorkSpring2027, kNewYorkSpring2027 + 100 * kDay, std::nullopt, "", ""},
      {"America/New_York", kChristmas2026, kNewYorkSpring2027 - 1, std::nullopt, "", ""},
      {"Asia/Tokyo", kChristmas2026, kChristmas2026 + kYear, std::nullopt, "", ""},
      {"Etc/GMT+5", 0, 4102444800, std::nullopt, "", ""},
      // The last listed change, and the rule's first after it.
      {"Europe/Zurich", kZurichAutumn2037 - 10 * kDay, kZurichSpring2038, kZurichAutumn2037, "7200 CEST summer",
       "3600 CET"},
      {"Europe/Zurich", kZurichAutumn2037, kZurichSpring2038, kZurichSpring2038, "3600 CET", "7200 CEST summer"},
      // 2090-04-01 16:00 UTC, the first Sunday of April at 3:00 local.
      {"Australia/Sydney", 3786825600, 3786825600 + kYear, 3794745600, "39600 AEDT summer", "36000 AEST"},
      // Lisbon's clocks kept +1 when summer time became Central European
      // Time: no change until the spring after.
      {"Europe/Lisbon", kLisbonAutumn1992 - kDay, kLisbonSpring1993, kLisbonSpring1993, "3600 CET",
       "7200 CEST summer"},
      {"Pacific/Guam", 975000000, 975000000 + 2 * kYear, std::nullopt, "", ""},
      {"Africa/Monrovia", 0, kYear * 3, kMonroviaChange, "-2670 MMT", "0 GMT"},
  };
  for (const ChangeCase& c : cases) {
    const std::optional<ZoneChange> change = nextZoneChange(zone(c.zone), c.from, c.until);
    if (!c.instant) {
      // Reading change->instant is sound here because gtest evaluates the streamed message when
      // the expectation fails, which is when a change is present.
      EXPECT_FALSE(change) << c.zone << " from " << c.from << ": a change at " << change->instant;
      continue;
    }
    EXPECT_TRUE(change) << c.zone << " from " << c.from;
    // EXPECT_TRUE records the failure and carries on, so this guard has to keep the lines below
    // from reading an empty optional. Using ASSERT_TRUE instead would drop the remaining cases.
    if (!change) continue;
    EXPECT_EQ(change->instant, *c.instant) << c.zone << " from " << c.from;
    EXPECT_EQ(shown(change->before), c.before) << c.zone << " from " << c.from;
    EXPECT_EQ(shown(change->after), c.after) << c.zone << " from " << c.from;
  }
}

struct RuleDayCase {
  // Filled in the order kind, number, week, weekday. For month rules number is the month, week 5
  // means the last one and weekday 0 is Sunday; for the other two kinds number is the day of the
  // year.
  StoredRuleDay day;
  std::int64_t year;
  std::int64_t days;  // since 1970-01-01
};

TEST(ZoneTableTest, FindsTheDaysThatRulesName) {
  // The forms of a standing rule's days, some of which no zone uses today.
  constexpr std::uint8_t kJulian = 0, kZeroBased = 1, kMonthWeekDay = 2;
  // The two ways of counting days part at the end of February. In 2024, which starts on day 19723,
  // zero-based 59 is 19723 + 59 = 19782, February 29. Julian 60 skips that day and gives 19783,
  // March 1. In 2023 both land on day 19417, March 1.
  const RuleDayCase cases[] = {
      {{kJulian, 1, 0, 0, 0}, 2023, 19358},         // 2023-01-01
      {{kJulian, 59, 0, 0, 0}, 2024, 19781},        // 2024-02-28
      {{kJulian, 60, 0, 0, 0}, 2024, 19783},        // 2024-03-01: February 29 is never counted
      {{kJulian, 60, 0, 0, 0}, 2023, 19417},        // 2023-03-01
      {{kJulian, 365, 0, 0, 0}, 2024, 20088},       // 2024-12-31
      {{kJulian, 60, 0, 0, 0}, 1900, -25508},       // 1900-03-01, no leap year
      {{kZeroBased, 0, 0, 0, 0}, 2024, 19723},      // 2024-01-01
      {{kZeroBased, 59, 0, 0, 0}, 2024, 19782},     // 2024-02-29
      {{kZeroBased, 59, 0, 0, 0}, 2023, 19417},     // 2023-03-01
      {{kZeroBased, 365, 0, 0, 0}, 2024, 20088},    // 2024-12-31
      {{kMonthWeekDay, 3, 5, 0, 0}, 2026, 20541},   // the last Sunday of March: 2026-03-29
      {{kMonthWeekDay, 10, 5, 0, 0}, 2026, 20751},  // 2026-10-25
      {{kMonthWeekDay, 3, 2, 0, 0}, 2027, 20891},   // the second Sunday: 2027-03-14
      {{kMonthWeekDay, 11, 1, 0, 0}, 2027, 21129},  // the first: 2027-11-07
      {{kMonthWeekDay, 3, 4, 4, 0}, 2026, 20538},   // the fourth Thursday: 2026-03-26
      {{kMonthWeekDay, 2, 5, 0, 0}, 2024, 19778},   // 2024-02-25
      {{kMonthWeekDay, 2, 5, 4, 0}, 2024, 19782},   // a fifth Thursday: 2024-02-29
      {{kMonthWeekDay, 2, 5, 4, 0}, 2023, 19411},   // none: the fourth, 2023-02-23
      {{kMonthWeekDay, 2, 5, 4, 0}, 2100, 47537},   // 2100-02-25, no leap year
      {{kMonthWeekDay, 1, 1, 0, 0}, 1970, 3},       // 1970-01-04
      {{kMonthWeekDay, 12, 5, 6, 0}, 2099, 47476},  // 2099-12-26
  };
  for (const RuleDayCase& c : cases) {
    // int{} makes the small fields print as numbers, since a std::uint8_t goes to a stream as a
    // character.
    EXPECT_EQ(ruleDay(c.day, c.year), c.days)
        << int{c.day.kind} << " " << c.day.number << "." << int{c.day.week} << "." << int{c.day.weekday} << " in "
        << c.year;
  }
}

struct NearestCase {
  const char* name;
  std::vector<std::string_view> first;  // the nearest names, in order
};

TEST(ZoneTableTest, SuggestsTheNamesNearestToAMisspeltOne) {
  // The misspellings cover a dropped letter, swapped letters, a space or nothing for the
  // underscore, other case, and a city without its region.
  const NearestCase cases[] = {
      {"Europe/Zurch", {"Europe/Zurich"}},
      {"europe/zurich", {"Europe/Zurich"}},
      {"Zurich", {"Europe/Zurich"}},
      {"zurich", {"Europe/Zurich"}},
      {"new york", {"America/New_York"}},
      {"New_Yrok", {"America/New_York"}},
      {"America/NewYork", {"America/New_York"}},
      {"Calcuta", {"Asia/Calcutta"}},
      // Ties go by name.
      {"Eastern", {"Canada/Eastern", "US/Eastern"}},
  };
  for (const NearestCase& c : cases) {
    const std::vector<std::string_view> near = nearestZoneNames(c.name, 5);
    // This has to stop the test on failure: the next line steps first.size() elements into near,
    // which is undefined if there are fewer.
    ASSERT_GE(near.size(), c.first.size()) << c.name;
    // Compares just the head of the list, so further, more distant suggestions may follow without
    // failing the case.
    EXPECT_EQ(std::vector<std::string_view>(near.begin(), near.begin() + c.first.size()), c.first) << c.name;
  }
  // Text that resembles no name closely enough must give an empty list and not the least bad
  // match. That includes an abbreviation such as IST, which names no zone.
  for (const char* far : {"tomorrow", "IST", "", "x", "Europe/Atlantis", "12:00"}) {
    EXPECT_EQ(nearestZoneNames(far, 5), std::vector<std::string_view>{}) << far;
  }
  // The limit cuts after ordering, so of the two tied names the one earlier in the alphabet stays.
  EXPECT_EQ(nearestZoneNames("Eastern", 1), std::vector<std::string_view>{"Canada/Eastern"});
  EXPECT_EQ(nearestZoneNames("Zurich", 0), std::vector<std::string_view>{});
  EXPECT_EQ(nearestZoneNames(std::string(10000, 'a'), 5), std::vector<std::string_view>{});
}

TEST(InstantNamed, TakesDaysAndMinutesInUtc) {
  // Checked first and with ASSERT, because the expected values below are worked out from these
  // constants. For 08:30, 12 hours come off kChristmas to reach midnight, then 8 hours and 30
  // minutes go on.
  ASSERT_EQ(instantNamed("2026-12-25"), kChristmas);
  ASSERT_EQ(instantNamed("2026-07-01"), kMidsummer);
  const struct {
    const char* when;
    // Empty where the text must be refused. A refusal has to be distinct from 0, which is the
    // valid answer for the first minute of 1970.
    std::optional<std::int64_t> instant;
  } cases[] = {
      {"1970-01-01", 43200},
      {"1970-01-01T00:00Z", 0},
      {"2026-12-25T08:30Z", kChristmas - 12 * 3600 + 8 * 3600 + 30 * 60},
      {"2026-12-25T23:59Z", kChristmas + 11 * 3600 + 59 * 60},
      {"2024-02-29", 1'709'208'000},
      {"2000-02-29", 951'825'600},
      // The time zones' table starts in 1970.
      {"1969-12-31", std::nullopt},
      {"1969-12-31T23:59Z", std::nullopt},
      // Days and times the calendar lacks, and text that is no date.
      {"2026-13-01", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"2026-02-30", std::nullopt},
      {"2026-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2026-04-31", std::nullopt},
      {"2026-01-00", std::nullopt},
      {"2026-12-25T24:00Z", std::nullopt},
      {"2026-12-25T12:60Z", std::nullopt},
      {"2026-12-25T12:00", std::nullopt},
      {"2026-12-25 12:00Z", std::nullopt},
      {"2026-1-5", std::nullopt},
      {"26-12-25", std::nullopt},
      {"2026/12/25", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
      {"2026-12-25x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(instantNamed(c.when), c.instant) << c.when;
}

TEST(CivilDateOf, GivesTheDayOfAnInstant) {
  // Instant -1 must round down to 1969-12-31, where division that truncates towards zero would
  // give 1970-01-01. The kMidsummer pair sits on either side of midnight UTC, twelve hours after
  // noon.
  const struct {
    std::int64_t instant;
    std::int64_t year;
    unsigned month;
    unsigned day;
  } cases[] = {
      {0, 1970, 1, 1},          {-1, 1969, 12, 31},         {kChristmas, 2026, 12, 25},
      {1'709'208'000, 2024, 2, 29}, {951'825'600, 2000, 2, 29}, {kMidsummer + 12 * 3600 - 1, 2026, 7, 1},
      {kMidsummer + 12 * 3600, 2026, 7, 2},
  };
  for (const auto& c : cases) {
    const CivilDate date = civilDateOf(c.instant);
    EXPECT_EQ(date.year, c.year) << c.instant;
    EXPECT_EQ(date.month, c.month) << c.instant;
    EXPECT_EQ(date.day, c.day) << c.instant;
  }
}

TEST(ZoneTableTest, NamesTheTzDatabaseVersion) {
  // At least four digits and one letter, as in "2025b". ASSERT guards the indexing of the first
  // four characters below, and without a fifth the loop over letters would pass having checked
  // nothing.
  ASSERT_GE(kTzVersion.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(kTzVersion[i] >= '0' && kTzVersion[i] <= '9') << kTzVersion;
  // Runs to the end of the text, so a suffix of more than one letter is accepted too.
  for (std::size_t i = 4; i < kTzVersion.size(); ++i) EXPECT_TRUE(kTzVersion[i] >= 'a' && kTzVersion[i] <= 'z') << kTzVersion;
}

}  // namespace
}  // namespace zelvorn
