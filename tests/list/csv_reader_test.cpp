#include "list/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/city_list_reader.h"
#include "support/lists.h"
#include "support/test_support.h"
#include "system/block_reader.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using testing::readList;

// A slot as plain strings, so that a comparison covers the text up to its NUL and not the bytes
// behind it.
struct StoredCity {
  std::string name;
  int minutes;
  std::string label;
};

// Reads the slots below table.count and no further. Name and label are built from data(), so each
// must hold a NUL within its slot.
std::vector<StoredCity> citiesOf(const CityTable& table) {
  std::vector<StoredCity> cities;
  for (int slot = 0; slot < table.count; ++slot) {
    const CityRecord& city = table.slots[static_cast<std::size_t>(slot)];
    cities.push_back({city.cityName.data(), city.offsetMinutes, city.label.data()});
  }
  return cities;
}

// std::vector finds this operator by argument-dependent lookup when it compares its elements, so
// it has to stay in the namespace of StoredCity.
bool operator==(const StoredCity& a, const StoredCity& b) {
  return a.name == b.name && a.minutes == b.minutes && a.label == b.label;
}

// gtest looks this function up by its name and the namespace of its argument. Without it, a failed
// comparison would print the bytes of the struct instead of the city.
void PrintTo(const StoredCity& city, std::ostream* out) {
  *out << "{\"" << city.name << "\", " << city.minutes << ", \"" << city.label << "\"}";
}

const ReadingOptions kCsv{.format = ListFormat::kCsv};

struct CsvCase {
  std::string list;
  std::vector<StoredCity> cities;
};

