// The hours field as --zones reads it: every form with its minutes, the
// labels a zone gives, the findings and the note on a change ahead, and the
// instants --date names.

#include "list/zone_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "list/city_list_reader.h"
#include "list/offset_parser.h"
#include "support/lists.h"

namespace zelvorn {
namespace {

using testing::readList;
using Kind = ListFinding::Kind;

// 2026-12-25 12:00 UTC and 2026-07-01 12:00 UTC.
constexpr std::int64_t kChristmas = 1'798'200'000;
constexpr std::int64_t kMidsummer = 1'782'907'200;

ReadingOptions zonesAt(std::int64_t instant, ListFormat format = ListFormat::kTab) {
  return ReadingOptions{.format = format, .zones = true, .instant = instant};
}

std::string labelOf(const CityRecord& city) { return std::string(city.label.data()); }

// Every form of the hours field that the zone reading takes, with the
// minutes it stores at Christmas 2026 and the label of a city without one.
TEST(ZoneReading, ReadsEveryFormOfTheField) {
  const struct {
    const char* hours;
    int minutes;
    const char* label;
  } cases[] = {
      // Zones and links, in any case.
      {"Europe/Zurich", 60, "CET"},
      {"europe/zurich", 60, "CET"},
      {"EUROPE/ZURICH", 60, "CET"},
      {"America/New_York", -300, "EST"},
      {"america/new_york", -300, "EST"},
      {"US/Eastern", -300, "EST"},
      {"Asia/Kathmandu", 345, "+0545"},
      {"Asia/Calcutta", 330, "IST"},
      {"Etc/GMT+5", -300, "-05"},
      {"UTC", 0, "UTC"},
      {"utc", 0, "UTC"},
      {"GMT", 0, "GMT"},
      {"Z", 0, "UTC"},
      // Names of the tz database for UTC, not offsets after "GMT".
      {"GMT+0", 0, "GMT"},
      {"GMT-0", 0, "GMT"},
      {"GMT0", 0, "GMT"},
      {"gmt0", 0, "GMT"},
      // Fixed zones named like abbreviations, of one offset all year.
      {"EST", -300, "EST"},
      {"MST", -420, "MST"},
      {"HST", -600, "HST"},
      // Hours and minutes, with or without a sign or a prefix.
      {"+5:45", 345, ""},
      {"5:45", 345, ""},
      {"8:45", 525, ""},
      {"+12:45", 765, ""},
      {"-03:30", -210, ""},
      {"-0:15", -15, ""},
      {"+0545", 345, ""},
      {"-0930", -570, ""},
      {"+1000", 600, ""},
      {"UTC+5:45", 345, ""},
      {"utc+5:45", 345, ""},
      {"UTC-03:30", -210, ""},
      {"GMT-3", -180, ""},
      {"GMT+00", 0, ""},
      {"UTC+0", 0, ""},
      {"UTC+5.5", 330, ""},
      {"+546:08", 32768 - 65536, ""},
      {"-546:08", -32768, ""},
      // Plain hours, their fraction counted to the nearest minute.
      {"5", 300, ""},
      {"-3.5", -210, ""},
      {"5.75", 345, ""},
      {"12.75", 765, ""},
      {"8.75", 525, ""},
      {".75", 45, ""},
      {"-.25", -15, ""},
      {"5.1", 306, ""},
      {"5.333", 320, ""},
      {"5.999", 360, ""},
      {"5.", 300, ""},
      {"+0", 0, ""},
      // Numbers wrap at 16 bits as the plain reading's do.
      {"1000", -5536, ""},
      {"99999", -29372, ""},
  };
  for (const auto& c : cases) {
    ListFindings findings;
    const CityTable table = readList(std::string("City\t") + c.hours + "\n", findings, zonesAt(kChristmas));
    ASSERT_EQ(table.count, 1) << c.hours;
    EXPECT_EQ(table.slots[0].offsetMinutes, c.minutes) << c.hours;
    EXPECT_EQ(labelOf(table.slots[0]), c.label) << c.hours;
  }
}

// Fields the zone reading cannot read keep the plain reading's minutes.
TEST(ZoneReading, KeepsThePlainReadingOfWhatItCannotRead) {
  for (const char* hours : {"Europe/Zurch", "IST", "CST", "Foo/Bar", "five", "+5:4", "+5:60", "5:45:00", "+545",
                            "+05450", "0545x", "UTC +1", " 5", "5 ", "5,5", "+", "-", ".", "UTC+", "++5", "+5:45\r",
                            "Offset", "Europe/Zurich ", "5..5", "5.5.5"}) {
    const CityTable table = readList(std::string("City\t") + hours + "\tL\n", zonesAt(kChristmas));
    ASSERT_EQ(table.count, 1) << hours;
    EXPECT_EQ(table.slots[0].offsetMinutes, parseOffset(hours)) << hours;
    EXPECT_EQ(labelOf(table.slots[0]), "L") << hours;
  }
}

TEST(ZoneReading, GivesTheAbbreviationOnlyWhereTheListHasNoLabel) {
  const struct {
    std::string line;
    std::int64_t instant;
    const char* label;
  } cases[] = {
      {"Zurich\tEurope/Zurich\n", kChristmas, "CET"},
      {"Zurich\tEurope/Zurich\n", kMidsummer, "CEST"},
      {"New York\tAmerica/New_York\n", kMidsummer, "EDT"},
      {"Zurich\tEurope/Zurich\tZH\n", kMidsummer, "ZH"},
      {"Zurich\tEurope/Zurich\tX\n", kMidsummer, "X"},
      {"Zurich\tEurope/Zurich\tLONGLABELS\n", kMidsummer, "LONGLABEL"},
      {"Zurich\t+1\n", kMidsummer, ""},
      {"Zurich\n", kMidsummer, ""},
  };
  for (const auto& c : cases) {
    const CityTable table = readList(c.line, zonesAt(c.instant));
    ASSERT_EQ(table.count, 1) << c.line;
    EXPECT_EQ(labelOf(table.slots[0]), c.label) << c.line;
  }
  // A comma-separated list likewise.
  const CityTable table = readList("Zurich,Europe/Zurich,\nOslo,Europe/Zurich,OSL\n", zonesAt(kMidsummer, ListFormat::kCsv));
  ASSERT_EQ(table.count, 2);
  EXPECT_EQ(labelOf(table.slots[0]), "CEST");
  EXPECT_EQ(labelOf(table.slots[1]), "OSL");
  EXPECT_EQ(table.slots[0].offsetMinutes, 120);
}

// A zone named again is taken from the zones read lately: more fields than
// that memory holds, each named twice in turn and in several cases, must
// each still give its own zone's offset and abbreviation.
TEST(ZoneReading, EveryFieldGivesItsOwnZoneWhateverWasReadBefore) {
  const std::vector<std::string> zones = {
      "Europe/Zurich", "America/New_York", "Australia/Sydney", "Asia/Kolkata",  "America/St_Johns",
      "Asia/Kathmandu", "Pacific/Chatham", "Australia/Eucla", "Asia/Tokyo",     "America/Sao_Paulo",
      "Europe/London", "Etc/GMT+5",        "Africa/Cairo",    "US/Pacific",     "Asia/Tehran",
      "UTC",           "Europe/Berlin",    "Pacific/Auckland", "America/Santiago", "Asia/Calcutta"};
  std::vector<std::string> fields;
  for (const std::string& zone : zones) {
    // Eight spellings of each: in its case, in lower and upper case, and
    // with one more letter changed in each of five places.
    std::string lower = zone;
    std::string upper = zone;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fields.insert(fields.end(), {zone, lower, upper});
    for (std::size_t at = 0; at < 5; ++at) {
      std::string mixed = lower;
      mixed[at * mixed.size() / 5] = upper[at * mixed.size() / 5];
      fields.push_back(mixed);
    }
  }
  std::string list;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& field : fields) list += "City\t" + field + "\n";
  }
  ListFindings findings;
  const CityTable table = readList(list, findings, zonesAt(kMidsummer));
  ASSERT_EQ(table.count, static_cast<int>(2 * fields.size()));
  for (std::size_t i = 0; i < 2 * fields.size(); ++i) {
    const std::string& field = fields[i % fields.size()];
    const std::optional<ZoneIndex> zone = findZone(field);
    ASSERT_TRUE(zone) << field;
    const ZoneState state = zoneStateAt(*zone, kMidsummer);
    EXPECT_EQ(table.slots[i].offsetMinutes * 60, state.offsetSeconds) << i << ": " << field;
    EXPECT_EQ(labelOf(table.slots[i]), state.abbreviation.substr(0, 9)) << i << ": " << field;
  }
}

