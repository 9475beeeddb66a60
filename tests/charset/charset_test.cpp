/*
 * Checks the conversion between UTF-8 fields and the bytes of a character set, in both directions.
 * Tables of EncodeCase rows go through expectEncodes, which calls encodeField and compares the
 * stored bytes, the cut, the kept text and the substitutions; DecodeCase rows do the like for
 * decodeField. Fixed rows pin down single rules, then random texts go out and back to show that
 * the two directions agree, whole and cut. The last test walks the fallback tables themselves, so
 * a changed table is checked without a new row. The tests share no state beyond the constants and
 * helpers.
 */
#include "charset/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "charset/charset_tables.h"
#include "support/characters.h"

namespace zelvorn {
namespace {

// Slot sizes in stored bytes, on which the cut cases turn. Both are odd, so a text of double-byte
// characters alone cannot fill either: 15 pairs take 30 of 31 bytes, and 4 pairs take 8 of 9.
constexpr std::size_t kName = 31;
constexpr std::size_t kLabel = 9;
// Large enough that no text encoded with it is cut: the longest random one has 40 characters of at
// most two bytes, so 80 bytes.
constexpr std::size_t kNoLimit = 1000;

using Kind = Substitution::Kind;
using testing::charactersOf;

// One expected replacement, compared in the order of the field. For bytes that are not UTF-8
// codePoint is 0, as they name no character.
struct ExpectedSubstitution {
  Kind kind;
  char32_t codePoint;
  // The replaced bytes just as they stood in the field, so a stray 0xFF appears here raw.
  std::string read;
  // The replacement as UTF-8, not as the set's bytes: for ộ in Palm Latin this is "ô", two bytes,
  // while the field stores the one byte F4.
  std::string stored;
};

// One call of encodeField with its whole expected result. An empty substitutions list is a claim
// too: nothing was replaced.
struct EncodeCase {
  const char* what;
  Charset charset;
  std::string field;
  // Counted in bytes of the target set, not in bytes of the UTF-8 field and not in characters.
  std::size_t limit;
  std::string bytes;
  std::vector<ExpectedSubstitution> substitutions;
  bool cut;
  // The stored bytes read back as UTF-8, hence with the replacements in it: "Łódź" is kept as
  // "Lódz" in Palm Latin. For kBytes it is the copied bytes, even where they end in half a
  // character.
  std::string kept;
};

std::string describe(const std::vector<Substitution>& substitutions) {
  std::string out;
  for (const Substitution& s : substitutions) {
    // The kind decides, not the code point: the 0 that comes with bytes that are not UTF-8 would
    // otherwise print like a real NUL character.
    out += (s.kind == Kind::kMissing ? formatCodePoint(s.codePoint) : std::string("not UTF-8"));
    out += " [" + s.read + "] -> [" + s.stored + "]; ";
  }
  return out;
}

void expectEncodes(const EncodeCase& c) {
  // Adds the row's description to each failure below, since the line numbers are the same for
  // every row.
  SCOPED_TRACE(c.what);
  const EncodedField field = encodeField(c.field, c.charset, c.limit);
  EXPECT_EQ(field.bytes, c.bytes);
  EXPECT_EQ(field.cut, c.cut);
  EXPECT_EQ(field.keptUtf8, c.kept);
  // The assertion guards the loop, which indexes both lists up to the expected size. On a mismatch
  // it returns from this helper only, so the caller goes on with its next row, and the message
  // shows the whole list that came back.
  ASSERT_EQ(field.substitutions.size(), c.substitutions.size()) << describe(field.substitutions);
  for (std::size_t i = 0; i < c.substitutions.size(); ++i) {
    EXPECT_EQ(field.substitutions[i].kind, c.substitutions[i].kind) << i;
    EXPECT_EQ(field.substitutions[i].codePoint, c.substitutions[i].codePoint) << i;
    EXPECT_EQ(field.substitutions[i].read, c.substitutions[i].read) << i;
    EXPECT_EQ(field.substitutions[i].stored, c.substitutions[i].stored) << i;
  }
}

// Names match exactly: another case, an underscore for the hyphen, a trailing space or an empty
// name gives no set.
TEST(CharsetTest, NamesOnTheCommandLine) {
  const struct {
    const char* name;
    std::optional<Charset> charset;
  } cases[] = {
      {"bytes", Charset::kBytes},     {"palm-latin", Charset::kPalmLatin},
      {"shift-jis", Charset::kShiftJis}, {"Palm-Latin", std::nullopt},
      {"shift_jis", std::nullopt},    {"cp1252", std::nullopt},
      {"", std::nullopt},             {"bytes ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charsetNamed(c.name), c.charset) << c.name;
    if (c.charset) {
      // The two functions must be inverse, so that a name shown to the user can be typed back.
      EXPECT_EQ(charsetName(*c.charset), c.name);
    }
  }
}

// Each set after kBytes has its entry, found by its name.
TEST(CharsetTest, HasAnEntryForEachSet) {
  // One less than the number of sets, because kBytes copies bytes and has no entry.
  ASSERT_EQ(charsetEntries().size(), kCharsets - 1);
  for (const CharsetEntry& entry : charsetEntries()) {
    // Compares addresses, so charsetEntry has to return the element of the table itself and not a
    // copy or an equal entry elsewhere.
    EXPECT_EQ(&charsetEntry(entry.charset), &entry);
    EXPECT_EQ(charsetNamed(entry.name), entry.charset);
    EXPECT_NE(entry.tables, nullptr);
  }
  EXPECT_EQ(charsetEntry(Charset::kShiftJis).windowsText, TextEncoding::kWindows932);
  EXPECT_EQ(charsetEntry(Charset::kPalmLatin).windowsText, TextEncoding::kWindows1252);
}

// Upper-case hexadecimal, padded to at least four digits and as long as needed beyond that: 0x41
// gives U+0041, 0x1F600 gives U+1F600.
TEST(CharsetTest, FormatsCodePoints) {
  EXPECT_EQ(formatCodePoint(0x41), "U+0041");
  EXPECT_EQ(formatCodePoint(0x141), "U+0141");
  EXPECT_EQ(formatCodePoint(0xFFFD), "U+FFFD");
  EXPECT_EQ(formatCodePoint(0x1F600), "U+1F600");
  EXPECT_EQ(formatCodePoint(0x10FFFF), "U+10FFFF");
}

TEST(CharsetTest, EncodesPalmLatin) {
  const Charset latin = Charset::kPalmLatin;
  // Some literals are split in two, as in "L\xF3" "dz": a hex escape takes every hex digit that
  // follows, so the d would become part of it. Literals holding a NUL or a control byte are given
  // with their length where the row needs all bytes counted.
  const EncodeCase cases[] = {
      {"letters of the set", latin, "Zürich São Paulo Reykjavík", kName,
       "Z\xFCrich S\xE3o Paulo Reykjav\xEDk", {}, false, "Zürich São Paulo Reykjavík"},
      {"the characters code page 1252 puts in 0x80 to 0x9F", latin, "€ Œuvre Šibenik Ÿ „…“ ™", kName,
       "\x80 \x8Cuvre \x8Aibenik \x9F \x84\x85\x93 \x99", {}, false, "€ Œuvre Šibenik Ÿ „…“ ™"},
      {"the card suits of Palm OS", latin, "♦♣♥♠", kName, "\x8D\x8E\x8F\x90", {}, false, "♦♣♥♠"},
      {"Z and z with caron, which Palm OS lacks, lose it", latin, "Žabljak Ždiar ž", kName, "Zabljak Zdiar z",
       {{Kind::kMissing, 0x17D, "Ž", "Z"}, {Kind::kMissing, 0x17D, "Ž", "Z"}, {Kind::kMissing, 0x17E, "ž", "z"}},
       false, "Zabljak Zdiar z"},
      {"a single angle quotation mark that Palm OS lacks", latin, "‹a›", kName, "\x8B" "a?",
       {{Kind::kMissing, 0x203A, "›", "?"}}, false, "‹a?"},
      {"ASCII, controls and all, is itself", latin, std::string("a\x01\r\x7F~\\", 6), kName,
       std::string("a\x01\r\x7F~\\", 6), {}, false, std::string("a\x01\r\x7F~\\", 6)},
      {"Latin letters the set lacks become their letter without the diacritic", latin, "Łódź", kName,
       "L\xF3" "dz",
       {{Kind::kMissing, 0x141, "Ł", "L"}, {Kind::kMissing, 0x17A, "ź", "z"}}, false, "Lódz"},
      {"double acute, comma below", latin, "Győr, București", kName, "Gyor, Bucuresti",
       {{Kind::kMissing, 0x151, "ő", "o"}, {Kind::kMissing, 0x219, "ș", "s"}}, false, "Gyor, Bucuresti"},
      {"a letter keeps the diacritic the set holds", latin, "Hà Nội", kName, "H\xE0 N\xF4i",
       {{Kind::kMissing, 0x1ED9, "ộ", "ô"}}, false, "Hà Nôi"},
      {"stroke, bar and middle dot, which Unicode does not decompose", latin, "ŀđħ", kName, "ldh",
       {{Kind::kMissing, 0x140, "ŀ", "l"}, {Kind::kMissing, 0x111, "đ", "d"}, {Kind::kMissing, 0x127, "ħ", "h"}},
       false, "ldh"},
      {"letters without a diacritic, and not Latin, become ?", latin, "ıΑǅ", kName, "???",
       {{Kind::kMissing, 0x131, "ı", "?"}, {Kind::kMissing, 0x391, "Α", "?"}, {Kind::kMissing, 0x1C5, "ǅ", "?"}},
       false, "???"},
      {"other characters become ?", latin, "東京 → 😀", kName, "?? ? ?",
       {{Kind::kMissing, 0x6771, "東", "?"},
        {Kind::kMissing, 0x4EAC, "京", "?"},
        {Kind::kMissing, 0x2192, "→", "?"},
        {Kind::kMissing, 0x1F600, "😀", "?"}},
       false, "?? ? ?"},
      {"a stray byte", latin, "a\xFF" "b\x80", kName, "a?b?",
       {{Kind::kNotUtf8, 0, "\xFF", "?"}, {Kind::kNotUtf8, 0, "\x80", "?"}}, false, "a?b?"},
      {"a character cut short is one ?", latin, "\xE2\x82x\xC3", kName, "?x?",
       {{Kind::kNotUtf8, 0, "\xE2\x82", "?"}, {Kind::kNotUtf8, 0, "\xC3", "?"}}, false, "?x?"},
      {"an overlong NUL is no NUL", latin, std::string("\xC0\x80", 2), kName, "??",
       {{Kind::kNotUtf8, 0, "\xC0", "?"}, {Kind::kNotUtf8, 0, "\x80", "?"}}, false, "??"},
      {"a surrogate", latin, "\xED\xA0\x80", kName, "???",
       {{Kind::kNotUtf8, 0, "\xED", "?"}, {Kind::kNotUtf8, 0, "\xA0", "?"}, {Kind::kNotUtf8, 0, "\x80", "?"}},
       false, "???"},
      {"beyond U+10FFFF", latin, "\xF4\x90\x80\x80", kName, "????",
       {{Kind::kNotUtf8, 0, "\xF4", "?"},
        {Kind::kNotUtf8, 0, "\x90", "?"},
        {Kind::kNotUtf8, 0, "\x80", "?"},
        {Kind::kNotUtf8, 0, "\x80", "?"}},
       false, "????"},
      {"the limit counts the set's bytes, not UTF-8's", latin, "Zürich Flughafen Kloten Terminal", kName,
       "Z\xFCrich Flughafen Kloten Termina", {}, true, "Zürich Flughafen Kloten Termina"},
      {"31 characters fit though their UTF-8 is longer", latin, "Zürich Flughafen Kloten Termin", kName,
       "Z\xFCrich Flughafen Kloten Termin", {}, false, "Zürich Flughafen Kloten Termin"},
      {"a label cut after a two-byte UTF-8 character", latin, "Reykjavík!", kLabel, "Reykjav\xEDk", {}, true,
       "Reykjavík"},
      {"nothing is said about what the cut drops", latin, "abcdefghŁ\xFF", 8, "abcdefgh", {}, true, "abcdefgh"},
      {"an empty field", latin, "", kName, "", {}, false, ""},
  };
  // A fallback drops no more than it must: ộ becomes ô, which the set holds, and not o. Malformed
  // input gives one ? for a sequence that is merely cut short (E2 82), but one for each byte of a
  // sequence that could never be valid (ED A0 80 gives three).
  for (const EncodeCase& c : cases) expectEncodes(c);
}

TEST(CharsetTest, EncodesShiftJis) {
  const Charset japanese = Charset::kShiftJis;
  // The limit is in bytes, but a pair is stored whole or not at all. With 9 bytes, "東京タワー" stops
  // after four pairs at 8, as the fifth would need 10. With 31 bytes, "ab" and fourteen kanji make
  // 30 and the next would make 32, while "a" and fifteen kanji make exactly 31 and nothing is cut.
  const EncodeCase cases[] = {
      {"kanji", japanese, "東京 大阪", kName, "\x93\x8C\x8B\x9E \x91\xE5\x8D\xE3", {}, false, "東京 大阪"},
      {"half-width katakana are single bytes", japanese, "ｱｲ", kName, "\xB1\xB2", {}, false, "ｱｲ"},
      {"backslash and tilde are ASCII, as code page 932 maps them", japanese, "\\~", kName, "\\~", {}, false,
       "\\~"},
      {"characters that two pairs decode to encode to one of them", japanese, "￢≒∵①ⅰ", kName,
       "\x81\xCA\x81\xE0\x81\xE6\x87\x40\xFA\x40", {}, false, "￢≒∵①ⅰ"},
      // Typed by Japanese input methods, and stored as Windows writes them, at
      // the bytes of the look-alikes they then read back as, and are kept as.
      {"the characters code page 932 stores one way", japanese, "−〜¢£¬‖", kName,
       "\x81\x7C\x81\x60\x81\x91\x81\x92\x81\xCA\x81\x61", {}, false, "－～￠￡￢∥"},
      {"C1 controls become ?", japanese, "\xC2\x80\xC2\x9F", kName, "??",
       {{Kind::kMissing, 0x80, "\xC2\x80", "?"}, {Kind::kMissing, 0x9F, "\xC2\x9F", "?"}}, false, "??"},
      {"Latin letters with diacritics lose them", japanese, "Zürich, Łódź, Ø", kName, "Zurich, Lodz, O",
       {{Kind::kMissing, 0xFC, "ü", "u"},
        {Kind::kMissing, 0x141, "Ł", "L"},
        {Kind::kMissing, 0xF3, "ó", "o"},
        {Kind::kMissing, 0x17A, "ź", "z"},
        {Kind::kMissing, 0xD8, "Ø", "O"}},
       false, "Zurich, Lodz, O"},
      {"a letter loses every mark the set lacks", japanese, "ệ", kName, "e",
       {{Kind::kMissing, 0x1EC7, "ệ", "e"}}, false, "e"},
      {"letters without a diacritic, the yen sign and Hangul become ?", japanese, "Æß¥한", kName, "????",
       {{Kind::kMissing, 0xC6, "Æ", "?"},
        {Kind::kMissing, 0xDF, "ß", "?"},
        {Kind::kMissing, 0xA5, "¥", "?"},
        {Kind::kMissing, 0xD55C, "한", "?"}},
       false, "????"},
      {"bytes that are no UTF-8 between kanji", japanese, "東\xE6\x9D" "京\xFE", kName, "\x93\x8C?\x8B\x9E?",
       {{Kind::kNotUtf8, 0, "\xE6\x9D", "?"}, {Kind::kNotUtf8, 0, "\xFE", "?"}}, false, "東?京?"},
      {"a label never ends in half a kanji", japanese, "東京タワー", kLabel, "\x93\x8C\x8B\x9E\x83\x5E\x83\x8F",
       {}, true, "東京タワ"},
      {"a name cut before the kanji that would need a 32nd byte", japanese, "ab東京大阪東京大阪東京大阪東京大阪", kName,
       "ab\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3"
       "\x93\x8C\x8B\x9E",
       {}, true, "ab東京大阪東京大阪東京大阪東京"},
      {"one byte and fifteen kanji fill a name exactly", japanese, "a東京大阪東京大阪東京大阪東京大", kName,
       "a\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3"
       "\x93\x8C\x8B\x9E\x91\xE5",
       {}, false, "a東京大阪東京大阪東京大阪東京大"},
      {"a ? fits where a kanji would not", japanese, "東京大阪\xFF", kLabel, "\x93\x8C\x8B\x9E\x91\xE5\x8D\xE3?",
       {{Kind::kNotUtf8, 0, "\xFF", "?"}}, false, "東京大阪?"},
  };
  // A replacement is measured by its own size: after four kanji in 9 bytes one byte is free,
  // enough for the ? that stands for 0xFF.
  for (const EncodeCase& c : cases) expectEncodes(c);
}

// Without a character set the program stores the list's bytes, as it always
// has: a cut may halve a UTF-8 character, and nothing is replaced.
TEST(CharsetTest, BytesAreCopiedUnchanged) {
  // Thirty bytes put the two of ü at positions 31 and 32, so a limit of 31 falls between them and
  // leaves the lone C3.
  const std::string thirtyA(30, 'a');
  const EncodeCase cases[] = {
      {"UTF-8 stays UTF-8", Charset::kBytes, "Zürich", kName, "Zürich", {}, false, "Zürich"},
      {"any byte", Charset::kBytes, "\xFF\x80\xC0", kName, "\xFF\x80\xC0", {}, false, "\xFF\x80\xC0"},
      {"a cut by bytes", Charset::kBytes, thirtyA + "ü", kName, thirtyA + "\xC3", {}, true, thirtyA + "\xC3"},
  };
  for (const EncodeCase& c : cases) expectEncodes(c);
  // Input and output advance together for kBytes, so the half of ü that was stored counts as read.
  EXPECT_EQ(encodeField(thirtyA + "ü", Charset::kBytes, kName).readSize, 31u);
}

// readSize counts bytes of the UTF-8 field, up to the cut. "Łódź" reads 7 bytes and stores 4; of
// "東京タワー" four characters of three bytes are read, 12 in all, and the fifth that did not fit is
// not counted.
TEST(CharsetTest, ReadSizeIsWhatWentIn) {
  EXPECT_EQ(encodeField("Łódź", Charset::kPalmLatin, kName).readSize, 7u);
  EXPECT_EQ(encodeField("Reykjavík!", Charset::kPalmLatin, kLabel).readSize, 10u);
  EXPECT_EQ(encodeField("東京タワー", Charset::kShiftJis, kLabel).readSize, 12u);
}

// One call of decodeField. unknown lists the byte groups that had no meaning, in order and with
// repeats, one for each U+FFFD in utf8.
struct DecodeCase {
  const char* what;
  Charset charset;
  std::string bytes;
  std::string utf8;
  std::vector<std::string> unknown;
};

TEST(CharsetTest, Decodes) {
  // U+FFFD in UTF-8, which stands in the text for each group of bytes that has no meaning.
  const std::string fffd = "\xEF\xBF\xBD";
  // What follows a lead byte decides how much is lost. In 81 FD the second byte is no ASCII, so
  // both become one U+FFFD; in 81 7F the second is ASCII, so only 81 is lost and 7F stays. Without
  // that rule a damaged lead byte would swallow a letter or a tab.
  const DecodeCase cases[] = {
      {"Palm Latin letters", Charset::kPalmLatin, "Z\xFCrich \x80 \x8C \x9F", "Zürich € Œ Ÿ", {}},
      {"the bytes with no meaning on a Palm OS handheld", Charset::kPalmLatin, "a\x81\x9B\x9D\x9E" "b",
       "a" + fffd + fffd + fffd + fffd + "b", {"\x81", "\x9B", "\x9D", "\x9E"}},
      {"the card suits where code page 1252 has Ž or nothing", Charset::kPalmLatin, "\x8D\x8E\x8F\x90",
       "♦♣♥♠", {}},
      {"kanji and half-width katakana", Charset::kShiftJis, "\x93\x8C\x8B\x9E \xB1", "東京 ｱ", {}},
      {"pairs that decode to a character encoded elsewhere", Charset::kShiftJis, "\xEE\xF9\xFA\x54\x87\x90",
       "￢￢≒", {}},
      {"single bytes with no meaning", Charset::kShiftJis, "\x80\xA0\xFD\xFE\xFF",
       fffd + fffd + fffd + fffd + fffd, {"\x80", "\xA0", "\xFD", "\xFE", "\xFF"}},
      {"a lead byte at the end", Charset::kShiftJis, "a\x93", "a" + fffd, {"\x93"}},
      {"a pair with no meaning is one U+FFFD", Charset::kShiftJis, "\x81\xAD" "a\xFC\xFC",
       fffd + "a" + fffd, {"\x81\xAD", "\xFC\xFC"}},
      {"a trail byte out of range that is no ASCII goes with its lead", Charset::kShiftJis, "\x81\xFD" "b",
       fffd + "b", {"\x81\xFD"}},
      {"ASCII after a lead byte that makes no pair is read as itself", Charset::kShiftJis,
       "\x81\x7F\xFC\x50\x93\t", fffd + "\x7F" + fffd + "P" + fffd + "\t", {"\x81", "\xFC", "\x93"}},
      {"bytes are copied", Charset::kBytes, "\xFF\x81 Z\xC3\xBC", "\xFF\x81 Z\xC3\xBC", {}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedField field = decodeField(c.bytes, c.charset);
    EXPECT_EQ(field.utf8, c.utf8);
    EXPECT_EQ(field.unknown, c.unknown);
    // The quick question and the full decoding must agree, or a caller that asks first would miss
    // bytes that decodeField then reports.
    EXPECT_EQ(hasUnknownBytes(c.bytes, c.charset), !c.unknown.empty());
  }
}

// For Palm Latin the count is 256 - 5 - 3 + 4 = 252, which fits the decoding test: four byte
// values there, 81, 9B, 9D and 9E, have no meaning.
TEST(CharsetTest, CharactersOfTheSets) {
  // All of code page 1252 but its five undefined bytes and Ž, ž and ›,
  // and the four card suits.
  EXPECT_EQ(charactersOf(Charset::kPalmLatin).size(), 252u);
  // Code page 932 holds the same character at up to three places.
  const std::vector<std::string> japanese = charactersOf(Charset::kShiftJis);
  EXPECT_GT(japanese.size(), 9000u);
  // The last text is U+E000, the first code point of the private use area, written as bytes
  // because it has no glyph to show.
  for (const char* text : {"東", "京", "ｱ", "Ａ", "α", "я", "①", "\xEE\x80\x80"}) {
    // The binary search relies on charactersOf returning its strings in ascending byte order; an
    // unsorted list could make a character look absent.
    EXPECT_TRUE(std::binary_search(japanese.begin(), japanese.end(), std::string(text))) << text;
  }
}

// Encoding a text of the set's characters and decoding the bytes gives the
// text back; cut, the bytes give back the kept text, a start of the text.
// The characters stored one way read back as their look-alikes, which
// store at the same bytes.
TEST(CharsetTest, ReadsTheOneWayCharactersBackAsTheirLookAlikes) {
  const std::string bytes = encodeField("−〜¢£¬‖", Charset::kShiftJis, kNoLimit).bytes;
  const DecodedField back = decodeField(bytes, Charset::kShiftJis);
  EXPECT_EQ(back.utf8, "－～￠￡￢∥");
  // The change happens once and then settles: − is stored as 81 7C, reads back as －, and － is
  // stored as 81 7C again.
  EXPECT_EQ(encodeField(back.utf8, Charset::kShiftJis, kNoLimit).bytes, bytes);
}

TEST(CharsetTest, RandomTextsRoundTrip) {
  // A fixed seed gives the same engine output on each run, so a failure can be repeated with the
  // same standard library.
  std::mt19937 random(20261222);
  for (Charset charset : {Charset::kPalmLatin, Charset::kShiftJis}) {
    SCOPED_TRACE(std::string(charsetName(charset)));
    const std::vector<std::string> characters = charactersOf(charset);
    // Both ends of the distribution are included, hence the - 1. The list must not be empty, or
    // the unsigned subtraction would wrap.
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    // Up to 40 characters, so that texts fall on both sides of the 31 and 9 byte limits even when
    // each character takes one byte.
    std::uniform_int_distribution<std::size_t> length(1, 40);
    for (int round = 0; round < 2000; ++round) {
      std::string text;
      for (std::size_t n = length(random); n > 0; --n) text += characters[pick(random)];

      const EncodedField whole = encodeField(text, charset, kNoLimit);
      // Assertions are used throughout the loop, so the first bad text ends the test instead of
      // repeating its failure for thousands of rounds.
      ASSERT_TRUE(whole.substitutions.empty()) << text;
      ASSERT_FALSE(whole.cut);
      const DecodedField back = decodeField(whole.bytes, charset);
      // Holds because the texts are built from charactersOf, which must give characters as they
      // decode. One that is stored one way, such as −, would come back as its look-alike.
      ASSERT_EQ(back.utf8, text);
      ASSERT_TRUE(back.unknown.empty());
      ASSERT_EQ(encodeField(back.utf8, charset, kNoLimit).bytes, whole.bytes);

      for (std::size_t limit : {kName, kLabel}) {
        const EncodedField field = encodeField(text, charset, limit);
        ASSERT_LE(field.bytes.size(), limit);
        // A text that fills the slot exactly is not cut, hence the strict comparison.
        ASSERT_EQ(field.cut, whole.bytes.size() > limit);
        // A cut leaves out at most the one byte a pair would not fit into.
        if (field.cut) {
          // The 1 is added on the left to keep the unsigned sizes from wrapping. For a limit of 31
          // a cut field has 30 or 31 bytes.
          ASSERT_GE(field.bytes.size() + 1, limit);
        }
        // A smaller limit may only shorten the result, never change a byte before the cut.
        ASSERT_EQ(field.bytes, whole.bytes.substr(0, field.bytes.size()));
        ASSERT_EQ(decodeField(field.bytes, charset).utf8, field.keptUtf8);
        // Nothing was replaced in these texts, so the part that was read and the part that was
        // kept are the same UTF-8 bytes.
        ASSERT_EQ(text.substr(0, field.readSize), field.keptUtf8);
      }
    }
  }
}

// Encodes a code point from U+0080 up; there is no one-byte form, so ASCII must not be passed. The
// fallback letters meet this, as both sets hold ASCII. The shifts bind tighter than & and |: for
// U+0141 the first byte is C0 | 5 = C5 and the second 80 | 1 = 81.
std::string utf8Of(char32_t c) {
  if (c < 0x800) return {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  if (c < 0x10000) {
    // U+1ED9 gives E1 BB 99: the top four bits, then two groups of six. The casts are needed
    // because a braced list allows no narrowing to char.
    return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
  }
  // Code points from U+10000 up take four bytes: U+1F600 becomes F0 9F 98 80.
  return {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
          static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

// The generated fallbacks: each is a letter the set lacks, and each becomes
// one character the set holds.
TEST(CharsetTest, NearestLettersAreHeld) {
  for (Charset charset : {Charset::kPalmLatin, Charset::kShiftJis}) {
    const CharsetTables& tables = charset == Charset::kPalmLatin ? kPalmLatinTables : kShiftJisTables;
    // The two tables are parallel: the letter at one index of fallbackFrom has its replacement at
    // the same index of fallbackTo.
    ASSERT_EQ(tables.fallbackFrom.size(), tables.fallbackTo.size());
    ASSERT_TRUE(std::is_sorted(tables.fallbackFrom.begin(), tables.fallbackFrom.end()));
    for (const char32_t from : tables.fallbackFrom) {
      const EncodedField encoded = encodeField(utf8Of(from), charset, kNoLimit);
      // Asserted, since the next lines use the first substitution. None at all would mean that the
      // set holds the letter and the table entry is needless.
      ASSERT_EQ(encoded.substitutions.size(), 1u) << formatCodePoint(from);
      // A ? is what a character without a fallback gets, so finding it here means that the table
      // entry was not used.
      EXPECT_NE(encoded.substitutions[0].stored, "?") << formatCodePoint(from);
      EXPECT_EQ(decodeField(encoded.bytes, charset).utf8, encoded.substitutions[0].stored);
      // The replacement must be held by the set itself, so one step is enough and no fallback
      // leads to another.
      EXPECT_EQ(encodeField(encoded.substitutions[0].stored, charset, kNoLimit).substitutions.size(), 0u);
    }
  }
}

}  // namespace
}  // namespace zelvorn