// Separators go by rank, not by position: in "London,0,GMT;UK" the semicolon beats the commas
// before it, so the first row is the cells "London,0,GMT" and "UK". That reads like a header and
// is skipped, which leaves Paris alone. Separators inside quotes do not count, and blank lines
// before the first row do not end the search.
TEST(ReadCsvList, StoresTheCitiesOfEachRow) {
  // The odd minutes can be worked out: a character counts as its code minus 48, the values add up
  // in base ten, and the minutes wrap at 16 bits. "+5:30" gives 5, 10, 3 and 0, thus 6030 hours or
  // 361800 minutes, and less 6 * 65536 that is -31416. Literals with a NUL inside need the s
  // suffix, since a plain one would end at it. The byte order mark is split from "City" because
  // the C would be taken for one more hex digit.
  const CsvCase cases[] = {
      {"London,0,GMT\nMumbai,5.5,IST\n", {{"London", 0, "GMT"}, {"Mumbai", 330, "IST"}}},
      // The separator: the first of tab, semicolon and comma on the first line.
      {"London;0;GMT\nWashington, D.C.;-5;EST\n", {{"London", 0, "GMT"}, {"Washington, D.C.", -300, "EST"}}},
      {"London\t0\tGMT\nWashington, D.C.\t-5\tEST; US\n",
       {{"London", 0, "GMT"}, {"Washington, D.C.", -300, "EST; US"}}},
      {"London,0,\"GMT;UK\"\n", {{"London", 0, "GMT;UK"}}},
      {"London,0,GMT;UK\nParis;1;CET\n", {{"Paris", 60, "CET"}}},
      {"\n  \r\nLondon;0;GMT\n", {{"London", 0, "GMT"}}},
      {"\"a;b\",1,L\nc;d,2,M\n", {{"a;b", 60, "L"}, {"c;d", 120, "M"}}},
      // Quotes, doubled quotes, quoted separators and line breaks.
      {"\"London\",\"0\",\"GMT\"\n", {{"London", 0, "GMT"}}},
      {"\"Washington, D.C.\",-5,EST\n", {{"Washington, D.C.", -300, "EST"}}},
      {"\"The \"\"Big\"\" Apple\",-5,\"\"\"E\"\"\"\n", {{"The \"Big\" Apple", -300, "\"E\""}}},
      {"\"New\nYork\",-5,EST\nBoston,-5,EST\n", {{"New York", -300, "EST"}, {"Boston", -300, "EST"}}},
      {"\"New\r\nYork\",-5,\"E\r\nST\"\r\n", {{"New York", -300, "E ST"}}},
      {"ab\"c,1,x\"y\n", {{"ab\"c", 60, "x\"y"}}},
      {"\"ab\"cd,1,L\n", {{"abcd", 60, "L"}}},
      // Empty cells are empty, and further cells are ignored.
      {"London,,GMT\n", {{"London", 0, "GMT"}}},
      {"London\t\tGMT\n", {{"London", 0, "GMT"}}},
      {"London\n", {{"London", 0, ""}}},
      {"London,1\n", {{"London", 60, ""}}},
      {"London,1,GMT,extra,more\n", {{"London", 60, "GMT"}}},
      {"London,1,,GMT\n", {{"London", 60, ""}}},
      // Spaces around cells are dropped, those inside quotes kept.
      {"  London  ,  1  ,  GMT  \n", {{"London", 60, "GMT"}}},
      {" \" London \" , 1 ,\" GMT\" \n", {{" London ", 60, " GMT"}}},
      {"New York,-5,E T\n", {{"New York", -300, "E T"}}},
      // A decimal comma in the hours is a decimal point.
      {"Mumbai;5,5;IST\n", {{"Mumbai", 330, "IST"}}},
      {"Mumbai\t5,5\tIST\n", {{"Mumbai", 330, "IST"}}},
      {"Mumbai,\"5,5\",IST\n", {{"Mumbai", 330, "IST"}}},
      {"St. John's;-3,5;NST\n", {{"St. John's", -210, "NST"}}},
      {"Mumbai,5,5,IST\n", {{"Mumbai", 300, "5"}}},
      // A header, blank rows and rows of empty cells.
      {"City,Offset,Label\nLondon,0,GMT\n", {{"London", 0, "GMT"}}},
      {"\n,,\n\"\",\"\"\nCity,UTC offset\nLondon,0,GMT\n", {{"London", 0, "GMT"}}},
      {"London,0,GMT\nCity,Offset,Label\n", {{"London", 0, "GMT"}, {"City", -23624, "Label"}}},
      {"Nowhere,+5:30,X\n", {{"Nowhere", -31416, "X"}}},
      {"London,0,GMT\n\n,,,\n  ,  \nParis,1,CET\n", {{"London", 0, "GMT"}, {"Paris", 60, "CET"}}},
      {",1,GMT\nParis,1,CET\n", {{"Paris", 60, "CET"}}},
      // Line ends, the byte order mark and a byte 0x1A.
      {"London,0,GMT\r\nParis,1,CET\r\n", {{"London", 0, "GMT"}, {"Paris", 60, "CET"}}},
      {"\xEF\xBB\xBF" "City,Hours,Label\r\nLondon,0,GMT\r\n", {{"London", 0, "GMT"}}},
      {"\xEF\xBB\xBF" "London,0,GMT", {{"London", 0, "GMT"}}},
      {"London,0,GMT\nParis,1,CET\x1a" "Rome,1,CET\n", {{"London", 0, "GMT"}, {"Paris", 60, "CET"}}},
      {"Mac\rStyle,1,L\n", {{"Mac\rStyle", 60, "L"}}},
      {"London,0,GMT\nA\tB,1,\"C\tD\"\n", {{"London", 0, "GMT"}, {"A B", 60, "C D"}}},
      {"Oslo\0x,1,N\0y\n"s, {{"Oslo", 60, "N"}}},
      // The same slots and hours as a tab-separated line.
      {"A name longer than thirty-one bytes,14,LONGLABELS\n",
       {{"A name longer than thirty-one b", 840, "LONGLABEL"}}},
      {"Kathmandu,5.75,NPT\nX,UTC+2,Y\n", {{"Kathmandu", 300, "NPT"}, {"X", 26192, "Y"}}},
      {"", {}},
      {"\n\n", {}},
  };
  for (const CsvCase& test : cases) {
    EXPECT_EQ(citiesOf(readList(test.list, kCsv)), test.cities) << test.list;
  }
}

TEST(ReadCsvList, StopsAtTheTableFull) {
  std::string list = "City,Hours,Label\n";
  for (int city = 0; city < CityTable::kCapacity + 5; ++city) list += "C" + std::to_string(city) + ",1,L\n";
  ListFindings findings;
  const CityTable table = readList(list, findings, kCsv);
  ASSERT_EQ(table.count, CityTable::kCapacity);
  EXPECT_EQ(std::string(table.slots[CityTable::kCapacity - 1].cityName.data()), "C511");
  EXPECT_EQ(testing::foundIn(findings),
            (std::vector<testing::Found>{{1, ListFinding::Kind::kCsvHeader}, {514, ListFinding::Kind::kTableFull}}));
}

