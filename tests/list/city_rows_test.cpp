#include "list/city_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zelvorn {
namespace {

using Kind = ListFinding::Kind;

// A scanner of rows of cells given whole, as a spreadsheet file's scanner
// hands them out, over a list of no bytes.
class GivenRows {
 public:
  static constexpr bool kRowsOfCells = true;

  explicit GivenRows(std::vector<ListRow> rows) : rows_(std::move(rows)) {}

  bool next(ListRow& row) {
    if (at_ == rows_.size()) return false;
    row = rows_[at_++];
    return true;
  }
  const ListBlocks& text() const { return blocks_; }
  char separator() const { return ','; }
  std::size_t endLine() const { return rows_.size() + 1; }

 private:
  std::vector<ListRow> rows_;
  std::size_t at_ = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> empty_{std::tmpfile(), std::fclose};
  ListBlocks blocks_{empty_.get(), Charset::kBytes};
};

ListRow rowOf(std::size_t line, std::string_view name, std::string_view hours, std::string_view label) {
  ListRow row{.line = line, .cellCount = 3, .holdsText = true};
  row.cells[ListRow::kName].text = name;
  row.cells[ListRow::kHours].text = hours;
  row.cells[ListRow::kLabel].text = label;
  row.text = name;
  return row;
}

// A typed hours cell is stored as read, and its text is not read again:
// "5.5" as a number of hours, a time of 5:45 as minutes, an error as none.
TEST(ReadRows, StoresTypedHoursAsTheyCome) {
  ListRow number = rowOf(1, "Mumbai", "5.5", "IST");
  number.hoursValue = readHoursField("5.5");
  ListRow time = rowOf(2, "Kathmandu", "5:45", "NPT");
  time.hoursValue = HoursField{.text = "5:45", .kind = HoursField::Kind::kHoursAndMinutes, .minutes = 345};
  ListRow error = rowOf(3, "Nowhere", "#VALUE!", "");
  error.hoursValue = HoursField{.text = "#VALUE!"};
  GivenRows scanner({number, time, error});
  CityTable table;
  ListFindings findings;
  EXPECT_FALSE(readRows(scanner, table, findings, ReadingOptions{}).has_value());
  ASSERT_EQ(table.count, 3);
  EXPECT_EQ(table.slots[0].offsetMinutes, 330);
  EXPECT_EQ(table.slots[1].offsetMinutes, 345);
  EXPECT_EQ(table.slots[2].offsetMinutes, 0);
  EXPECT_STREQ(table.slots[1].cityName.data(), "Kathmandu");
}

// The rules of rows of cells hold for any scanner of them: the first row
// whose hours read like a column's name is a header, a row with text but no
// name holds no city.
TEST(ReadRows, TakesRowsOfCellsAlike) {
  ListRow noName = rowOf(3, "", "1", "X");
  GivenRows scanner({rowOf(1, "City", "Offset", "Label"), rowOf(2, "Zurich", "1", "ZRH"), noName});
  CityTable table;
  ListFindings findings;
  EXPECT_FALSE(readRows(scanner, table, findings, ReadingOptions{}).has_value());
  ASSERT_EQ(table.count, 1);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].kind(), Kind::kCsvHeader);
  EXPECT_EQ(findings[0].line, 1u);
  EXPECT_EQ(findings[0].as<ListFinding::CsvHeader>().cells, (std::vector<std::string>{"City", "Offset", "Label"}));
  EXPECT_EQ(findings[1].kind(), Kind::kCsvNoName);
  EXPECT_EQ(findings[1].line, 3u);
}

}  // namespace
}  // namespace zelvorn