TEST(ZoneReading, WithoutZonesTheListReadsAsEver) {
  const std::string list = "Zurich\tEurope/Zurich\nK\t+5:45\nF\t5.75\tNPT\nU\tUTC\n";
  ListFindings plain;
  const CityTable expected = readList(list, plain);
  const CityTable table = readList(list, ReadingOptions{.instant = kChristmas});
  testing::expectSameTable(table, expected);
  EXPECT_EQ(table.slots[0].offsetMinutes, 13848);
  EXPECT_EQ(labelOf(table.slots[0]), "");
}

TEST(ZoneReading, SuggestsTheNearestNamesOfAnUnknownZone) {
  ListFindings findings;
  const CityTable table = readList("Zurich\tEurope/Zurch\n", findings, zonesAt(kChristmas));
  EXPECT_EQ(table.slots[0].offsetMinutes, parseOffset("Europe/Zurch"));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].kind(), Kind::kUnknownZone);
  const auto& unknown = findings[0].as<ListFinding::UnknownZone>();
  ASSERT_FALSE(unknown.zones.empty());
  EXPECT_EQ(unknown.zones.front(), "Europe/Zurich");
}

TEST(ZoneReading, NotesNoChangeWhereNoZoneChangesWithinAYear) {
  for (const std::string list : {"Kathmandu\tAsia/Kathmandu\nQuito\t-5\nUTC\tUTC\n", "Oslo\t1\n", "Kolkata\t+5:30\n",
                                 "Zurich\tEurope/Zurch\n", ""}) {
    ListFindings findings;
    readList(list, findings, zonesAt(kChristmas));
    for (const ListFinding& finding : findings) EXPECT_NE(finding.kind(), Kind::kZoneChange) << list;
  }
}