TEST(ReadCsvList, ConvertsTheCellsIntoTheCharacterSet) {
  const CityTable table =
      readList("\xEF\xBB\xBF" "Z\xC3\xBCrich,1,\"M\xC3\x9CNCHEN\"\n", ReadingOptions{.charset = Charset::kPalmLatin, .format = ListFormat::kCsv});
  EXPECT_EQ(citiesOf(table), (std::vector<StoredCity>{{"Z\xFCrich", 60, "M\xDCNCHEN"}}));
}

TEST(ReadCsvList, GivesTheLineAndHoursAsWritten) {
  CitySources sources;
  readList("City;Hours\n\"New\nYork\";-5\n\nMumbai;5,5;IST\n", ReadingOptions{.sources = &sources, .format = ListFormat::kCsv});
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].line, 2u);
  EXPECT_EQ(sources[0].hours, "-5");
  EXPECT_EQ(sources[1].line, 5u);
  EXPECT_EQ(sources[1].hours, "5,5");
}

// Rows of every shape across the ends of the blocks the list is read in,
// each read as its line of the tab-separated list is.
TEST(ReadCsvList, ReadsRowsAcrossBlocksAsTheTabSeparatedLines) {
  std::string csv;
  std::string tabs;
  for (int row = 0; row < CityTable::kCapacity; ++row) {
    const std::string name = "City " + std::to_string(row) + std::string(static_cast<std::size_t>(row % 20), 'n');
    const std::string hours = std::to_string(row % 25 - 11) + (row % 2 == 0 ? ".5" : "");
    const std::string label = "L" + std::to_string(row);
    // A fourth cell, which is ignored, makes the list longer than a block.
    const std::string more = "," + std::string(static_cast<std::size_t>(row % 97), 'p');
    switch (row % 5) {
      case 0:
        csv += name + "," + hours + "," + label + more + "\n";
        break;
      case 1:
        csv += "  " + name + " , " + hours + " ,\"" + label + "\"" + more + "\r\n";
        break;
      case 2:
        csv += "\"" + name + "\"," + hours + "," + label + more + ",cells\n\n";
        break;
      case 3:
        csv += name + "," + hours + "," + label + more + "\r\n,,\n";
        break;
      default:
        csv += name + ",\"" + hours + "\"," + label + more + "\n";
        break;
    }
    tabs += name + "\t" + hours + "\t" + label + "\n";
  }
  ASSERT_GT(csv.size(), BlockReader::kLeadBlockSize);
  ListFindings findings;
  testing::expectSameTable(readList(csv, findings, kCsv), readList(tabs));
  EXPECT_EQ(testing::foundIn(findings), std::vector<testing::Found>{});
}

TEST(ReadCsvList, TabSeparatedListsAreReadAsEver) {
  // Without the option, commas and quotes are ordinary characters.
  EXPECT_EQ(citiesOf(readList("\"London\",0,GMT\nMumbai\t5.5\tIST\n")),
            (std::vector<StoredCity>{{"\"London\",0,GMT", 0, ""}, {"Mumbai", 330, "IST"}}));
}

TEST(CsvScanner, HoldsNoMoreOfACellThanASlotCouldNeed) {
  const std::string list = "\"" + std::string(5000, 'x') + "\n,1,L\n";
  ListFindings findings;
  const CityTable table = readList(list, findings, kCsv);
  ASSERT_EQ(table.count, 1);
  EXPECT_EQ(std::string(table.slots[0].cityName.data()), std::string(31, 'x'));
  ASSERT_EQ(findings.size(), 3u);
  // The quote is never closed: the cell runs to the end of the list.
  EXPECT_EQ(findings[0].kind(), ListFinding::Kind::kLongLine);
  EXPECT_EQ(findings[0].as<ListFinding::LongLine>().ignoredBytes, std::string(5000, 'x').size() + 6 - CsvScanner::kMaxCellBytes);
  EXPECT_EQ(findings[1].kind(), ListFinding::Kind::kCsvLineBreak);
  EXPECT_EQ(findings[1].as<ListFinding::CsvLineBreak>().read.size(), CsvScanner::kMaxCellBytes);
}

