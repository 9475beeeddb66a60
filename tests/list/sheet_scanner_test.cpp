#include "list/sheet_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/city_list_reader.h"
#include "support/lists.h"
#include "support/sheets.h"
#include "support/test_support.h"
#include "words/warnings.h"

namespace zelvorn {
namespace {

using testing::expectSameTable;
using testing::Found;
using testing::foundIn;
using testing::readList;
using Kind = ListFinding::Kind;

// The cell styles of the sheets below: s="1" shows a duration, s="2" a time
// of day.
const std::vector<TimeFormat> kStyles = {TimeFormat::kNone, TimeFormat::kDuration, TimeFormat::kTimeOfDay};

// An .xlsx row of cells, each written "kind:value": s (inline text), n
// (number), d (a duration, in days), b (boolean), e (error), or empty for
// none; the cells are A, B, C, ... of row `number`.
std::string sheetRow(std::size_t number, const std::vector<std::string>& cells) {
  std::string row = "<row r=\"" + std::to_string(number) + "\">";
  for (std::size_t at = 0; at < cells.size(); ++at) {
    if (cells[at].empty()) continue;
    const std::string ref = std::string(1, static_cast<char>('A' + at)) + std::to_string(number);
    const char kind = cells[at][0];
    const std::string value = cells[at].substr(2);
    if (kind == 's') {
      row += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + value + "</t></is></c>";
    } else if (kind == 'n') {
      row += "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
    } else if (kind == 'd') {
      row += "<c r=\"" + ref + "\" s=\"1\"><v>" + value + "</v></c>";
    } else {
      row += "<c r=\"" + ref + "\" t=\"" + std::string(1, kind) + "\"><v>" + value + "</v></c>";
    }
  }
  return row + "</row>";
}

struct SheetRead {
  CityTable table;
  ListFindings findings;
  std::optional<SheetError> error;
};

SheetRead readSheetRows(const std::vector<std::vector<std::string>>& rows, const ReadingOptions& options = {}) {
  std::string xml;
  for (std::size_t at = 0; at < rows.size(); ++at) xml += sheetRow(at + 1, rows[at]);
  SheetRead read;
  read.error = readSheetList(testing::xlsx(xml, {}, kStyles), read.table, read.findings, options);
  return read;
}

// A sheet's rows are read as a comma-separated list of the same cells is:
// the same table, the same findings on the same lines.
TEST(ReadSheetList, ReadsRowsAsACsvListOfTheSameCells) {
  const struct {
    std::vector<std::vector<std::string>> rows;
    std::string csv;
    ReadingOptions options = {};
  } cases[] = {
      {{{"s:London", "n:0", "s:GMT"}, {"s:Mumbai", "n:5.5", "s:IST"}, {"s:St. John's", "n:-3.5", "s:NST"}},
       "London,0,GMT\nMumbai,5.5,IST\nSt. John's,-3.5,NST\n"},
      // A header row, skipped with a note; empty rows (none is handed out)
      // and a row without a name.
      {{{"s:City", "s:Hours", "s:Label"}, {}, {"s:Paris", "n:1"}, {"", "n:2", "s:X"}},
       "City,Hours,Label\n\nParis,1\n,2,X\n"},
      // Hours of text, as the list writes them.
      {{{"s:Kathmandu", "s:+5:45", "s:NPT"}, {"s:Odd", "s:5.75"}, {"s:Far", "n:30"}},
       "Kathmandu,+5:45,NPT\nOdd,5.75\nFar,30\n"},
      {{{"s:Kathmandu", "s:+5:45", "s:NPT"}, {"s:Zurich", "s:Europe/Zurich"}},
       "Kathmandu,+5:45,NPT\nZurich,Europe/Zurich\n",
       {.zones = true, .instant = 1767225600}},
      // Names and labels cut to their slots, on whole characters with a
      // character set; edge spaces.
      {{{"s:Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch", "n:0", "s:Anglesey, Wales"},
        {"s: Zürich ", "n:1", "s:MEZ"}},
       "Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch,0,\"Anglesey, Wales\"\n\" Zürich \",1,MEZ\n"},
      {{{"s:東京東京東京東京東京東京東京東京東京東京東京", "n:9", "s:日本日本日本"}},
       "東京東京東京東京東京東京東京東京東京東京東京,9,日本日本日本\n",
       {.charset = Charset::kShiftJis}},
      {{{"s:Zürich", "n:1", "s:MEZ"}}, "Zürich,1,MEZ\n", {.charset = Charset::kPalmLatin}},
  };
  for (const auto& c : cases) {
    const SheetRead sheet = readSheetRows(c.rows, c.options);
    ASSERT_FALSE(sheet.error) << c.csv;
    ListFindings csvFindings;
    ReadingOptions csvOptions = c.options;
    csvOptions.format = ListFormat::kCsv;
    expectSameTable(sheet.table, readList(c.csv, csvFindings, csvOptions));
    EXPECT_EQ(foundIn(sheet.findings), foundIn(csvFindings)) << c.csv;
  }
}

// Typed hours cells: a time or duration by its minutes, as hours where they
// are whole or half ones, a boolean or an error as no hours.
TEST(ReadSheetList, ReadsTypedHoursCells) {
  const struct {
    std::vector<std::string> row;
    ReadingOptions options;
    std::int16_t minutes;
    std::vector<Found> found;
  } cases[] = {
      {{"s:Mumbai", "d:0.2291666666667"}, {}, 330, {}},
      {{"s:Gander", "d:-0.1458333333333"}, {}, -210, {}},
      {{"s:Kathmandu", "d:0.2395833333333"}, {.zones = true}, 345, {}},
      // Without --zones, 5:45 is read as the text "5:45" would be.
      {{"s:Kathmandu", "d:0.2395833333333"}, {}, readList("K\t5:45\n").slots[0].offsetMinutes,
       {{1, Kind::kHoursNotANumber}}},
      {{"s:Truth", "b:1", "s:T"}, {}, 0, {{1, Kind::kHoursNoValue}}},
      {{"s:Missing", "e:#N/A"}, {.zones = true}, 0, {{1, Kind::kHoursNoValue}}},
      // A number's hours are its value, never a header's column name.
      {{"s:Name", "b:0", "s:Label"}, {}, 0, {{1, Kind::kHoursNoValue}}},
  };
  for (const auto& c : cases) {
    const SheetRead sheet = readSheetRows({c.row}, c.options);
    ASSERT_FALSE(sheet.error);
    ASSERT_EQ(sheet.table.count, 1) << c.row[0];
    EXPECT_EQ(sheet.table.slots[0].offsetMinutes, c.minutes) << c.row[0];
    EXPECT_EQ(foundIn(sheet.findings), c.found) << c.row[0];
  }
}

TEST(ReadSheetList, WordsWhatOnlyASheetSays) {
  const SheetRead sheet = readSheetRows({{"s:Truth", "b:1"}, {"s:Missing", "e:#N/A"}});
  ASSERT_EQ(sheet.findings.size(), 2u);
  EXPECT_EQ(warningText(sheet.findings[0]), "hours \"TRUE\" are a boolean or an error, not a number of hours; "
                                            "stored as 0 minutes");
  EXPECT_EQ(warningText(sheet.findings[1]), "hours \"#N/A\" are a boolean or an error, not a number of hours; "
                                            "stored as 0 minutes");
}

TEST(ReadSheetList, NamesTheSheetReadOfMany) {
  WorkbookParts parts = testing::xlsx(sheetRow(1, {"s:Paris", "n:1"}));
  parts.sheetCount = 3;
  parts.firstSheetName = "Städte";
  CityTable table;
  ListFindings findings;
  ASSERT_FALSE(readSheetList(parts, table, findings, {}));
  EXPECT_EQ(foundIn(findings), (std::vector<Found>{{0, Kind::kOtherSheets}}));
  EXPECT_EQ(warningText(findings[0]), "the workbook has 3 sheets; only the first, \"Städte\", is read");
}

// Line breaks and tabs in a text cell become spaces, as in a quoted CSV
// cell; the rows are numbered as the sheet numbers them.
TEST(ReadSheetList, TurnsLineBreaksAndTabsIntoSpaces) {
  const SheetRead sheet = readSheetRows({{}, {}, {"s:New\nYork", "n:-5", "s:E\tS"}});
  ASSERT_EQ(sheet.table.count, 1);
  EXPECT_STREQ(sheet.table.slots[0].cityName.data(), "New York");
  EXPECT_STREQ(sheet.table.slots[0].label.data(), "E S");
  EXPECT_EQ(foundIn(sheet.findings), (std::vector<Found>{{3, Kind::kCsvLineBreak}}));
  EXPECT_EQ(warningText(sheet.findings[0]), "the name \"New York\" held a line break, which was read as a space");
}

// Reading stops at the 513th city, which a finding names, whatever rows
// follow it.
TEST(ReadSheetList, StopsAtTheTableFull) {
  std::vector<std::vector<std::string>> rows;
  for (int city = 0; city < 600; ++city) rows.push_back({"s:C" + std::to_string(city), "n:1"});
  const SheetRead sheet = readSheetRows(rows);
  ASSERT_FALSE(sheet.error);
  EXPECT_EQ(sheet.table.count, 512);
  EXPECT_EQ(foundIn(sheet.findings), (std::vector<Found>{{513, Kind::kTableFull}}));
}

// A sheet whose part was cut at its bound says where the rows unread begin;
// one whose XML breaks is refused, its error handed back.
TEST(ReadSheetList, SaysWhereABoundCutTheSheetAndRefusesBrokenXml) {
  WorkbookParts cut = testing::xlsx(sheetRow(1, {"s:Paris", "n:1"}) + sheetRow(2, {"s:Oslo", "n:1"}));
  cut.sheet = cut.sheet.substr(0, cut.sheet.find("<row r=\"2\"") + 12);
  cut.sheetCut = true;
  CityTable table;
  ListFindings findings;
  ASSERT_FALSE(readSheetList(cut, table, findings, {}));
  EXPECT_EQ(table.count, 1);
  EXPECT_EQ(foundIn(findings), (std::vector<Found>{{2, Kind::kSheetCut}}));

  WorkbookParts broken = testing::xlsx(sheetRow(1, {"s:Paris", "n:1"}) + "<row r=\"2\"><c></row>");
  CityTable brokenTable;
  const std::optional<SheetError> error = readSheetList(broken, brokenTable, findings, {});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, SheetError::Kind::kDamaged);
}

}  // namespace
}  // namespace zelvorn
