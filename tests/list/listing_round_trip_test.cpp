// A database listed back to text and converted again must come out the same,
// byte for byte, for every database converted from a list whose offsets are
// whole or half hours; listed as CSV and converted as a CSV list, for every
// database whose records a row can carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "charset/charset.h"

#include "list/city_list_reader.h"
#include "list/list_line_writer.h"
#include "pdb/database_reader.h"
#include "pdb/database_writer.h"
#include "support/characters.h"
#include "support/list_bytes.h"
#include "support/lists.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using testing::Bytes;

Bytes convert(const std::string& list, Charset charset = Charset::kBytes, ListFindings* findings = nullptr) {
  ListFindings ignored;
  return buildDatabase(testing::readList(list, findings ? *findings : ignored, ReadingOptions{.charset = charset}),
                       "Cities");
}

std::string listing(const Bytes& database, std::size_t& lost, Charset charset = Charset::kBytes) {
  const DatabaseContents contents = readDatabase(database);
  EXPECT_EQ(contents.problem, std::nullopt);
  return testing::listingOf(contents, lost, charset);
}

// The database of a CSV listing read back, with the zone reading, which
// gives the minutes of every offset back.
Bytes convertCsv(const std::string& csv, Charset charset = Charset::kBytes) {
  ListFindings ignored;
  return buildDatabase(testing::readList(csv, ignored,
                                         ReadingOptions{.charset = charset,
                                                        .format = ListFormat::kCsv,
                                                        .zones = true,
                                                        .instant = 1'798'200'000}),
                       "Cities");
}

std::string csvListing(const Bytes& database, std::size_t& lost, Charset charset = Charset::kBytes) {
  const DatabaseContents contents = readDatabase(database);
  EXPECT_EQ(contents.problem, std::nullopt);
  return testing::csvListingOf(contents, lost, charset);
}

// A list as people write them, and some as they should not: any bytes in
// the fields, odd spacing, blank lines, CR LF ends, over-long fields, extra
// fields, missing ones, and hours in all the forms that give whole or half
// hours.
std::string randomList(std::mt19937& random) {
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto text = [&](int maxLength) {
    std::string field;
    for (int i = 1 + pick(maxLength); i > 0; --i) {
      char c;
      do {
        c = static_cast<char>(pick(4) == 0 ? pick(256) : ' ' + pick(95));
      } while (c == '\t' || c == '\n' || c == '\0' || c == '\x1a');
      field += c;
    }
    return field;
  };
  const char* const forms[] = {"%d", "+%d", "%d.5", "%d.50", "0%d", "%d.5x", "%d.", "%d.25"};

  std::string list;
  for (int line = pick(600); line > 0; --line) {
    if (pick(10) == 0) list += pick(2) ? "\n" : "\t\t\r\n";
    list += std::string(static_cast<std::size_t>(pick(2)), '\t') + text(pick(8) == 0 ? 45 : 20);
    if (pick(8) != 0) {
      char hours[32];
      const int whole = pick(15);
      std::snprintf(hours, sizeof hours, forms[pick(8)], whole);
      list += std::string(1 + static_cast<std::size_t>(pick(2)), '\t') + (pick(3) == 0 ? "-" : "") + hours;
      if (pick(6) != 0) list += "\t" + text(pick(8) == 0 ? 14 : 7);
      if (pick(10) == 0) list += "\textra\tfields";
    }
    list += pick(4) == 0 ? "\r\n" : "\n";
  }
  return list;
}

TEST(ListingRoundTrip, GivesTheSameDatabaseForManyLists) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 300; ++round) {
    const std::string list = randomList(random);
    const Bytes database = convert(list);
    std::size_t lost = 0;
    const std::string listed = listing(database, lost);
    EXPECT_EQ(lost, 0u) << "round " << round;
    ASSERT_EQ(convert(listed), database) << "round " << round;
  }
}

TEST(ListingRoundTrip, ListsTheExampleAsItIsWritten) {
  const std::string world = testing::readFile(std::string(ZELVORN_SOURCE_DIR) + "/examples/world.txt");
  std::size_t lost = 0;
  EXPECT_EQ(listing(convert(world), lost), world);
}

TEST(CsvListingRoundTrip, GivesTheSameDatabaseForManyLists) {
  std::mt19937 random(20270102);
  for (int round = 0; round < 300; ++round) {
    const Bytes database = convert(randomList(random));
    std::size_t lost = 0;
    const std::string csv = csvListing(database, lost);
    EXPECT_EQ(lost, 0u) << "round " << round;
    ASSERT_EQ(convertCsv(csv), database) << "round " << round << "\n" << csv;
  }
}