// The rows that hold text, each as its line and its kept cells.
using ScannedRows = std::vector<std::pair<std::size_t, std::vector<std::string>>>;

struct Scanned {
  char separator;
  ScannedRows rows;
};

Scanned scan(std::string_view list, testing::Backing backing = testing::Backing::kTemporaryFile) {
  const testing::ByteStream stream(list, backing);
  ListBlocks blocks(stream.get(), Charset::kBytes);
  CsvScanner scanner(blocks);
  Scanned scanned{};
  CsvRow row;
  while (scanner.next(row)) {
    if (!row.holdsText) continue;
    scanned.rows.emplace_back(row.line, std::vector<std::string>(row.cells.begin(), row.cells.begin() +
                                                                     static_cast<std::ptrdiff_t>(row.cellCount)));
  }
  scanned.separator = scanner.separator();
  EXPECT_FALSE(scanner.text().failed());
  return scanned;
}

struct ScanCase {
  std::string list;
  char separator;
  ScannedRows rows;
};

// The cells Python's csv module reads, with the separator given and spaces
// at a cell's start skipped, and then what csv_reader.h adds to it applied,
// by tests/list/fixtures/csv_cells.py, which prints these rows.
TEST(CsvScanner, ReadsTheCellsPythonsCsvModuleReads) {
  const ScanCase cases[] = {
      {"Zu\"rich;1;CET\nTokyo;9;JST\n", ';', {{1, {"Zu\"rich", "1", "CET"}}, {2, {"Tokyo", "9", "JST"}}}},
      {"12\" pizza;1;X\n", ';', {{1, {"12\" pizza", "1", "X"}}}},
      {"ab\"c,1,x\"y\n", ',', {{1, {"ab\"c", "1", "x\"y"}}}},
      {"\"ab\"cd,1,L\n", ',', {{1, {"abcd", "1", "L"}}}},
      {"a;\"b,c\";d\n", ';', {{1, {"a", "b,c", "d"}}}},
      {"a,\"b;c\",d\n", ',', {{1, {"a", "b;c", "d"}}}},
      {"  \"a;b\" ,1,L\n", ',', {{1, {"a;b", "1", "L"}}}},
      {"x,y \"z;w\"\n", ';', {{1, {"x,y \"z", "w\""}}}},
      {"a,1,x\n\tb,2,c\t\n", ',', {{1, {"a", "1", "x"}}, {2, {"b", "2", "c"}}}},
      {"a,1,x\n \t b \t, \t2\t ,\t c \n", ',', {{1, {"a", "1", "x"}}, {2, {"b", "2", "c"}}}},
      {"a,0,\"b  \"", ',', {{1, {"a", "0", "b  "}}}},
      {"a,0,\"b  \"\n", ',', {{1, {"a", "0", "b  "}}}},
      {"a,0,\"b  \"  ", ',', {{1, {"a", "0", "b  "}}}},
      {"a,1,x\na,0,\"b  \"\t\t", ',', {{1, {"a", "1", "x"}}, {2, {"a", "0", "b  "}}}},
      {"a,1,x\n \" London \" , 1 , \" GMT\"\t\n", ',', {{1, {"a", "1", "x"}}, {2, {" London ", "1", " GMT"}}}},
      {"\" a b \" \t 1 \t c \n", '\t', {{1, {" a b ", "1", "c"}}}},
      {"a,1,\"x\ty\"\nb;c\t2\n", ',', {{1, {"a", "1", "x y"}}, {2, {"b;c 2"}}}},
      {"a;1;b\n c ; 2 ; d \n", ';', {{1, {"a", "1", "b"}}, {2, {"c", "2", "d"}}}},
      {"\"The \"\"Big\"\" Apple\",-5,\"\"\"E\"\"\"\n", ',', {{1, {"The \"Big\" Apple", "-5", "\"E\""}}}},
      {"\"New\nYork\",-5,EST\nBoston,-5,EST\n", ',', {{1, {"New York", "-5", "EST"}}, {3, {"Boston", "-5", "EST"}}}},
      {"\"New\r\nYork\";-5;\"E\r\nST\"\r\n", ';', {{1, {"New York", "-5", "E ST"}}}},
      {"\"a;b\n;c\";1;L\n", ';', {{1, {"a;b ;c", "1", "L"}}}},
      {"\n  \r\n   \nLondon;0;GMT\n", ';', {{4, {"London", "0", "GMT"}}}},
      {"London,0,GMT;UK\nParis;1;CET\n", ';', {{1, {"London,0,GMT", "UK"}}, {2, {"Paris", "1", "CET"}}}},
      {"London,0,\"GMT\032\"\t", ',', {{1, {"London", "0", "GMT"}}}},
      {"London,0,GMT\032;\t\n", ',', {{1, {"London", "0", "GMT"}}}},
      {"London,0,GMT\nParis,1,CET\032Rome,1,CET\n", ',', {{1, {"London", "0", "GMT"}}, {2, {"Paris", "1", "CET"}}}},
      {"London,,GMT\nParis,1,CET,x,y\n,,\n", ',', {{1, {"London", "", "GMT"}}, {2, {"Paris", "1", "CET"}}}},
      {"London\t\tGMT\n\t\t\nParis\t1\n", '\t', {{1, {"London", "", "GMT"}}, {3, {"Paris", "1"}}}},
  };
  for (const ScanCase& test : cases) {
    const Scanned scanned = scan(test.list);
    EXPECT_EQ(scanned.separator, test.separator) << test.list;
    EXPECT_EQ(scanned.rows, test.rows) << test.list;
  }
}

