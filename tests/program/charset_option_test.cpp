// End-to-end runs of --charset: converting a UTF-8 list into each set,
// --check, and listing the database back as UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "support/program_test.h"
#include "support/test_support.h"
#include "support/utf16.h"
#include "support/warnings.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using testing::Bytes;
using testing::readBytes;
using testing::RunResult;
using testing::writeFile;

// Real city names, with a byte order mark in front as some editors write it.
const std::string kCities =
    "\xEF\xBB\xBF"
    "Zürich\t1\tZRH\n"
    "São Paulo\t-3\tGRU\n"
    "Reykjavík\t0\tKEF\n"
    "Kraków\t1\tKRK\n"
    "Łódź\t1\tŁÓDŹ\n"
    "東京\t9\t東京\n"
    "大阪\t9\t大阪国際空港\n";

// Adds nothing to ProgramTest; it gives these tests a suite name of their own.
class CharsetOptionTest : public testing::ProgramTest {};

TEST_F(CharsetOptionTest, ConvertsListsAndListsThemBack) {
  const struct {
    // One case writes the option with a space and the other with an equals sign, so that both
    // forms are run.
    std::string option;
    // The list as it is stored, byte for byte.
    std::string stored;
    // The whole error output, in the order of the list, with the name before the label. A
    // character that stands in both fields is reported for each. In palm-latin the label of six
    // kanji draws no warning about its length, because it is measured as stored: six question
    // marks fit in nine bytes.
    std::string warnings;
    // What --list prints, in UTF-8. Replaced characters do not come back: "Łódź" is stored with a
    // plain L and z, and is listed as "Lódz".
    std::string listed;
  } cases[] = {
      {"--charset palm-latin",
       "Z\xFCrich\t1\tZRH\nS\xE3o Paulo\t-3\tGRU\nReykjav\xEDk\t0\tKEF\nKrak\xF3w\t1\tKRK\n"
       "L\xF3" "dz\t1\tL\xD3" "DZ\n??\t9\t??\n??\t9\t??????\n",
       "c.txt:5: warning: the name holds U+0141 \"Ł\", which the character set lacks; stored \"L\" instead\n"
       "c.txt:5: warning: the name holds U+017A \"ź\", which the character set lacks; stored \"z\" instead\n"
       "c.txt:5: warning: the label holds U+0141 \"Ł\", which the character set lacks; stored \"L\" instead\n"
       "c.txt:5: warning: the label holds U+0179 \"Ź\", which the character set lacks; stored \"Z\" instead\n"
       "c.txt:6: warning: the name holds U+6771 \"東\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:6: warning: the name holds U+4EAC \"京\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:6: warning: the label holds U+6771 \"東\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:6: warning: the label holds U+4EAC \"京\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the name holds U+5927 \"大\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the name holds U+962A \"阪\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the label holds U+5927 \"大\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the label holds U+962A \"阪\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the label holds U+56FD \"国\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the label holds U+969B \"際\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the label holds U+7A7A \"空\", which the character set lacks; stored \"?\" instead\n"
       "c.txt:7: warning: the label holds U+6E2F \"港\", which the character set lacks; stored \"?\" instead\n",
       "Zürich\t1\tZRH\nSão Paulo\t-3\tGRU\nReykjavík\t0\tKEF\nKraków\t1\tKRK\nLódz\t1\tLÓDZ\n"
       "??\t9\t??\n??\t9\t??????\n"},
      // Code page 932 has no accented Latin letters; a label of six kanji
      // is cut after four, the most that nine bytes hold.
      {"--charset=shift-jis",
       "Zurich\t1\tZRH\nSao Paulo\t-3\tGRU\nReykjavik\t0\tKEF\nKrakow\t1\tKRK\nLodz\t1\tLODZ\n"
       "\x93\x8C\x8B\x9E\t9\t\x93\x8C\x8B\x9E\n\x91\xE5\x8D\xE3\t9\t\x91\xE5\x8D\xE3\x8D\x91\x8D\xDB\n",
       "c.txt:1: warning: the name holds U+00FC \"ü\", which the character set lacks; stored \"u\" instead\n"
       "c.txt:2: warning: the name holds U+00E3 \"ã\", which the character set lacks; stored \"a\" instead\n"
       "c.txt:3: warning: the name holds U+00ED \"í\", which the character set lacks; stored \"i\" instead\n"
       "c.txt:4: warning: the name holds U+00F3 \"ó\", which the character set lacks; stored \"o\" instead\n"
       "c.txt:5: warning: the name holds U+0141 \"Ł\", which the character set lacks; stored \"L\" instead\n"
       "c.txt:5: warning: the name holds U+00F3 \"ó\", which the character set lacks; stored \"o\" instead\n"
       "c.txt:5: warning: the name holds U+017A \"ź\", which the character set lacks; stored \"z\" instead\n"
       "c.txt:5: warning: the label holds U+0141 \"Ł\", which the character set lacks; stored \"L\" instead\n"
       "c.txt:5: warning: the label holds U+00D3 \"Ó\", which the character set lacks; stored \"O\" instead\n"
       "c.txt:5: warning: the label holds U+0179 \"Ź\", which the character set lacks; stored \"Z\" instead\n"
       "c.txt:7: warning: label is longer than 9 bytes; kept \"大阪国際\" and dropped \"空港\"\n",
       "Zurich\t1\tZRH\nSao Paulo\t-3\tGRU\nReykjavik\t0\tKEF\nKrakow\t1\tKRK\nLodz\t1\tLODZ\n"
       "東京\t9\t東京\n大阪\t9\t大阪国際\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // The byte order mark that kCities starts with appears neither in the stored text nor in the
    // warnings: with a set chosen it is dropped silently.
    writeFile(dir_ / "c.txt", kCities);
    const RunResult converted = run(c.option + " c");
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.out, "");
    EXPECT_EQ(converted.err, c.warnings);
    const Bytes database = readBytes(dir_ / "c.pdb");
    // Compares the whole file and not just the cities, so a change anywhere in the database shows
    // up here.
    EXPECT_EQ(database, plainDatabase(c.stored));

    const RunResult checked = run(c.option + " --check c");
    // --check gives the same warnings as converting, but ends in status 5 because of them, where
    // converting ends in 0.
    EXPECT_EQ(checked.status, 5);
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(checked.err, c.warnings);
    // Both cases have warnings, so the empty error output shows that -q holds them back.
    EXPECT_EQ(run(c.option + " -q c").err, "");

    // The quiet run above used the same option and list, so c.pdb still holds text in the set that
    // is named here.
    const RunResult listed = run("--list " + c.option + " c.pdb");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, c.listed);

    // The listing holds only the set's characters: it converts silently to
    // the same database.
    writeFile(dir_ / "again.txt", listed.out);
    // The substitutes are ordinary letters and question marks by now, so the warnings of the first
    // conversion do not return.
    const RunResult again = run(c.option + " again");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    // The two lists have different file names, yet the databases must be equal to the last byte,
    // so nothing in a database may depend on the name of its list.
    EXPECT_EQ(readBytes(dir_ / "again.pdb"), database);
  }
}