// EST, MST and HST keep their reading, of one offset all year, and are
// found as such; the zones of regions, and other offsets, are not.
TEST(ZoneReading, FindsTheFixedZonesNamedLikeAbbreviations) {
  const struct {
    const char* hours;
    bool fixed;
  } cases[] = {
      {"EST", true},  {"est", true},   {"MST", true},      {"HST", true},       {"Hst", true},
      {"CET", false}, {"EST5EDT", false}, {"America/New_York", false}, {"UTC", false}, {"GMT0", false},
      {"-5", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesFixedZone(c.hours), c.fixed) << c.hours;
    ListFindings findings;
    const CityTable table =
        readList(std::string("New York\t") + c.hours + "\n", findings, zonesAt(kMidsummer));
    ASSERT_EQ(table.count, 1) << c.hours;
    const bool found = std::any_of(findings.begin(), findings.end(),
                                   [](const ListFinding& finding) { return finding.kind() == Kind::kFixedZone; });
    EXPECT_EQ(found, c.fixed) << c.hours;
  }
  const ListFindings findings = testing::findingsAbout("New York\tEST\nDenver\tMST\n", zonesAt(kMidsummer));
  EXPECT_EQ(testing::foundIn(findings),
            (std::vector<testing::Found>{{1, Kind::kFixedZone}, {2, Kind::kFixedZone}}));
  EXPECT_EQ(findings[0].as<ListFinding::FixedZone>().read, "EST");
  EXPECT_EQ(findings[0].as<ListFinding::FixedZone>().minutes, -300);
  EXPECT_EQ(findings[1].as<ListFinding::FixedZone>().read, "MST");
  EXPECT_EQ(findings[1].as<ListFinding::FixedZone>().minutes, -420);
}

TEST(ZoneReading, ANoteFollowsTheWarnings) {
  ListFindings findings;
  readList("New York\tAmerica/New_York\nDelhi\tIST\n", findings, zonesAt(kChristmas));
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].kind(), Kind::kZoneAbbreviation);
  EXPECT_EQ(findings[1].kind(), Kind::kZoneChange);
}

// A header row names no zone in its hours cell; a first row that does is a
// city.
TEST(ZoneReading, ACommaSeparatedHeaderHoldsNoZone) {
  const struct {
    std::string list;
    int cities;
  } cases[] = {
      {"City,Offset,Label\nZurich,Europe/Zurich,\n", 1},
      {"London,UTC,GMT\nZurich,Europe/Zurich,\n", 2},
      {"Zurich,Europe/Zurich,\nOslo,1,OSL\n", 2},
      {"Zurich,Europe/Zurch,\nOslo,1,OSL\n", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readList(c.list, zonesAt(kChristmas, ListFormat::kCsv)).count, c.cities) << c.list;
    // Without zones, each of them starts with a header.
    EXPECT_EQ(readList(c.list, ReadingOptions{.format = ListFormat::kCsv}).count, 1) << c.list;
  }
}

}  // namespace
}  // namespace zelvorn
