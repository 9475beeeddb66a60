#include "input/list_line_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvorn {
namespace {

using namespace std::string_literals;

struct LineCase {
  int minutes;
  std::string label;
  std::string name;
  std::string line;
  std::size_t lost;  // how many things the line cannot carry
};

TEST(AppendListLine, WritesNameHoursAndLabel) {
  const LineCase cases[] = {
      {330, "IST", "Mumbai", "Mumbai\t5.5\tIST\n", 0},
      {-210, "X1", "Springfield", "Springfield\t-3.5\tX1\n", 0},
      {-30, "", "Azores", "Azores\t-0.5\t\n", 0},
      {30, "H", "Half", "Half\t0.5\tH\n", 0},
      {0, "GMT", "London", "London\t0\tGMT\n", 0},
      {720, "NZST", "Auckland", "Auckland\t12\tNZST\n", 0},
      {32760, "MAX", "Far east", "Far east\t546\tMAX\n", 0},
      {-32760, "MIN", "Far west", "Far west\t-546\tMIN\n", 0},
      {0, "  sp ", "  spaced  ", "  spaced  \t0\t  sp \n", 0},
      {0, "a\rb", "c\rd\r", "c\rd\r\t0\ta\rb\n", 0},
      // A label that ends in a carriage return is kept by a tab behind it.
      {0, "CR\r", "Name", "Name\t0\tCR\r\t\n", 0},
      {0, "123456789", std::string(31, 'n'), std::string(31, 'n') + "\t0\t123456789\n", 0},
  };
  for (const LineCase& c : cases) {
    std::string list = "before\n";
    const auto lost = appendListLine(list, static_cast<std::int16_t>(c.minutes), c.label, c.name);
    EXPECT_EQ(list, "before\n" + c.line) << c.name;
    EXPECT_EQ(lost.size(), c.lost) << c.name;
  }
}

TEST(AppendListLine, ComesAsCloseAsTheListAllows) {
  const LineCase cases[] = {
      {345, "NPT", "Kathmandu", "Kathmandu\t6\tNPT\n", 1},   // to the nearest half hour
      {-345, "X", "West", "West\t-6\tX\n", 1},
      {20, "X", "Near", "Near\t0.5\tX\n", 1},
      {-32768, "X", "Min", "Min\t-546\tX\n", 1},
      {0, "X", "", "?\t0\tX\n", 1},
      {0, "a\tb", "c\nd", "c d\t0\ta b\n", 2},
      {0, "\x1a", "\x1a" "x", "?x\t0\t?\n", 2},
      // Cut to what converting keeps, so that the line never reaches the length
      // at which converting reads it in two pieces.
      {0, "0123456789", std::string(32, 'n'), std::string(31, 'n') + "\t0\t012345678\n", 2},
      {0, std::string(5000, 'l'), std::string(5000, 'n'), std::string(31, 'n') + "\t0\tlllllllll\n", 2},
      {0, "12345678\r9", "Name", "Name\t0\t12345678\r\t\n", 1},
  };
  for (const LineCase& c : cases) {
    std::string list;
    const auto lost = appendListLine(list, static_cast<std::int16_t>(c.minutes), c.label, c.name);
    EXPECT_EQ(list, c.line) << c.name;
    EXPECT_EQ(lost.size(), c.lost) << c.name;
  }
  std::string list;
  EXPECT_EQ(appendListLine(list, 345, "NPT", "Kathmandu"),
            std::vector<std::string>{"its offset of 345 minutes is not a whole or half hour"});
}

}  // namespace
}  // namespace zelvorn
