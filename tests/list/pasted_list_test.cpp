// How a list pasted into the page is read where no file name says how.

#include "list/pasted_list.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvorn {
namespace {

TEST(PastedList, TextWithoutTabsWhoseLinesPartValuesIsCsv) {
  const struct {
    std::string text;
    ListFormat format;
    char separator;
  } cases[] = {
      {"London,0,GMT\nParis,1,CET\n", ListFormat::kCsv, ','},
      {"London;0;GMT\nDelhi;5,5;IST\n", ListFormat::kCsv, ';'},
      {"London,0\n", ListFormat::kCsv, ','},
      {"Name,Hours,Label\r\nLondon,0,GMT\r\n", ListFormat::kCsv, ','},
      {"\n  \nLondon;0\n\r\nParis;1", ListFormat::kCsv, ';'},
      {"\xEF\xBB\xBFLondon;0;GMT\n", ListFormat::kCsv, ';'},
      // The separator is the CSV reader's: a semicolon inside quotes does
      // not count, and the first line's decides for the others.
      {"\"A;B\",1,X\nC,2,Y\n", ListFormat::kCsv, ','},
      {"Delhi;5,5;IN\nLondon;0;GMT\n", ListFormat::kCsv, ';'},
      {"Delhi;5,5;IN\nLondon,0,GMT\n", ListFormat::kTab, ';'},
      // Only the first five lines with text are looked at.
      {"A,1\nB,2\nC,3\nD,4\nE,5\nF\n", ListFormat::kCsv, ','},
      {"A,1\nB,2\nC,3\nD,4\nE\n", ListFormat::kTab, ','},
      // A tab anywhere, a line without the separator, or no text at all: tabs.
      {"Oslo\t1\tNO\n", ListFormat::kTab, '\t'},
      {"London,0,GMT\nParis\t1\tCET\n", ListFormat::kTab, ','},
      {"London,0,GMT\n" + std::string(100, 'x') + "\t1\n", ListFormat::kTab, ','},
      {"London,0,GMT\nParis\n", ListFormat::kTab, ','},
      {"London\nParis\n", ListFormat::kTab, ','},
      {"", ListFormat::kTab, ','},
      {" \r\n\n", ListFormat::kTab, ','},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pastedListFormat(c.text), c.format) << c.text;
    EXPECT_EQ(pastedSeparator(c.text), c.separator) << c.text;
  }
}

}  // namespace
}  // namespace zelvorn
