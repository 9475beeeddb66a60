#include "list/city_list_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/lists.h"
#include "support/test_support.h"
#include "system/block_reader.h"
#include "system/file_system.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using testing::expectSameTable;
using testing::readList;

std::string nameOf(const CityRecord& city) { return city.cityName.data(); }
std::string labelOf(const CityRecord& city) { return city.label.data(); }

void expectCity(const CityTable& table, int slot, const std::string& name, int minutes,
                const std::string& label) {
  ASSERT_LT(slot, table.count);
  const CityRecord& city = table.slots[static_cast<std::size_t>(slot)];
  EXPECT_EQ(nameOf(city), name) << "slot " << slot;
  EXPECT_EQ(city.offsetMinutes, minutes) << "slot " << slot;
  EXPECT_EQ(labelOf(city), label) << "slot " << slot;
}

TEST(ReadCityList, ReadsNameHoursAndLabel) {
  const CityTable table = readList("Springfield\t-3.5\tX1\nKathmandu\t5.75\tKTM\nLast\t+1\tNoEOL");
  ASSERT_EQ(table.count, 3);
  expectCity(table, 0, "Springfield", -210, "X1");
  expectCity(table, 1, "Kathmandu", 300, "KTM");
  expectCity(table, 2, "Last", 60, "NoEOL");
  // The label's slot is zero-filled behind the text; those bytes reach the file.
  EXPECT_EQ(table.slots[0].label, (std::array<char, 10>{'X', '1'}));
}

TEST(ReadCityList, ListsWithoutCitiesLeaveTheTableEmpty) {
  for (const std::string& list : std::initializer_list<std::string>{"", "\n", "\n\n\t\n", "\t\t\t", "\r\n\r\n", "\0City\t1\n"s,
                                 std::string("\x1a" "City\t1\n")}) {
    EXPECT_EQ(readList(list).count, 0) << "list of " << list.size() << " bytes";
  }
}

TEST(ReadCityList, SplitsFieldsOnRunsOfTabs) {
  const CityTable table = readList(
      "\n\tAlpha\t1\tA\n"         // a leading tab is skipped
      "\t\t\n"                    // no field: no slot, no gap
      "Beta\t\t2\t\tB\n"          // runs of tabs count as one
      "Name only\n"
      "Gamma\tLBL\n"
      "Delta\t\tLBL\n"            // so LBL is the hours here, not the label
      "Four\t4\tF\tdropped\tmore\n"
      "   \t  \n"                 // spaces are ordinary characters
      "Eps\t1\tE\t\n");
  ASSERT_EQ(table.count, 8);
  expectCity(table, 0, "Alpha", 60, "A");
  expectCity(table, 1, "Beta", 120, "B");
  expectCity(table, 2, "Name only", 0, "");
  expectCity(table, 3, "Gamma", -16128, "");
  expectCity(table, 4, "Delta", -16128, "");
  expectCity(table, 5, "Four", 240, "F");
  expectCity(table, 6, "   ", -10560, "");
  expectCity(table, 7, "Eps", 60, "E");
}

TEST(ReadCityList, NulEndsTheLineForSplitting) {
  const CityTable table = readList("Oslo\t1\0\tLBL\nRome\0\t1\tR\nParis\t1\tP\0Q\n"s);
  ASSERT_EQ(table.count, 3);
  expectCity(table, 0, "Oslo", 60, "");
  expectCity(table, 1, "Rome", 0, "");
  expectCity(table, 2, "Paris", 60, "P");
}

TEST(ReadCityList, CarriageReturnBeforeLineFeedIsDropped) {
  const std::string lf = "Oslo\t1\tOSL\n\nCairo\t2\n\t\nRome\t1\tROM\nLima\t-5";
  std::string crlf;
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expectSameTable(readList(crlf), readList(lf));

  // Anywhere else a carriage return is an ordinary character.
  const CityTable table = readList("A\rB\t3\r\r\nC\t3\r");
  ASSERT_EQ(table.count, 2);
  expectCity(table, 0, "A\rB", -300, "");
  expectCity(table, 1, "C", -300, "");
}

TEST(ReadCityList, ByteOneAEndsTheList) {
  const std::string list = "Oslo\t1\tOSL\nCairo\t2\n";
  expectSameTable(readList(list + "\x1a"), readList(list));
  expectSameTable(readList(list + "\x1a" "Rome\t1\tROM\n"), readList(list));
  // The text before it on its line is a last line of its own.
  const CityTable table = readList("Oslo\t1\x1a" "5\tX\nRome\t1\n");
  ASSERT_EQ(table.count, 1);
  expectCity(table, 0, "Oslo", 60, "");
  // A carriage return right before it is no line end.
  expectCity(readList("Oslo\t1\r\x1a\n"), 0, "Oslo", -1500, "");
}

