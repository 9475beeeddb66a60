#include "list/list_line_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/written_records.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;

using testing::WrittenRecord;

// appendListLine with its default character set.
LostParts appendLine(std::string& list, std::int16_t minutes, std::string_view label, std::string_view name) {
  return appendListLine(list, minutes, label, name);
}

TEST(AppendListLine, WritesNameHoursAndLabel) {
  const WrittenRecord cases[] = {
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
  testing::expectWritten(cases, appendLine, "before\n");
}

TEST(AppendListLine, ComesAsCloseAsTheListAllows) {
  const WrittenRecord cases[] = {
      // Minutes that are no whole or half hour as hours and minutes, which
      // the zone reading reads back; the listing's warning says so.
      {345, "NPT", "Kathmandu", "Kathmandu\t+5:45\tNPT\n", 0},
      {-345, "X", "West", "West\t-5:45\tX\n", 0},
      {20, "X", "Near", "Near\t+0:20\tX\n", 0},
      {-20, "X", "Near west", "Near west\t-0:20\tX\n", 0},
      {-32768, "X", "Min", "Min\t-546:08\tX\n", 0},
      {32767, "X", "Max", "Max\t+546:07\tX\n", 0},
      {0, "X", "", "?\t0\tX\n", 1},
      {0, "a\tb", "c\nd", "c d\t0\ta b\n", 2},
      {0, "\x1a", "\x1a" "x", "?x\t0\t?\n", 2},
      // Cut to what converting keeps, so that the line never reaches the length
      // at which converting reads it in two pieces.
      {0, "0123456789", std::string(32, 'n'), std::string(31, 'n') + "\t0\t012345678\n", 2},
      {0, std::string(5000, 'l'), std::string(5000, 'n'), std::string(31, 'n') + "\t0\tlllllllll\n", 2},
      {0, "12345678\r9", "Name", "Name\t0\t12345678\r\t\n", 1},
  };
  testing::expectWritten(cases, appendLine);
  std::string list;
  LostParts empty;
  empty.add(LostPart::kNameEmpty);
  EXPECT_EQ(appendListLine(list, 0, "NPT", ""), empty);
}

TEST(HoursAsListed, WritesHoursAsTheLineDoes) {
  const struct {
    int minutes;
    const char* hours;
  } cases[] = {
      {0, "0"},         {330, "5.5"},     {-210, "-3.5"},     {-30, "-0.5"},     {345, "+5:45"},
      {-345, "-5:45"},  {765, "+12:45"},  {525, "+8:45"},     {5, "+0:05"},      {-32768, "-546:08"},
      {32760, "546"},
  };
  for (const auto& c : cases) EXPECT_EQ(hoursAsListed(static_cast<std::int16_t>(c.minutes)), c.hours) << c.minutes;
}

TEST(AppendListLine, FindsABytePastTheTextAnywhereInAField) {
  // Every length a name or a label can have, with the byte at every place;
  // what replaces it, or the byte itself where the line carries it.
  const struct {
    char byte;
    char listed;
    std::size_t lost;
  } bytes[] = {{'\t', ' ', 1}, {'\n', ' ', 1}, {'\0', '?', 1}, {'\x1a', '?', 1},
               {'\r', '\r', 0}, {'\x01', '\x01', 0}, {'\x1b', '\x1b', 0}, {'\xe9', '\xe9', 0}};
  for (const auto& b : bytes) {
    for (std::size_t length = 1; length <= 31; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string name(length, 'n');
        name[at] = b.byte;
        std::string listed = name;
        listed[at] = b.listed;
        std::string list;
        const std::size_t lost = appendListLine(list, 60, "L", name).count();
        EXPECT_EQ(list, listed + "\t1\tL\n") << int{b.byte} << " at " << at << " of " << length;
        EXPECT_EQ(lost, b.lost) << int{b.byte} << " at " << at << " of " << length;
        if (length > 9 || (b.byte == '\r' && at == length - 1)) continue;
        list.clear();
        EXPECT_EQ(appendListLine(list, 60, name, "N").count(), b.lost) << int{b.byte} << " at " << at;
        EXPECT_EQ(list, "N\t1\t" + listed + "\n") << int{b.byte} << " at " << at << " of " << length;
      }
    }
  }
}

