#include "list/list_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "list/city_list_reader.h"
#include "support/lists.h"
#include "support/test_support.h"
#include "support/warnings.h"
#include "system/block_reader.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using testing::readList;

using testing::Found;
using Kind = ListFinding::Kind;

// What was found in `list`, as each finding's line and kind.
std::vector<Found> foundAbout(const std::string& list) { return testing::foundIn(testing::findingsAbout(list)); }

TEST(ListFindings, LinesThatGiveNoWarning) {
  for (const std::string& list : std::initializer_list<std::string>{
           "Springfield\t-3.5\tX1\n",
           "A\t5.50\nB\t5.0\nC\t.5\nD\t-0.5\nE\t5.\nF\t+14\nG\t-12\nH\t0\nI\t-0\nJ\t05\n",
           "Name only\nRoute 66\nArea 51\nHighway 1 North\t1\n",
           "Four\t4\tF\tdropped\tmore\n",
           "Oslo\t1\tOSL\r\nRome\t1\r\n",
           "Oslo\t1\0\n"s,
           "Oslo\t1\n\x1a",
           "Oslo\t1\n\x1a\x1a\x1a\r\n\0\0"s,
           "Oslo #1\t1\n",
           "Z\xFCrich\t1\tLatin-1\n",
           std::string(31, 'n') + "\t1\tLABEL6789\n",
           "First\t1\tF" + std::string(1023 - 9, '\t') + "\nNext\t3\n",
       }) {
    EXPECT_EQ(foundAbout(list), std::vector<Found>{}) << list;
  }
}

TEST(ListFindings, TheExampleListGivesNoWarning) {
  const std::string world = testing::readFile(std::string(ZELVORN_SOURCE_DIR) + "/examples/world.txt");
  ASSERT_FALSE(world.empty());
  EXPECT_EQ(foundAbout(world), std::vector<Found>{});
}

TEST(ListFindings, LinesAreNumberedByTheirLineFeeds) {
  // Runs of blank lines are stepped over in blocks of 32 bytes, in LF and in
  // CR LF form; each line feed still counts.
  std::string list = std::string(100, '\n');
  for (int i = 0; i < 50; ++i) list += "\r\n";
  list += "A\t+1:00\n\t\t\n";
  EXPECT_EQ(foundAbout(list), (std::vector<Found>{{151, Kind::kHoursNotANumber}}));

  // Every piece of a long line has its line's number; the next line has the next.
  const std::string longLine = "First\t1\tF" + std::string(1023 - 9, '\t') + "Second\t2:00\n";
  EXPECT_EQ(foundAbout("Oslo\t1\n" + longLine + "Third\t15\n"),
            (std::vector<Found>{{2, Kind::kLongLine}, {2, Kind::kHoursNotANumber}, {3, Kind::kHoursOutOfRange}}));
  const std::string longer = std::string(3000, 'x') + "\n";
  EXPECT_EQ(foundAbout(longer),
            (std::vector<Found>{{1, Kind::kFieldCut}, {1, Kind::kLongLine}, {1, Kind::kFieldCut}, {1, Kind::kFieldCut}}))
      << "one finding for the line, one cut name per piece";

  // Around the ends of the first two blocks the list is read in; blank lines
  // behind the cities make the list reach past them.
  const std::string after(BlockReader::kBlockSize, '\n');
  for (const std::size_t end :
       {BlockReader::kLeadBlockSize, BlockReader::kLeadBlockSize + BlockReader::kLongBlockSize}) {
    for (std::size_t padding = end - 6; padding <= end + 4; ++padding) {
      SCOPED_TRACE("padding " + std::to_string(padding));
      const std::string blank(padding, '\n');
      EXPECT_EQ(foundAbout(blank + "\r\nOslo\t1\r\n\r\nRome\t2:00\r\n" + after),
                (std::vector<Found>{{padding + 4, Kind::kHoursNotANumber}}));
      EXPECT_EQ(foundAbout(blank + "Oslo\t1\n\x1a" + std::string(2 * BlockReader::kLongBlockSize + 8000, '\n') +
                           "Rome\t2\n"),
                std::vector<Found>{})
          << "the look past a 0x1A reaches one block further, not to the end of the file";
    }
  }
}

TEST(ListFindings, ReadingStopsAtTheLineOfThe513thCity) {
  std::string list;
  for (int i = 0; i < 600; ++i) list += "City " + std::to_string(i) + "\t1\tL" + std::to_string(i) + "\n\n";
  EXPECT_EQ(foundAbout(list), (std::vector<Found>{{1025, Kind::kTableFull}}));
  // 512 cities and blank lines after them are no reason to warn.
  EXPECT_EQ(foundAbout(list.substr(0, list.find("City 512")) + "\n\t\n"), std::vector<Found>{});
}

