#include "list/offset_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvorn {
namespace {

struct OffsetCase {
  std::string hours;
  int minutes;
};

TEST(ParseOffset, GivesMinutesForHoursAndHalfHours) {
  const OffsetCase cases[] = {
      {"5", 300},     {"+5.5", 330}, {"-3.5", -210}, {"0", 0},      {".5", 30},
      {"-0.5", -30},  {"5.50", 330}, {"5.25", 300},  {"5.05", 300}, {"10.5", 630},
      {"-12", -720},  {"14", 840},   {"-9.5", -570}, {"5.", 300},   {"+0", 0},
  };
  for (const OffsetCase& c : cases) {
    EXPECT_EQ(parseOffset(c.hours), c.minutes) << "hours field \"" << c.hours << "\"";
  }
}

// Lists in use depend on these sums exactly, odd as they are: every byte
// before the '.' counts as its code minus 48, only the first byte can be a
// sign, and everything wraps at 16 bits.
TEST(ParseOffset, SumsOddFieldsExactly) {
  const OffsetCase cases[] = {
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"1000", -5536},      // 60,000 wrapped to 16 bits
      {"5a", 5940},         // 'a' counts 97 - 48 = 49
      {"--5", 1500},        // the second '-' counts 45 - 48 = -3
      {"+-5", -1500},
      {"LBL", -16128},
      {"3\r", -300},        // a carriage return counts 13 - 48 = -35
      {"\xff", -2940},      // 0xFF is a negative code: -1 - 48 = -49
      {"1.5x", 90},
      {"1.x5", 60},         // only the byte right after the '.' is looked at
      {"1.5.5", 90},
      {"-.5", -30},
      {" 5", -9300},        // a space counts 32 - 48 = -16
      {"99999", -29372},
  };
  for (const OffsetCase& c : cases) {
    EXPECT_EQ(parseOffset(c.hours), c.minutes) << "hours field \"" << c.hours << "\"";
  }
}

TEST(ParseOffset, StopsAtNul) {
  EXPECT_EQ(parseOffset(std::string("2\0" "9", 3)), 120);
  EXPECT_EQ(parseOffset(std::string("2.\0" "5", 4)), 120);
}

}  // namespace
}  // namespace zelvorn