// With a character set the fields are the set's bytes and the line is
// UTF-8, cut to what converting it with the set keeps.
TEST(AppendListLine, DecodesTheCharacterSet) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    Charset charset;
    std::string label;
    std::string name;
    std::string line;
    std::vector<LostPart> lost;
  } cases[] = {
      {Charset::kPalmLatin, "\x80\x8E", "Z\xFCrich", "Zürich\t0\t€♣\n", {}},
      {Charset::kShiftJis, "\x93\x8C\x8B\x9E", "\x93\x8C\x8B\x9E\x93\x73", "東京都\t0\t東京\n", {}},
      // Another tool stored more than the slots hold: 40 bytes of kanji and
      // 12 of a label; the line keeps fifteen and four kanji.
      {Charset::kShiftJis, std::string(12, '\x88').replace(1, 11, "\xEA\x88\xEA\x88\xEA\x88\xEA\x88\xEA\x88\xEA"),
       [] {
         std::string name;
         for (int i = 0; i < 20; ++i) name += "\x88\xEA";
         return name;
       }(),
       [] {
         std::string line;
         for (int i = 0; i < 15; ++i) line += "一";
         return line + "\t0\t一一一一\n";
       }(),
       {LostPart::kNameCut, LostPart::kLabelCut}},
      // Decoded, 31 bytes of Palm Latin are far more than 31 of UTF-8, and
      // fit all the same.
      {Charset::kPalmLatin, "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", std::string(31, '\xFC'),
       [] {
         std::string line;
         for (int i = 0; i < 31; ++i) line += "ü";
         return line + "\t0\téééééééé\xC3\xA9\n";
       }(),
       {}},
      {Charset::kPalmLatin, "\x9E", "Oslo\x81", "Oslo" + fffd + "\t0\t" + fffd + "\n",
       {LostPart::kNameUnknownBytes, LostPart::kLabelUnknownBytes}},
      // NEC's and IBM's copies of characters the set also holds elsewhere;
      // converting writes ￢ as 0x81CA and ≒ as 0x81E0.
      {Charset::kShiftJis, "\xEE\xF9", "\xEE\xF9\x87\x90", "￢≒\t0\t￢\n",
       {LostPart::kNameStoredElsewhere, LostPart::kLabelStoredElsewhere}},
      // A name far longer than its slot: only its start is decoded, without
      // taking the end of that start, half a pair, for a byte with no
      // meaning; what follows is looked through for such bytes all the same.
      {Charset::kShiftJis, "L",
       [] {
         std::string name = "a";
         for (int i = 0; i < 500; ++i) name += "\x88\xEA";
         return name;
       }(),
       [] {
         std::string line = "a";
         for (int i = 0; i < 15; ++i) line += "一";
         return line + "\t0\tL\n";
       }(),
       {LostPart::kNameCut}},
      {Charset::kPalmLatin, "L", std::string(1000, 'A') + "\x81", std::string(31, 'A') + "\t0\tL\n",
       {LostPart::kNameUnknownBytes, LostPart::kNameCut}},
      {Charset::kShiftJis, "a\x93", "\x81\t\xFC\xFC", fffd + " " + fffd + "\t0\ta" + fffd + "\n",
       {LostPart::kNameUnsafeBytes, LostPart::kNameUnknownBytes, LostPart::kLabelUnknownBytes}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string list;
    LostParts lost{.charset = c.charset};
    for (const LostPart part : c.lost) lost.add(part);
    EXPECT_EQ(appendListLine(list, 0, c.label, c.name, c.charset), lost);
    EXPECT_EQ(list, c.line);
  }
}

TEST(AppendListLine, WritesEveryWholeAndHalfHour) {
  for (int halfHours = -1092; halfHours <= 1092; ++halfHours) {
    const int magnitude = std::abs(halfHours);
    const std::string hours =
        (halfHours < 0 ? "-" : "") + std::to_string(magnitude / 2) + (magnitude % 2 != 0 ? ".5" : "");
    for (const std::string label : {"", "L"}) {
      std::string list;
      EXPECT_TRUE(appendListLine(list, static_cast<std::int16_t>(30 * halfHours), label, "N").empty());
      EXPECT_EQ(list, "N\t" + hours + "\t" + label + "\n");
      list.clear();
      appendListLine(list, static_cast<std::int16_t>(30 * halfHours), label, "N\t");
      EXPECT_EQ(list, "N \t" + hours + "\t" + label + "\n") << "the line made apart";
    }
  }
}

TEST(StartsLikeUtf16, OnlyTheTwoByteOrderMarks) {
  const struct {
    std::string text;
    bool utf16;
  } cases[] = {
      {"\xFF\xFE", true},
      {"\xFE\xFF", true},
      {"\xFF\xFEOslo\t1\tOSL\n", true},
      {"\xFE\xFF\0O", true},
      {"", false},
      {"\xFF", false},
      {"\xFE", false},
      {"\xFF\xFF", false},
      {"\xFE\xFE", false},
      {"\xEF\xBB\xBF" "Oslo", false},
      {"\xC3\xBF\xC3\xBE", false},
      {"Oslo\xFF\xFE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(startsLikeUtf16(c.text), c.utf16) << c.text;
}

// A listing's text holds the lines appendListLine appends, whether each is
// written in place or, for a line with something to replace, cut or decode,
// made apart, and however often the room runs out on the way.
TEST(ListText, HoldsWhatAppendListLineAppends) {
  const struct {
    int minutes;
    std::string label;
    std::string name;
  } cities[] = {
      {60, "OSL", "Oslo"},
      {-210, "X1", std::string(31, 'n')},
      {0, "TAB", "Tab\there"},
      {345, "NPT", "Kathmandu"},
      {0, "", ""},
      {0, "CR\r", "Name"},
      {30, "123456789", std::string(40, 'x')},
      {-30, "\x80", "Z\xFCrich"},
      {720, "LABEL", "Wellington"},
  };
  for (const Charset charset : {Charset::kBytes, Charset::kPalmLatin}) {
    for (const std::size_t lines : {0, 1, 4, 100}) {
      SCOPED_TRACE("room for " + std::to_string(lines) + " lines");
      ListText text(lines);
      std::string expected;
      for (int round = 0; round < 5; ++round) {
        for (const auto& c : cities) {
          const auto minutes = static_cast<std::int16_t>(c.minutes);
          EXPECT_EQ(text.append(minutes, c.label, c.name, charset),
                    appendListLine(expected, minutes, c.label, c.name, charset))
              << c.name;
        }
      }
      EXPECT_EQ(text.text(), expected);
    }
  }
}

}  // namespace
}  // namespace zelvorn
