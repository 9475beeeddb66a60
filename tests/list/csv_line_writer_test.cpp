/*
 * Checks the exact bytes of the rows appendCsvRow builds and the losses it reports. Tables of
 * cases pair minutes, label and name with the expected row and the number of lost parts, and go
 * through appendRow to the shared expectWritten. Separate checks cover which loss is reported,
 * text in another character set, and the listing's first line.
 */
#include "list/csv_line_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/written_records.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;

using testing::WrittenRecord;

// appendCsvRow with its default character set.
LostParts appendRow(std::string& csv, std::int16_t minutes, std::string_view label, std::string_view name) {
  // A function pointer carries no default arguments, so expectWritten needs this four-parameter
  // form. The label comes before the name here, though the row starts with the name.
  return appendCsvRow(csv, minutes, label, name);
}

TEST(AppendCsvRow, WritesNameHoursAndLabel) {
  const WrittenRecord cases[] = {
      {330, "IST", "Mumbai", "Mumbai,5.5,IST\r\n", 0},
      {-210, "X1", "Springfield", "Springfield,-3.5,X1\r\n", 0},
      {-30, "", "Azores", "Azores,-0.5,\r\n", 0},
      {0, "GMT", "London", "London,0,GMT\r\n", 0},
      {32760, "MAX", "Far east", "Far east,546,MAX\r\n", 0},
      {345, "NPT", "Kathmandu", "Kathmandu,+5:45,NPT\r\n", 0},
      {-32768, "X", "Min", "Min,-546:08,X\r\n", 0},
      // Quoted where the reader would part, end or trim the cell otherwise.
      {-300, "EST", "Washington, D.C.", "\"Washington, D.C.\",-5,EST\r\n", 0},
      {0, "a\"b", "12\" pizza", "\"12\"\" pizza\",0,\"a\"\"b\"\r\n", 0},
      {0, "\"", "\"Quoted\"", "\"\"\"Quoted\"\"\",0,\"\"\"\"\r\n", 0},
      {0, "  sp ", "  spaced  ", "\"  spaced  \",0,\"  sp \"\r\n", 0},
      {0, " ", "   ", "\"   \",0,\" \"\r\n", 0},
      {0, "CR\r", "c\rd", "\"c\rd\",0,\"CR\r\"\r\n", 0},
      {0, "a;b", "semi;colon", "semi;colon,0,a;b\r\n", 0},
      {0, "123456789", std::string(31, 'n'), std::string(31, 'n') + ",0,123456789\r\n", 0},
      {0, "Zürich", "Zürich", "Zürich,0,Zürich\r\n", 0},
  };
  testing::expectWritten(cases, appendRow, "before\r\n");
}

// Cutting comes before quoting: of 5000 commas 31 stay, inside quotes that don't count towards the
// limit. A label keeps 9 bytes.
TEST(AppendCsvRow, LosesWhatAListLineLoses) {
  const WrittenRecord cases[] = {
      {0, "X", "", "?,0,X\r\n", 1},
      {0, "a\tb", "c\nd", "c d,0,a b\r\n", 2},
      {0, "\x1a", "\x1a" "x", "?x,0,?\r\n", 2},
      {0, "a\0b"s, "n\0,"s, "\"n?,\",0,a?b\r\n", 2},
      {0, "0123456789", std::string(32, 'n'), std::string(31, 'n') + ",0,012345678\r\n", 2},
      {0, std::string(5000, 'l'), std::string(5000, ','), "\"" + std::string(31, ',') + "\",0,lllllllll\r\n", 2},
  };
  testing::expectWritten(cases, appendRow);
  std::string csv;
  // The tables compare only a count; this pins down which part is lost.
  LostParts empty;
  empty.add(LostPart::kNameEmpty);
  EXPECT_EQ(appendCsvRow(csv, 0, "NPT", ""), empty);
}

TEST(AppendCsvRow, WritesTheTextOfACharacterSetInUtf8) {
  std::string csv;
  // Palm Latin's 0xFC is ü; 0x81 means nothing in it.
  const LostParts lost = appendCsvRow(csv, 60, "Z\xFC" "r", "Z\xFC" "rich, \x81", Charset::kPalmLatin);
  // The comma forces the quotes, 0xFC becomes two bytes, and 0x81 becomes U+FFFD, the one loss
  // counted below.
  EXPECT_EQ(csv, "\"Zürich, \xEF\xBF\xBD\",1,Zür\r\n");
  EXPECT_EQ(lost.count(), 1u);
}

TEST(CsvListingStart, IsAByteOrderMarkAndAHeaderOfCommas) {
  EXPECT_EQ(kCsvListingStart, "\xEF\xBB\xBFName,Hours,Label\r\n");
}

}  // namespace
}  // namespace zelvorn