// Tables of any bytes and minutes, as no list need have written them: commas,
// quotes, spaces, carriage returns and bytes of no character set in the
// fields, and minutes that are no whole or half hour. Where the rows carry
// every record the database comes back byte for byte; where they do not,
// the rows read back as the tab listing's lines do, which lose the same.
TEST(CsvListingRoundTrip, GivesTheSameDatabaseForRandomTables) {
  std::mt19937 random(20270103);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Bytes a row quotes, and bytes no row or line carries.
  const std::string quoted = ",\" \r";
  const std::string lossy = "\t\n\x1a"s + '\0';
  const auto one = [&](const std::string& bytes) { return bytes[static_cast<std::size_t>(pick(static_cast<int>(bytes.size())))]; };
  const auto text = [&](std::size_t minLength, std::size_t maxLength) {
    std::string field;
    for (int i = static_cast<int>(minLength) + pick(static_cast<int>(maxLength - minLength) + 1); i > 0; --i) {
      const int kind = pick(200);
      field += kind < 25 ? static_cast<char>(0x1B + pick(256 - 0x1B)) : kind < 60 ? one(quoted) : kind == 60 ? one(lossy)
                                                                                     : static_cast<char>(' ' + pick(95));
    }
    return field;
  };
  std::size_t exact = 0;
  for (int round = 0; round < 300; ++round) {
    CityTable table;
    for (int i = 1 + pick(40); i > 0; --i) {
      CityRecord& city = table.slots[table.count++];
      city.offsetMinutes = static_cast<std::int16_t>(pick(4) == 0 ? pick(65536) - 32768 : 30 * (pick(53) - 26));
      const std::string name = text(pick(50) == 0 ? 0 : 1, CityRecord::kCityNameSize - 1);
      const std::string label = text(0, CityRecord::kLabelSize - 1);
      std::copy(name.begin(), name.end(), city.cityName.begin());
      std::copy(label.begin(), label.end(), city.label.begin());
    }
    const Bytes database = buildDatabase(table, "Cities");
    std::size_t lost = 0;
    const std::string csv = csvListing(database, lost);
    // A NUL in a field hides the bytes after it, which the listing warns of.
    const std::vector<StoredCity> cities = readDatabase(database).cities;
    const bool hidden = std::any_of(cities.begin(), cities.end(),
                                    [](const StoredCity& city) { return city.bytesAfterLabel || city.bytesAfterName; });
    if (lost == 0 && !hidden) {
      ++exact;
      ASSERT_EQ(convertCsv(csv), database) << "round " << round << "\n" << csv;
      continue;
    }
    std::size_t lostInLines = 0;
    std::string lines = listing(database, lostInLines);
    EXPECT_EQ(lostInLines, lost) << "round " << round;
    // A first name that starts as a UTF-16 byte order mark would have the
    // lines read as UTF-16; the rows start with their header.
    if (startsLikeUtf16(lines)) continue;
    ListFindings ignored;
    const CityTable fromLines =
        testing::readList(lines, ignored, ReadingOptions{.zones = true, .instant = 1'798'200'000});
    ASSERT_EQ(convertCsv(csv), buildDatabase(fromLines, "Cities")) << "round " << round << "\n" << csv;
  }
  EXPECT_GT(exact, 30u);
}

// The databases of the listing fuzzer's corpus, as other writers lay them
// out: each listed as lines and converted, then that database listed as CSV
// and converted as a CSV list, gives it back.
TEST(CsvListingRoundTrip, GivesBackTheDatabasesOfTheFuzzCorpus) {
  const std::filesystem::path corpus = std::filesystem::path(ZELVORN_SOURCE_DIR) / "tests/fuzz/corpus/database_listing";
  std::size_t databases = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string file = testing::readFile(entry.path().string());
    // The records are views of the bytes.
    const Bytes bytes(file.begin(), file.end());
    const DatabaseContents contents = readDatabase(bytes);
    if (contents.problem) continue;
    std::size_t lost = 0;
    const std::string lines = testing::listingOf(contents, lost);
    if (startsLikeUtf16(lines)) continue;
    ListFindings ignored;
    const Bytes database = buildDatabase(
        testing::readList(lines, ignored, ReadingOptions{.zones = true, .instant = 1'798'200'000}), "Cities");
    std::size_t lostInRows = 0;
    EXPECT_EQ(convertCsv(csvListing(database, lostInRows)), database);
    EXPECT_EQ(lostInRows, 0u);
    ++databases;
  }
  EXPECT_GE(databases, 8u);
}

// Every character the set holds, in UTF-8, but the bytes that part or end
// lines and fields.
std::vector<std::string> fieldCharactersOf(Charset charset) {
  std::vector<std::string> characters = testing::charactersOf(charset);
  std::erase_if(characters, [](const std::string& character) {
    return character.find_first_of("\t\n\r"s + '\0' + '\x1a') != std::string::npos;
  });
  return characters;
}

// A UTF-8 list of the set's characters. With `fitting`, each line is as the
// listing writes it: fields that fit their slots once converted, and hours
// in half hours; otherwise names and labels may run past their slots.
std::string randomListOf(const std::vector<std::string>& characters, Charset charset, bool fitting,
                         std::mt19937& random) {
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto text = [&](std::size_t minLength, std::size_t maxLength, std::size_t slot) {
    std::string field;
    for (std::size_t n = minLength + pick(maxLength - minLength + 1); n > 0; --n)
      field += characters[pick(characters.size())];
    if (fitting) field.resize(encodeField(field, charset, slot - 1).readSize);
    return field;
  };
  std::string list;
  for (std::size_t line = 1 + pick(60); line > 0; --line) {
    const int halfHours = static_cast<int>(pick(53)) - 24;
    const std::string hours = (halfHours < 0 ? "-" : "") + std::to_string(std::abs(halfHours) / 2) +
                              (halfHours % 2 != 0 ? ".5" : "");
    std::string label = text(0, 12, CityRecord::kLabelSize);
    // As the listing writes a label that ends in a carriage return.
    if (!label.empty() && label.back() == '\r') label += '\t';
    list += text(1, 40, CityRecord::kCityNameSize) + "\t" + hours + "\t" + label + "\n";
  }
  return list;
}

TEST(ListingRoundTrip, GivesTheSameTextInEachCharacterSet) {
  std::mt19937 random(20261222);
  for (Charset charset : {Charset::kPalmLatin, Charset::kShiftJis}) {
    SCOPED_TRACE(std::string(charsetName(charset)));
    const std::vector<std::string> characters = fieldCharactersOf(charset);
    for (int round = 0; round < 300; ++round) {
      const bool fitting = round % 2 == 0;
      const std::string list = randomListOf(characters, charset, fitting, random);
      ListFindings findings;
      const Bytes database = convert(list, charset, &findings);
      // The set holds every character: nothing is replaced, and only long
      // fields are cut.
      const auto nothingReplaced = [&](const ListFindings& findings, bool cutsAllowed) {
        for (const ListFinding& finding : findings) {
          if (finding.kind() == ListFinding::Kind::kCharacterReplaced || finding.kind() == ListFinding::Kind::kNotUtf8 ||
              (finding.kind() == ListFinding::Kind::kFieldCut && !cutsAllowed)) {
            return false;
          }
        }
        return true;
      };
      ASSERT_TRUE(nothingReplaced(findings, !fitting)) << "round " << round;
      std::size_t lost = 0;
      const std::string listed = listing(database, lost, charset);
      EXPECT_EQ(lost, 0u) << "round " << round;
      if (fitting) {
        ASSERT_EQ(listed, list) << "round " << round;
      }
      ListFindings again;
      ASSERT_EQ(convert(listed, charset, &again), database) << "round " << round;
      EXPECT_TRUE(nothingReplaced(again, false)) << "round " << round;
    }
  }
}

// Any minutes a record can hold, listed and read back with --zones, as the
// listing's warning promises: quarter hours (5:45, 12:45, 8:45), odd minutes
// and the 16-bit extremes.
TEST(ListingRoundTrip, GivesTheSameMinutesBackWithZones) {
  std::mt19937 random(20261225);
  std::vector<int> minutes = {345, 765, 525, -345, -15, 15, 1, -1, 32767, -32768, 13848, -12724, 0, 330, -210};
  for (int i = 0; i < 2000; ++i) minutes.push_back(static_cast<int>(random() % 65536) - 32768);
  for (std::size_t from = 0; from < minutes.size(); from += CityTable::kCapacity) {
    CityTable table;
    for (std::size_t i = from; i < std::min(minutes.size(), from + CityTable::kCapacity); ++i) {
      CityRecord& city = table.slots[table.count++];
      city.offsetMinutes = static_cast<std::int16_t>(minutes[i]);
      const std::string name = "City " + std::to_string(i);
      std::copy(name.begin(), name.end(), city.cityName.begin());
    }
    const Bytes database = buildDatabase(table, "Cities");
    std::size_t lost = 0;
    const std::string listed = listing(database, lost);
    EXPECT_EQ(lost, 0u);
    ListFindings ignored;
    const CityTable again =
        testing::readList(listed, ignored, ReadingOptions{.zones = true, .instant = 1'798'200'000});
    ASSERT_EQ(buildDatabase(again, "Cities"), database) << listed;
  }
}

}  // namespace
}  // namespace zelvorn