// Lists as Windows editors save them: UTF-16 with its byte order mark, and
// text of the Windows code page of the handhelds.
TEST_F(CharsetOptionTest, ReadsListsAsWindowsSavesThem) {
  // The start of the notice that both cases of Windows text share; each adds the code page that
  // belongs to its set, Windows-1252 for palm-latin and Windows-932 for shift-jis.
  const std::string windowsText = "c.txt: warning: the list is not UTF-8, so it is read as ";
  const struct {
    std::string option;
    // Raw bytes of the file. In the last case "Oslo", tab, "1", tab, "OSL" and the line feed make
    // 22 bytes without a mark. The NUL behind "O" ends the line's text, and bytes 2 to 19, up to
    // the line feed, are the 18 that the warning counts. The NUL behind the line feed adds no
    // city.
    std::string list;
    // The list as it is stored, byte for byte.
    std::string stored;
    // Empty where the list is read without loss or guesswork: UTF-16 with its mark needs no
    // notice, while text that is taken for a Windows code page gets one.
    std::string warnings;
  } cases[] = {
      {"", testing::utf16le("Zürich\t1\tZRH\r\n"), "Z\xC3\xBCrich\t1\tZRH\n",
       "c.txt:1: warning: the name \"Zürich\" is UTF-8, and the handheld shows its bytes in its own character set "
       "(said once for the list); " + testing::kCharsetAdvice + "\n"},
      {"--charset bytes", testing::utf16be("Oslo\t1\tOSL\n"), "Oslo\t1\tOSL\n", ""},
      {"--charset palm-latin", testing::utf16le("Zürich\t1\tZRH\r\nKöln\t1\n"), "Z\xFCrich\t1\tZRH\nK\xF6ln\t1\n", ""},
      {"--charset palm-latin", testing::utf16be("Zürich\t1\tZRH\n"), "Z\xFCrich\t1\tZRH\n", ""},
      {"--charset shift-jis", testing::utf16le("東京\t9\t東京\n"), "\x93\x8C\x8B\x9E\t9\t\x93\x8C\x8B\x9E\n", ""},
      {"--charset shift-jis", testing::utf16be("大阪\t9\n"), "\x91\xE5\x8D\xE3\t9\n", ""},
      // What Japanese input methods type and Windows stores one way.
      {"--charset shift-jis", "−5℃〜¢£¬‖\t9\n", "\x81\x7C" "5\x81\x8E\x81\x60\x81\x91\x81\x92\x81\xCA\x81\x61\t9\n", ""},
      {"--charset shift-jis", testing::utf16le("値−1\t9\n"), "\x92\x6C\x81\x7C" "1\t9\n", ""},
      {"--charset palm-latin", "Z\xFCrich\t1\tZRH\nK\xF6ln\t1\t\x80\n", "Z\xFCrich\t1\tZRH\nK\xF6ln\t1\t\x80\n",
       windowsText + "Windows-1252 text, as Western European Windows editors save it\n"},
      {"--charset shift-jis", "\x93\x8C\x8B\x9E\t9\t\xB5\xBB\xB6\n", "\x93\x8C\x8B\x9E\t9\t\xB5\xBB\xB6\n",
       windowsText + "Windows-932 (Shift-JIS) text, as Japanese Windows editors save it\n"},
      {"", testing::utf16("Oslo\t1\tOSL\n", false), "O\n",
       "c.txt: warning: the list reads like UTF-16 without a byte order mark (every other byte of its start is "
       "zero), but is read byte for byte, so each NUL byte ends its line; save it as UTF-8, or as UTF-16 with a "
       "byte order mark\n"
       "c.txt:1: warning: a NUL byte ends the line early; the 18 bytes after it are ignored\n"},
  };
  for (const auto& c : cases) {
    // Several cases share an option, so the list is needed as well to tell which of them failed.
    SCOPED_TRACE(c.option + " " + c.list);
    writeFile(dir_ / "c.txt", c.list);
    const RunResult converted = run(c.option + " c");
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.out, "");
    EXPECT_EQ(converted.err, c.warnings);
    EXPECT_EQ(readBytes(dir_ / "c.pdb"), plainDatabase(c.stored));
    const RunResult checked = run(c.option + " --check c");
    // The status of --check depends on whether there was something to warn about; the conversion
    // above ends in 0 either way.
    EXPECT_EQ(checked.status, c.warnings.empty() ? 0 : 5);
    EXPECT_EQ(checked.err, c.warnings);
  }
}

