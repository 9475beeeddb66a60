#ifndef ZELVORN_CHARSET_CHARSET_H
#define ZELVORN_CHARSET_CHARSET_H

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charset/text_decoding.h"

namespace zelvorn {

// The character set of a database's text. A handheld shows the bytes of a
// record in its own set: English and Western European Palm OS handhelds use
// Palm Latin (Windows code page 1252, but with the card suits at 0x8D to
// 0x90 and without Ž, ž and ›), Japanese ones Palm's Shift-JIS (Windows code
// page 932). With kBytes the text is copied byte for byte, as
// the list holds it; the other sets read the list as UTF-8.
enum class Charset { kBytes, kPalmLatin, kShiftJis };
// How many values Charset has.
inline constexpr std::size_t kCharsets = 3;

struct CharsetTables;

// What the program knows of a set other than kBytes. A set is added as a
// value of Charset, its entry in the table of charsetEntries, its tables
// (generate_tables.py) and its words (words/warnings.cpp).
struct CharsetEntry {
  Charset charset;
  // The command-line name, "palm-latin".
  std::string_view name;
  const CharsetTables* tables;
  // The Windows code page a list that is not UTF-8 is read in with this
  // set, as the set's own Windows editors save text.
  TextEncoding windowsText;
};

// Every set but kBytes, in the order of Charset.
std::span<const CharsetEntry> charsetEntries();
// The entry of `charset`, which is not kBytes.
const CharsetEntry& charsetEntry(Charset charset);

// The set of a command-line name: "bytes", "palm-latin" or "shift-jis";
// nothing for any other name.
std::optional<Charset> charsetNamed(std::string_view name);
// The command-line name of `charset`.
std::string_view charsetName(Charset charset);

// A character, or a run of bytes, that a field could not carry into the set.
struct Substitution {
  enum class Kind {
    kMissing,  // a character the set lacks
    kNotUtf8,  // bytes that are no UTF-8
  };
  Kind kind;
  char32_t codePoint;  // kMissing: the character; kNotUtf8: 0
  std::string read;    // the bytes as the field held them
  std::string stored;  // what went in their place, in UTF-8: a letter or "?"
};

struct EncodedField {
  std::string bytes;  // the field's text in the set, at most the limit
  // What was replaced, in the order of the field; only in the part that was
  // kept.
  std::vector<Substitution> substitutions;
  bool cut = false;  // whether the field did not fit whole
  // How many bytes of the field went in, and the stored text in UTF-8 (with
  // kBytes: the stored bytes as they are).
  std::size_t readSize = 0;
  std::string keptUtf8;
};

// Converts one field of UTF-8 text into `charset`, storing at most `limit`
// bytes. A character the set lacks becomes the nearest letter the set holds
// where it is a Latin letter with diacritics (Ł becomes L), and "?"
// otherwise. Bytes that are no UTF-8 become one "?" for each piece of them
// that the Unicode standard counts as one (its "maximal subpart": the start
// of a character cut short, or a byte that starts none). A field that does not fit is cut
// between whole characters, so no double-byte character is ever halved.
// With kBytes the field's first `limit` bytes are kept unchanged, whatever
// they are.
EncodedField encodeField(std::string_view utf8, Charset charset, std::size_t limit);
// The same into `field`, whose buffers are reused: for callers that convert
// field after field.
void encodeField(std::string_view utf8, Charset charset, std::size_t limit, EncodedField& field);

struct DecodedField {
  std::string utf8;
  // Each byte, or pair of bytes, that has no meaning in the set, as the
  // field held it; each became U+FFFD.
  std::vector<std::string> unknown;
};

// Converts a field of the set's bytes into UTF-8, for the listing. With
// kBytes the bytes are copied unchanged. In Shift-JIS a lead byte followed
// by a byte that is not ASCII is read as a pair; where the pair means
// nothing, it is one U+FFFD. A lead byte followed by ASCII that makes no
// pair with it, or ending the field, is a U+FFFD of its own, and the ASCII
// byte is read as itself, so a damaged character never swallows the text
// after it.
DecodedField decodeField(std::string_view bytes, Charset charset);

// Whether decodeField would find a byte or pair with no meaning in `bytes`;
// nothing is copied.
bool hasUnknownBytes(std::string_view bytes, Charset charset);

// `codePoint` as "U+XXXX": upper-case hexadecimal, at least four digits.
std::string formatCodePoint(char32_t codePoint);

}  // namespace zelvorn

#endif