// Where Python's reader has no rule of the scanner's, or another one. A NUL
// byte ends its cell in the list reader, which counts the bytes after it;
// the scanner drops the blanks before it that no quotes hold.
TEST(CsvScanner, ReadsByItsOwnRulesWherePythonsDiffer) {
  const ScanCase cases[] = {
      {"a,1,b\nOslo \t\0x, 1 \0 ,N  \0 y \0z\n"s, ',',
       {{1, {"a", "1", "b"}}, {2, {"Oslo\0x"s, "1\0"s, "N\0 y \0z"s}}}},
      {"\"Oslo \0x\" ,\"1 \" \0,\" N\"\0\n"s, ',', {{1, {"Oslo \0x"s, "1 \0"s, " N\0"s}}}},
      {"a,1,b\n  \0 ,1, \0\n"s, ',', {{1, {"a", "1", "b"}}, {2, {"\0"s, "1", "\0"s}}}},
      // Tabs are blanks before a quote too, a quote never closed is trimmed,
      // and only a line feed ends a row.
      {"a,1,b\n\t\"c,d\"\t,2\n", ',', {{1, {"a", "1", "b"}}, {2, {"c,d", "2"}}}},
      {"a,0,\"b  \n", ',', {{1, {"a", "0", "b"}}}},
      {"Mac\rStyle,1,L\n", ',', {{1, {"Mac\rStyle", "1", "L"}}}},
  };
  for (const ScanCase& test : cases) {
    const Scanned scanned = scan(test.list);
    EXPECT_EQ(scanned.separator, test.separator) << test.list;
    EXPECT_EQ(scanned.rows, test.rows) << test.list;
  }
  EXPECT_EQ(citiesOf(readList("Oslo \0x,1,N \0y\n"s, kCsv)), (std::vector<StoredCity>{{"Oslo", 60, "N"}}));
}

// The first line that holds text decides, wherever it starts: after blank
// lines that fill the first block read, or running on from it into the
// next, in a list longer than one block, read from a file or through the C
// library.
TEST(CsvScanner, FindsTheSeparatorOnAFirstLinePastTheFirstBlock) {
  std::string cities;
  for (int city = 0; cities.size() < BlockReader::kBlockSize; ++city) {
    cities += "C" + std::to_string(city) + ";" + std::to_string(city % 12) + ";L\n";
  }
  const std::string blanks = std::string(BlockReader::kLeadBlockSize - 40, '\n') + "  \r\n \n";
  const std::string first = "\"Washington, D.C.\nUSA\"; -5 ;\"E\"\"ST\"\n";
  for (const std::string& start : {blanks + std::string(BlockReader::kLeadBlockSize, ' ') + "\n", blanks}) {
    const std::string list = start + first + cities;
    ASSERT_GT(list.size(), BlockReader::kBlockSize);
    const std::size_t line = static_cast<std::size_t>(std::count(start.begin(), start.end(), '\n')) + 1;
    for (const testing::Backing backing : {testing::Backing::kTemporaryFile,
#ifndef _WIN32
                                           testing::Backing::kMemory
#endif
         }) {
      const Scanned scanned = scan(list, backing);
      EXPECT_EQ(scanned.separator, ';');
      ASSERT_EQ(scanned.rows.size(), static_cast<std::size_t>(std::count(cities.begin(), cities.end(), '\n')) + 1);
      EXPECT_EQ(scanned.rows[0], (std::pair<std::size_t, std::vector<std::string>>{
                                     line, {"Washington, D.C. USA", "-5", "E\"ST"}}));
      EXPECT_EQ(scanned.rows[1], (std::pair<std::size_t, std::vector<std::string>>{line + 2, {"C0", "0", "L"}}));
      EXPECT_EQ(scanned.rows.back().first, line + scanned.rows.size());
    }
  }
}

