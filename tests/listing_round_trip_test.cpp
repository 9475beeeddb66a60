// A database listed back to text and converted again must come out the same,
// byte for byte, for every database converted from a list whose offsets are
// whole or half hours.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "input/city_list_reader.h"
#include "input/list_line_writer.h"
#include "pdb/database_reader.h"
#include "pdb/database_writer.h"
#include "test_support.h"

namespace zelvorn {
namespace {

using testing::Bytes;

Bytes convert(const std::string& list) {
  std::FILE* file = std::tmpfile();
  std::fwrite(list.data(), 1, list.size(), file);
  std::rewind(file);
  CityTable table;
  EXPECT_EQ(readCityList(file, table), ReadStatus::kOk);
  std::fclose(file);
  return buildDatabase(table, "Cities");
}

std::string listing(const Bytes& database, std::size_t& lost) {
  const DatabaseContents contents = readDatabase(database);
  EXPECT_EQ(contents.problem, "");
  std::string list;
  for (const StoredCity& city : contents.cities) {
    lost += appendListLine(list, city.offsetMinutes, city.label, city.name).size();
  }
  return list;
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

}  // namespace
}  // namespace zelvorn