TEST(ReadCityList, LongLinesAreReadInPiecesOf1023) {
  // 1,023 characters, then the rest of the line as a line of its own.
  const std::string first = "First\t1\tF" + std::string(1023 - 9, ' ');
  CityTable table = readList(first + "Second\t2\tS\n");
  ASSERT_EQ(table.count, 2);
  expectCity(table, 0, "First", 60, std::string("F") + std::string(8, ' '));
  expectCity(table, 1, "Second", 120, "S");

  // Exactly 1,023 characters and a line feed: the lone line feed is a blank line.
  table = readList(first + "\nNext\t3\n");
  ASSERT_EQ(table.count, 2);
  expectCity(table, 1, "Next", 180, "");

  // A carriage return and line feed count as one character.
  table = readList(first.substr(0, 1022) + "\r\nNext\t3\n");
  ASSERT_EQ(table.count, 2);
  expectCity(table, 1, "Next", 180, "");

  // The bytes behind a NUL still count towards the 1,023.
  table = readList("Null" + std::string(1, '\0') + std::string(1018, 'x') + "Tail\t4\n");
  ASSERT_EQ(table.count, 2);
  expectCity(table, 0, "Null", 0, "");
  expectCity(table, 1, "Tail", 240, "");
}

// Where a list longer than one block is split into blocks: after the first
// and after the second, longer one.
const std::size_t kBlockEnds[] = {BlockReader::kLeadBlockSize,
                                  BlockReader::kLeadBlockSize + BlockReader::kLongBlockSize};

TEST(ReadCityList, LineEndsAreKeptWhereTheReaderRefills) {
  // The list is read in large blocks; a carriage return and its line feed,
  // or a carriage return and the next line, may fall into different ones.
  // Blank lines behind the cities make every list reach past the block end.
  const std::string after(BlockReader::kBlockSize, '\n');
  for (const std::size_t end : kBlockEnds) {
    for (std::size_t padding = end - 6; padding <= end + 4; ++padding) {
      SCOPED_TRACE("padding " + std::to_string(padding));
      const std::string blank(padding, '\n');
      CityTable table = readList(blank + "\r\nOslo\t1\r\n\r\nRome\t2\r\n" + after);
      ASSERT_EQ(table.count, 2);
      expectCity(table, 0, "Oslo", 60, "");
      expectCity(table, 1, "Rome", 120, "");

      table = readList(blank + "X\r" + "Y\t1\n" + after);
      ASSERT_EQ(table.count, 1);
      expectCity(table, 0, "X\rY", 60, "");

      table = readList(blank + "Oslo\t1\r");
      ASSERT_EQ(table.count, 1);
      expectCity(table, 0, "Oslo", -1500, "");
    }
  }
}

TEST(ReadCityList, FindsCarriageReturnsNulsAnd0x1AInEveryBlock) {
  // Where these bytes lie is looked up once and remembered: the first block
  // has none, so what is remembered of it must not hold in the next one,
  // which has all three, each some lines after the last.
  std::string list = "Oslo\t1\tO\nBern\t3\tB\n";
  list += std::string(BlockReader::kBlockSize - list.size(), '\n');
  list += "Rome\t2\tR\nPa\0ris\t3\tP\nRiga\t1\nLi\rma\t4\tL\nNuuk\t-2\nEnd\t5\x1a" "After\t6\n"s;

  const CityTable table = readList(list);
  ASSERT_EQ(table.count, 8);
  expectCity(table, 0, "Oslo", 60, "O");
  expectCity(table, 1, "Bern", 180, "B");
  expectCity(table, 2, "Rome", 120, "R");
  expectCity(table, 3, "Pa", 0, "");
  expectCity(table, 4, "Riga", 60, "");
  expectCity(table, 5, "Li\rma", 240, "L");
  expectCity(table, 6, "Nuuk", -120, "");
  // The 0x1A ends the list, the text before it still a line.
  expectCity(table, 7, "End", 300, "");
}

TEST(ReadCityList, KeepsTheFirst512Cities) {
  std::string list;
  for (int i = 0; i < 600; ++i) list += "City " + std::to_string(i) + "\t1\tL" + std::to_string(i) + "\n\n";
  const CityTable table = readList(list);
  ASSERT_EQ(table.count, 512);
  expectCity(table, 0, "City 0", 60, "L0");
  expectCity(table, 511, "City 511", 60, "L511");
}

TEST(ReadCityList, CutsFieldsLongerThanTheirSlots) {
  const std::string name40(40, 'N');
  const CityTable table = readList(name40 + "\t1\tLABEL67890AB\n" + name40.substr(0, 31) + "\t1\t" +
                                   "LABEL6789\nNext\t2\tX\n");
  ASSERT_EQ(table.count, 3);
  expectCity(table, 0, name40.substr(0, 31), 60, "LABEL6789");
  expectCity(table, 1, name40.substr(0, 31), 60, "LABEL6789");
  expectCity(table, 2, "Next", 120, "X");
  EXPECT_EQ(table.slots[0].cityName[31], '\0');
  EXPECT_EQ(table.slots[0].label[9], '\0');
}