// A first row that runs on past the first block is held with the block
// the separator is found in: a 0x1A there ends the list, inside quotes too,
// and text after it is found, as in any block.
TEST(CsvScanner, EndsTheListAtA0x1AOfTheBlockHeldWithTheFirstRow) {
  const std::string first = "Oslo,1,N" + std::string(BlockReader::kBlockSize, ',') + "\nRome,1,R\n";
  using Kind = ListFinding::Kind;
  const struct {
    std::string rest;
    std::vector<StoredCity> cities;
    std::vector<testing::Found> found;
  } cases[] = {
      {"Bern,1,B\n\x1A\n\n", {{"Oslo", 60, "N"}, {"Rome", 60, "R"}, {"Bern", 60, "B"}}, {}},
      {"Bern,1,B\n\x1A" "Wien,1,W\n",
       {{"Oslo", 60, "N"}, {"Rome", 60, "R"}, {"Bern", 60, "B"}},
       {{4, Kind::kTextAfterEndOfText}}},
      {"\"Be\x1Arn\",1,B\n", {{"Oslo", 60, "N"}, {"Rome", 60, "R"}, {"Be", 0, ""}},
       {{3, Kind::kTextAfterEndOfText}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    const std::string list = first + c.rest;
    EXPECT_EQ(citiesOf(readList(list, kCsv)), c.cities);
    EXPECT_EQ(testing::foundIn(testing::findingsAbout(list, kCsv)), c.found);
  }
}

TEST(ReadCsvList, CountsTheFindingsNotShown) {
  std::string list;
  for (int row = 0; row < 25; ++row) list += "\"A\nB\",1,L\n,1,L\n";
  ListFindings findings;
  readList(list, findings, kCsv);
  EXPECT_EQ(findings.notKept(ListFinding::Kind::kCsvLineBreak), 5u);
  EXPECT_EQ(findings.notKept(ListFinding::Kind::kCsvNoName), 5u);
}

// Saved by LibreOffice Calc from the .fods beside each, in English with
// commas and in German with semicolons and decimal commas:
//   soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' spreadsheet_comma.fods
//   soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1' spreadsheet_semicolon.fods
TEST(ReadCsvList, ReadsWhatASpreadsheetSaves) {
  const std::vector<StoredCity> cities = {
      {"London", 0, "GMT"},         {"Mumbai", 330, "IST"},          {"Washington, D.C.", -300, "EST"},
      {"St. John's", -210, "NST"},  {"The \"Big\" Apple", -300, "E; T"}, {"Rio de Janeiro", -180, "BRT"},
      {"Reykjavik", 0, "GMT"},
  };
  for (const std::string fixture : {"spreadsheet_comma.csv", "spreadsheet_semicolon.csv"}) {
    const std::string list =
        testing::readFile(std::string(ZELVORN_SOURCE_DIR) + "/tests/list/fixtures/" + fixture);
    ListFindings findings;
    EXPECT_EQ(citiesOf(readList(list, findings, kCsv)), cities) << fixture;
    EXPECT_EQ(testing::foundIn(findings),
              (std::vector<testing::Found>{{1, ListFinding::Kind::kCsvHeader}, {7, ListFinding::Kind::kCsvLineBreak}}))
        << fixture;
    EXPECT_EQ(findings[1].as<ListFinding::CsvLineBreak>().read, "Rio de Janeiro") << fixture;
  }
}

}  // namespace
}  // namespace zelvorn