TEST(ListFindings, WithACharacterSetSayWhatWasReplaced) {
  using Field = ListFinding::Field;
  const std::string list = "\xEF\xBB\xBFŁódź\t1\tA\xC3\n"
                           "Zürich\t1\tŽ€\n"
                           "ĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀ\t1\n";
  ListFindings findings;
  readList(list, findings, ReadingOptions{.charset = Charset::kPalmLatin});

  // No byte order mark and no UTF-8 text: with a set, both are expected.
  const struct {
    Kind kind;
    std::size_t line;
    Field field;
    std::string read;
    std::string kept;
    char32_t codePoint;
  } expected[] = {
      {Kind::kCharacterReplaced, 1, Field::kName, "Ł", "L", 0x141},
      {Kind::kCharacterReplaced, 1, Field::kName, "ź", "z", 0x17A},
      {Kind::kNotUtf8, 1, Field::kLabel, "\xC3", "?", 0},
      {Kind::kCharacterReplaced, 2, Field::kLabel, "Ž", "Z", 0x17D},
      // The cut shows what the slot keeps in UTF-8; the replacements are
      // those of the kept part.
      {Kind::kFieldCut, 3, Field::kName, "ĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀĀ", std::string(31, 'A'), 0},
  };
  // 34 characters are replaced, 31 of them on line 3: the first 20 are kept
  // and the others counted.
  ASSERT_EQ(findings.size(), std::size(expected) + 17);
  EXPECT_EQ(findings.notKept(Kind::kCharacterReplaced), 14u);
  EXPECT_EQ(findings.notKept(Kind::kNotUtf8), 0u);
  EXPECT_EQ(findings.notKept(Kind::kFieldCut), 0u);
  // What each finding about a field's text says of it, where its kind says so.
  const auto textOf = [](const ListFinding& finding) {
    return std::visit(
        [](const auto& what) {
          std::tuple<Field, std::string, std::string, char32_t> text{Field::kNone, "", "", 0};
          if constexpr (requires { what.field; }) std::get<0>(text) = what.field;
          if constexpr (requires { what.read; }) std::get<1>(text) = what.read;
          if constexpr (requires { what.kept; }) std::get<2>(text) = what.kept;
          if constexpr (requires { what.codePoint; }) std::get<3>(text) = what.codePoint;
          return text;
        },
        finding.what);
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(findings[i].kind(), expected[i].kind);
    EXPECT_EQ(findings[i].line, expected[i].line);
    EXPECT_EQ(textOf(findings[i]),
              std::tuple(expected[i].field, expected[i].read, expected[i].kept, expected[i].codePoint));
  }
  EXPECT_EQ(findings[4].as<ListFinding::FieldCut>().dropped, "ĀĀĀĀ");
  EXPECT_FALSE(findings[4].as<ListFinding::FieldCut>().splitsCharacter);
  for (std::size_t i = std::size(expected); i < findings.size(); ++i) {
    EXPECT_EQ(findings[i].kind(), Kind::kCharacterReplaced);
    EXPECT_EQ(findings[i].as<ListFinding::CharacterReplaced>().codePoint, 0x100u);
  }
}

TEST(ListFindings, KeepTwentyOfEachKindAndCountTheRest) {
  // 25 lines cut short by a NUL, among them 20 with hours out of range and
  // one with hours that are no number.
  std::string list;
  for (int i = 1; i <= 25; ++i) list += (i <= 20 ? "Far\t15\0x\n"s : "Near\t1\0x\n"s);
  list += "Odd\t1h\n";
  ListFindings findings;
  EXPECT_EQ(readList(list, findings).count, 26);

  std::size_t nul = 0;
  std::size_t far = 0;
  std::size_t lastLine = 0;
  for (const ListFinding& finding : findings) {
    EXPECT_GE(finding.line, lastLine) << "in the order of the lines";
    lastLine = finding.line;
    nul += finding.kind() == Kind::kNulEndsLine;
    far += finding.kind() == Kind::kHoursOutOfRange;
  }
  EXPECT_EQ(nul, 20u);
  EXPECT_EQ(far, 20u);
  EXPECT_EQ(findings.size(), 41u);
  EXPECT_EQ(findings[40].kind(), Kind::kHoursNotANumber);
  EXPECT_EQ(findings[40].line, 26u);
  EXPECT_EQ(findings.notKept(Kind::kNulEndsLine), 5u);
  EXPECT_EQ(findings.notKept(Kind::kHoursOutOfRange), 0u);
  EXPECT_EQ(findings.notKept(Kind::kHoursNotANumber), 0u);
}

}  // namespace
}  // namespace zelvorn
