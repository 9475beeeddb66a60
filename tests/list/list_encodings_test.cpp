#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "list/city_list_reader.h"
#include "list/list_findings.h"
#include "support/lists.h"
#include "support/test_support.h"
#include "support/utf16.h"
#include "system/block_reader.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using testing::Backing;
using testing::utf16;
using testing::utf16be;
using testing::utf16le;
using Strings = std::vector<std::string>;
using testing::Found;
using Kind = ListFinding::Kind;

struct Read {
  // Each city as "name|minutes|label", the name and label as stored.
  Strings cities;
  // Each finding's line and kind.
  std::vector<Found> found;
};

Read readAs(const std::string& list, Charset charset, Backing backing = Backing::kTemporaryFile,
            ListFormat format = ListFormat::kTab) {
  CityTable table;
  ListFindings findings;
  const ReadingOptions options{.charset = charset, .format = format};
  EXPECT_FALSE(testing::readListBytes(list, table, &findings, &options, backing).has_value());
  Read read;
  for (std::int32_t i = 0; i < table.count; ++i) {
    const CityRecord& city = table.slots[i];
    read.cities.push_back(std::string(city.cityName.data()) + "|" + std::to_string(city.offsetMinutes) + "|" +
                          std::string(city.label.data()));
  }
  read.found = testing::foundIn(findings);
  return read;
}

// The note on the list as a whole that it was taken as its handhelds'
// Windows code page.
const Found kWindowsText{0, Kind::kWindowsText};

// A list in some encoding, read with `charset`, and what it gives.
struct EncodedList {
  std::string list;
  Charset charset;
  Strings cities;
  std::vector<Found> found;
};