TEST_F(CharsetOptionTest, WithoutASetTheListIsCopiedByteForByte) {
  writeFile(dir_ / "c.txt", kCities);
  // Leaving the option out and naming the set "bytes", in either spelling, must give the same
  // results.
  for (const std::string option : {"", "--charset bytes", "--charset=bytes"}) {
    SCOPED_TRACE(option);
    const RunResult converted = run(option + " c");
    EXPECT_EQ(converted.status, 0);
    // Searches for parts of the output, so other warnings for this list, such as the one for its
    // overlong label, are not pinned here.
    EXPECT_NE(converted.err.find("c.txt:1: warning: the list starts with a UTF-8 byte order mark"), std::string::npos);
    EXPECT_NE(converted.err.find("convert it with --charset palm-latin"), std::string::npos);
    // The byte order mark is stored as well, as the first three bytes of the first name.
    EXPECT_EQ(readBytes(dir_ / "c.pdb"), plainDatabase(kCities));
    // Each kanji takes three bytes in UTF-8, so nine bytes of the last label hold 大阪国. The
    // expected text is therefore kCities up to the last 国, plus its three bytes and a line feed.
    // This comes out in whole characters only because nine is a multiple of three.
    EXPECT_EQ(run("--list " + option + " c.pdb").out, kCities.substr(0, kCities.rfind("国") + 3) + "\n");
  }
}