// Reads `list` as the page does, asking where each city came from; the
// table must be the one the program reads.
CitySources readSources(const std::string& list) {
  ListFindings findings;
  CitySources sources;
  const CityTable table = readList(list, findings, ReadingOptions{.sources = &sources});
  expectSameTable(table, readList(list));
  EXPECT_EQ(sources.size(), static_cast<std::size_t>(table.count));
  return sources;
}

TEST(ReadCityList, GivesEachCitysLineAndHoursAsWritten) {
  struct Case {
    std::string list;
    std::vector<std::pair<std::size_t, std::string>> sources;
  };
  const std::string first = "First\t1\tF" + std::string(1023 - 9, ' ');
  const Case cases[] = {
      {"Oslo\t1\tNO\nRome\t+5:30\n", {{1, "1"}, {2, "+5:30"}}},
      // Blank lines, lines of separators and a NUL's line are numbered too.
      {"\n\nOslo\t1\r\n\t\t\n\r\nNo hours\n\0Gone\t5\nRome\t 5 \tIT\n"s, {{3, "1"}, {6, ""}, {8, " 5 "}}},
      // A doubled tab makes the label the hours.
      {"London\t\tGMT\n", {{1, "GMT"}}},
      // A carriage return alone ends no line.
      {"Oslo\t1\rRome\t2\r", {{1, "1\rRome"}}},
      // Every piece of a long line has its line's number.
      {"Start\t0\n" + first + "Second\t2\tS\nNext\t3\n", {{1, "0"}, {2, "1"}, {2, "2"}, {3, "3"}}},
      // Text behind a byte 0x1A is not read.
      {"Oslo\t1\x1a" "5\tX\nRome\t1\n", {{1, "1"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.list.substr(0, 40));
    const CitySources sources = readSources(test.list);
    ASSERT_EQ(sources.size(), test.sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
      EXPECT_EQ(sources[i].line, test.sources[i].first) << "city " << i;
      EXPECT_EQ(sources[i].hours, test.sources[i].second) << "city " << i;
    }
  }

  // Only the cities stored: the 513th line and the ones after it give none.
  std::string list;
  for (int i = 0; i < 600; ++i) list += "City\t" + std::to_string(i % 12) + "\n";
  const CitySources sources = readSources(list);
  ASSERT_EQ(sources.size(), 512u);
  EXPECT_EQ(sources[511].line, 512u);
  EXPECT_EQ(sources[511].hours, "7");
}

TEST(ReadCityList, ReportsAFailingRead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not open a folder as a file, so no read of one can fail";
#endif
  // A directory opens for reading, but reading it fails.
  const testing::TempDir dir;
  const File file(std::fopen(dir.path().string().c_str(), "r"));
  ASSERT_NE(file, nullptr);
  CityTable table;
  ListFindings findings;
  EXPECT_EQ(readCityList(file.get(), table, findings, ReadingOptions{}), (Error{.kind = Error::Kind::kRead, .number = EISDIR}));
  EXPECT_EQ(table.count, 0);
}

// With a character set the fields are found in the list's bytes as
// always, and then converted; only a byte order mark at the very start of
// the list is dropped.
TEST(CityListReader, ConvertsFieldsIntoTheCharacterSet) {
  const auto read = [](const std::string& list, Charset charset) {
    return readList(list, ReadingOptions{.charset = charset});
  };
  const std::string bom = "\xEF\xBB\xBF";

  CityTable table =
      read(bom + "Zürich\t1\tZRH\r\n" + bom + "Genève\t1\n\t\tŁódź\t\t1\t\tKöln\tx\n", Charset::kPalmLatin);
  ASSERT_EQ(table.count, 3);
  expectCity(table, 0, "Z\xFCrich", 60, "ZRH");
  // A mark inside the list is a character the set lacks.
  expectCity(table, 1, "?Gen\xE8ve", 60, "");
  expectCity(table, 2, "L\xF3" "dz", 60, "K\xF6ln");

  // A list that is only the mark holds no city.
  EXPECT_EQ(read(bom, Charset::kShiftJis).count, 0);
  EXPECT_EQ(read(bom + "\n\n", Charset::kPalmLatin).count, 0);

  // Sixteen kanji: the name keeps fifteen, 30 bytes, never half of the
  // sixteenth; a label keeps four, 8 bytes.
  table = read("一二三四五六七八九十百千万円年日\t9\t一二三四五\n", Charset::kShiftJis);
  ASSERT_EQ(table.count, 1);
  EXPECT_EQ(nameOf(table.slots[0]).size(), 30u);
  EXPECT_EQ(labelOf(table.slots[0]).size(), 8u);
  EXPECT_EQ(nameOf(table.slots[0]).substr(0, 4), "\x88\xEA\x93\xF1");

  // Without a set, or with kBytes, the bytes go in as they are, mark and all.
  for (const CityTable& bytes : {readList(bom + "Zürich\t1\n"), read(bom + "Zürich\t1\n", Charset::kBytes)}) {
    ASSERT_EQ(bytes.count, 1);
    expectCity(bytes, 0, bom + "Zürich", 60, "");
  }
}

}  // namespace
}  // namespace zelvorn