TEST(ListEncodings, ListsInUtf16AndWindowsCodePages) {
  const EncodedList cases[] = {
      // A byte order mark for UTF-16 makes the list UTF-16; without a set
      // its text is stored as UTF-8.
      {utf16le("Zürich\t1\tZRH\r\nOslo\t1\n"),
       Charset::kBytes,
       {"Z\xC3\xBCrich|60|ZRH", "Oslo|60|"},
       {{1, Kind::kUtf8Text}}},
      {utf16be("Zürich\t1\tZRH\n"),
       Charset::kBytes,
       {"Z\xC3\xBCrich|60|ZRH"},
       {{1, Kind::kUtf8Text}}},
      {utf16le("Oslo\t1\tOSL\n"), Charset::kBytes, {"Oslo|60|OSL"}, {}},
      {utf16le("Zürich\t1\tZRH\r\nŁódź\t1\n"),
       Charset::kPalmLatin,
       {"Z\xFCrich|60|ZRH", "L\xF3" "dz|60|"},
       {{2, Kind::kCharacterReplaced}, {2, Kind::kCharacterReplaced}}},
      {utf16be("Zürich\t1\tZRH\n"), Charset::kPalmLatin, {"Z\xFCrich|60|ZRH"}, {}},
      {utf16le("東京\t9\t東京\n"), Charset::kShiftJis, {"\x93\x8C\x8B\x9E|540|\x93\x8C\x8B\x9E"}, {}},
      {utf16be("大阪\t9\tｵｻｶ\n"), Charset::kShiftJis, {"\x91\xE5\x8D\xE3|540|\xB5\xBB\xB6"}, {}},
      // A character beyond U+FFFF comes from its surrogate pair; a lone
      // surrogate, and an odd last byte, are no character.
      {utf16le("Smile 😀\t1\n"),
       Charset::kPalmLatin,
       {"Smile ?|60|"},
       {{1, Kind::kCharacterReplaced}}},
      {"\xFF\xFE" "A\0\x00\xD8\t\0" "1\0\n\0"s,
       Charset::kPalmLatin,
       {"A?|60|"},
       {{1, Kind::kCharacterReplaced}}},
      {"\xFF\xFE" "A\0\t\0" "1\0\t\0B"s,
       Charset::kPalmLatin,
       {"A|60|?"},
       {{1, Kind::kCharacterReplaced}}},
      // A UTF-16 list whose text is only the mark holds no city.
      {"\xFF\xFE", Charset::kBytes, {}, {{0, Kind::kNoCities}}},

      // Not UTF-8, with a set: the Windows code page of its handhelds.
      {"Z\xFCrich\t1\tZRH\nK\xF6ln\t1\t\x80\n",
       Charset::kPalmLatin,
       {"Z\xFCrich|60|ZRH", "K\xF6ln|60|\x80"},
       {kWindowsText}},
      {"\x8Elina\t1\t\x9B\n",
       Charset::kPalmLatin,
       {"Zlina|60|?"},
       {kWindowsText, {1, Kind::kCharacterReplaced}, {1, Kind::kCharacterReplaced}}},
      // 0x81 means nothing in code page 1252.
      {"A\x81\t1\n",
       Charset::kPalmLatin,
       {"A?|60|"},
       {kWindowsText, {1, Kind::kCharacterReplaced}}},
      {"\x93\x8C\x8B\x9E\t9\t\xB5\xBB\xB6\n", Charset::kShiftJis, {"\x93\x8C\x8B\x9E|540|\xB5\xBB\xB6"}, {kWindowsText}},
      {"Z\xFCrich\t1\n",
       Charset::kShiftJis,
       {"Z?rich|60|"},
       {kWindowsText, {1, Kind::kCharacterReplaced}}},
      // A lead byte at the end of the list is no character.
      {"A\t1\t\x93", Charset::kShiftJis, {"A|60|?"},
       {kWindowsText, {1, Kind::kCharacterReplaced}}},

      // Without a set, bytes stay bytes.
      {"Z\xFCrich\t1\n", Charset::kBytes, {"Z\xFCrich|60|"}, {}},
      // A UTF-8 mark, or more well-formed UTF-8 than bytes that are none,
      // keeps the list UTF-8.
      {"\xEF\xBB\xBFZ\xFCrich\t1\n",
       Charset::kPalmLatin,
       {"Z?rich|60|"},
       {{1, Kind::kNotUtf8}}},
      {"Zürich\t1\tÅ\xFF\n",
       Charset::kPalmLatin,
       {"Z\xFCrich|60|\xC5?"},
       {{1, Kind::kNotUtf8}}},
      {"Zürich\t1\nK\xF6ln\t1\n", Charset::kPalmLatin, {"Z\xC3\xBCrich|60|", "K\xF6ln|60|"}, {kWindowsText}},

      // UTF-16 without its mark is read byte for byte, with a warning.
      {utf16("London\t0\tGMT\n", false),
       Charset::kBytes,
       {"L|0|"},
       {{0, Kind::kUtf16WithoutMark}, {1, Kind::kNulEndsLine}}},
      {utf16("London\t0\tGMT\n", true),
       Charset::kPalmLatin,
       {},
       {{0, Kind::kUtf16WithoutMark}, {1, Kind::kNulEndsLine}, {0, Kind::kNoCities}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const Read read = readAs(c.list, c.charset);
    EXPECT_EQ(read.cities, c.cities);
    EXPECT_EQ(read.found, c.found);
  }
}

// A spreadsheet's comma-separated list is decoded as a tab-separated one is:
// Excel's "Unicode" exports are UTF-16, its plain CSV the Windows code page.
TEST(ListEncodings, CommaSeparatedListsAreDecodedAlike) {
  const EncodedList cases[] = {
      {utf16le("City;Offset;Label\r\nZürich;1;ZRH\r\nMumbai;5,5;IST\r\n"),
       Charset::kPalmLatin,
       {"Z\xFCrich|60|ZRH", "Mumbai|330|IST"},
       {{1, Kind::kCsvHeader}}},
      {utf16be("Zürich,1,ZRH\n"), Charset::kPalmLatin, {"Z\xFCrich|60|ZRH"}, {}},
      {"Z\xFCrich,1,ZRH\n", Charset::kPalmLatin, {"Z\xFCrich|60|ZRH"}, {kWindowsText}},
  };
  for (const auto& c : cases) {
    const Read read = readAs(c.list, c.charset, Backing::kTemporaryFile, ListFormat::kCsv);
    EXPECT_EQ(read.cities, c.cities) << c.list;
    EXPECT_EQ(read.found, c.found) << c.list;
  }
}

// A list saved as UTF-16 is a spreadsheet's "Unicode text": it is read as
// CSV, named .txt or not, its separator found from its first line (a tab in
// these exports), its quotes taken away, its header row skipped with a note
// and its cells positional. The same bytes in UTF-8 are lines of the tab
// rules, quotes and header stored as written.
TEST(ListEncodings, AUtf16ListIsReadAsCsv) {
  const std::string exported =
      "\"City\"\t\"Hours\"\t\"Label\"\r\n\"Zürich\"\t1\t\"ZRH\"\r\n\"The \"\"Big\"\" Apple\"\t-5\t\"E T\"\r\n";
  const EncodedList cases[] = {
      {utf16le(exported),
       Charset::kPalmLatin,
       {"Z\xFCrich|60|ZRH", "The \"Big\" Apple|-300|E T"},
       {{1, Kind::kCsvHeader}}},
      {utf16be(exported),
       Charset::kPalmLatin,
       {"Z\xFCrich|60|ZRH", "The \"Big\" Apple|-300|E T"},
       {{1, Kind::kCsvHeader}}},
      {utf16le("London,0,GMT\nOslo;1\n"), Charset::kBytes, {"London|0|GMT", "Oslo;1|0|"}, {}},
      {utf16le("Oslo\t\t1\n"), Charset::kBytes, {"Oslo|0|1"}, {}},
      {utf16le("\"Oslo\"\n"), Charset::kBytes, {"Oslo|0|"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    for (const ListFormat format : {ListFormat::kTab, ListFormat::kCsv}) {
      const Read read = readAs(c.list, c.charset, Backing::kTemporaryFile, format);
      EXPECT_EQ(read.cities, c.cities);
      EXPECT_EQ(read.found, c.found);
    }
  }
  const Read utf8 = readAs(exported, Charset::kPalmLatin);
  EXPECT_EQ(utf8.cities, (Strings{"\"City\"|31424|\"Label\"", "\"Z\xFCrich\"|60|\"ZRH\"",
                                  "\"The \"\"Big\"\" Apple\"|-300|\"E T\""}));
  EXPECT_NE(std::find(utf8.found.begin(), utf8.found.end(), Found{1, Kind::kHoursNotANumber}), utf8.found.end());
  EXPECT_NE(std::find(utf8.found.begin(), utf8.found.end(), Found{2, Kind::kQuoted}), utf8.found.end());
}

// The "Unicode text" that LibreOffice Calc saves, made from
// fixtures/unicode_text_source.csv by fixtures/make_unicode_text.sh.
TEST(ListEncodings, ReadsTheUnicodeTextASpreadsheetSaves) {
  const std::string exported =
      testing::readFile(std::string(ZELVORN_SOURCE_DIR) + "/tests/list/fixtures/unicode_text.txt");
  ASSERT_TRUE(exported.starts_with("\xFF\xFE\"\0C\0"s));
  const Read read = readAs(exported, Charset::kPalmLatin);
  EXPECT_EQ(read.cities, (Strings{"London|0|GMT", "Z\xFCrich|60|CET", "S\xE3o Paulo|-180|BRT",
                                  "Washington, D.C.|-300|EST", "St. John's|-210|NST",
                                  "The \"Big\" Apple|-300|E T", "Mumbai|330|IST", "Reykjav\xEDk|0|"}));
  EXPECT_EQ(read.found, (std::vector<Found>{{1, Kind::kCsvHeader}}));
}

// A file of NUL bytes, and short or uneven runs of them, read nothing like
// UTF-16.
TEST(ListEncodings, NulBytesAloneDoNotReadLikeUtf16) {
  for (const std::string& list : {std::string(100, '\0'), "a\0b\0c\0\n"s, "Oslo\t1\0\n"s + std::string(40, '\0')}) {
    for (const auto& [line, kind] : readAs(list, Charset::kBytes).found) {
      EXPECT_NE(kind, Kind::kUtf16WithoutMark) << line;
    }
  }
}

// A character that the end of a block cuts, a surrogate pair of UTF-16 or a
// pair of code page 932, is put together again from both blocks, wherever
// the stream is read from.
TEST(ListEncodings, CharactersCutByTheEndOfABlockComeTogether) {
  const auto filler = [](std::size_t length) {
    std::string lines;
    while (lines.size() + 1000 < length) lines += "F\t0\tF\t" + std::string(994, 'x') + "\n";
    return lines + "F\t0\tF\t" + std::string(length - lines.size() - 7, 'x') + "\n";
  };
  for (const std::size_t boundary : {BlockReader::kLeadBlockSize, BlockReader::kBlockSize}) {
    SCOPED_TRACE(boundary);
    // The pair's first byte is the block's last; the list is longer than a
    // block, so that it is read in more than one.
    std::string japanese = "\x93\x8C\t9\n" + filler(boundary - 1 - 5);
    japanese += "\x8B\x9E\t9\n" + std::string(2 * boundary, '\n');
    // The surrogate pair starts two bytes before the block's end.
    std::string smile = utf16le("A\t1\n" + filler((boundary - 2 - 2 - 8) / 2));
    smile += utf16("😀\t1\n" + std::string(boundary, '\n'), false);
    ASSERT_EQ(japanese.substr(boundary - 1, 2), "\x8B\x9E");
    ASSERT_EQ(smile.substr(boundary - 2, 4), utf16("😀", false));
    for (const Backing backing : {Backing::kTemporaryFile,
#ifndef _WIN32
                                  Backing::kMemory
#endif
         }) {
      const Read kanji = readAs(japanese, Charset::kShiftJis, backing);
      ASSERT_FALSE(kanji.cities.empty());
      EXPECT_EQ(kanji.cities.front(), "\x93\x8C|540|");
      EXPECT_EQ(kanji.cities.back(), "\x8B\x9E|540|");
      EXPECT_EQ(kanji.found, std::vector<Found>{kWindowsText});
      const Read smiled = readAs(smile, Charset::kPalmLatin, backing);
      ASSERT_FALSE(smiled.cities.empty());
      EXPECT_EQ(smiled.cities.back(), "?|60|");
      ASSERT_EQ(smiled.found.size(), 1u);
      EXPECT_EQ(smiled.found[0].second, Kind::kCharacterReplaced);
    }
  }
}

}  // namespace
}  // namespace zelvorn