TEST_F(CharsetOptionTest, CutsFallBetweenWholeCharacters) {
  // Sixteen kanji are 32 bytes: the name keeps fifteen. A name of 30 bytes
  // and an ASCII letter fits; one more kanji would not.
  const std::string kanji = "東京都千代田区霞が関一丁目二番地";
  // The second name is 32 bytes in UTF-8, as å takes two, but 31 once å has become "a". It fits
  // without a cut, which shows that the limit applies to the stored bytes. Its label is ten bytes,
  // one too many.
  writeFile(dir_ / "c.txt", kanji + "\t9\nå" + std::string(30, 'x') + "\t1\t\xFFxxxxxxxxx\n");
  const RunResult converted = run("--charset shift-jis c");
  EXPECT_EQ(converted.status, 0);
  // Also shows that the single \xFF does not turn the list into Windows text: there is no such
  // notice, and the kanji are still read as UTF-8. The bad byte becomes "?", which takes one of
  // the label's nine bytes.
  EXPECT_EQ(converted.err,
            "c.txt:1: warning: name is longer than 31 bytes; kept \"東京都千代田区霞が関一丁目二番\" and dropped "
            "\"地\"\n"
            "c.txt:2: warning: the name holds U+00E5 \"å\", which the character set lacks; stored \"a\" instead\n"
            "c.txt:2: warning: label is longer than 9 bytes; kept \"?xxxxxxxx\" and dropped \"x\"\n"
            "c.txt:2: warning: the label holds \"\\xFF\", which is not UTF-8; stored \"?\" instead\n");
  const RunResult listed = run("--list --charset shift-jis c.pdb");
  EXPECT_EQ(listed.err, "");
  // The first line had no label field, but it is listed with a tab behind the hours and an empty
  // label.
  EXPECT_EQ(listed.out, "東京都千代田区霞が関一丁目二番\t9\t\na" + std::string(30, 'x') + "\t1\t?xxxxxxxx\n");
}

TEST_F(CharsetOptionTest, ListingShowsBytesWithoutMeaning) {
  // Bytes a byte-for-byte conversion stored that mean nothing in the set.
  writeFile(dir_ / "c.txt", "Oslo\x81\t1\tOSL\nOsaka\t9\tKIX\x9E\n");
  // Converts without a set, so that 0x81 and 0x9E reach the database unchanged. The listings below
  // need that database, hence the ASSERT.
  ASSERT_EQ(run("c").status, 0);
  const RunResult latin = run("--list --charset palm-latin c.pdb");
  EXPECT_EQ(latin.status, 0);
  // EF BF BD is U+FFFD in UTF-8; each byte without a meaning is listed as one of them.
  EXPECT_EQ(latin.out, "Oslo\xEF\xBF\xBD\t1\tOSL\nOsaka\t9\tKIX\xEF\xBF\xBD\n");
  // Records are numbered from 1 in messages. The name and the label are told apart, and listing
  // still ends in status 0.
  EXPECT_EQ(latin.err,
            "c.pdb: record 1: warning: its name holds bytes with no meaning in palm-latin, listed as "
            "U+FFFD; it is listed as closely as a list line allows.\n"
            "c.pdb: record 2: warning: its label holds bytes with no meaning in palm-latin, listed as "
            "U+FFFD; it is listed as closely as a list line allows.\n");

  // In Shift-JIS 0x81 is a lead byte, with no trail byte behind it.
  const RunResult japanese = run("--list --charset shift-jis c.pdb");
  // 0x9E is a lead byte too, and it is the last byte of its label, so the listing matches the one
  // for palm-latin although the reason differs.
  EXPECT_EQ(japanese.out, "Oslo\xEF\xBF\xBD\t1\tOSL\nOsaka\t9\tKIX\xEF\xBF\xBD\n");
  EXPECT_NE(japanese.err.find("record 1: warning: its name holds bytes with no meaning in shift-jis"),
            std::string::npos);
}

}  // namespace
}  // namespace zelvorn
