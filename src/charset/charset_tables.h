#ifndef ZELVORN_CHARSET_CHARSET_TABLES_H
#define ZELVORN_CHARSET_CHARSET_TABLES_H

#include <cstdint>
#include <span>

#include "charset/utf8.h"

namespace zelvorn {

// One character set's tables, written by generate_tables.py at build time
// from the published code page. Every entry is a plain number, so the tables
// mean the same on every host.
//
// A code names one character of the set: a single byte is its own code
// (0 to 255), and the pair of a lead byte and a trail byte is
// 256 + row * trailCount + (trail - trailFirst), where the row is the lead
// byte's place among the set's lead bytes. The bytes below 0x80 are ASCII in
// every set (the generator checks), so only the characters above U+007F are
// in the tables' encoding order.
struct CharsetTables {
  // The code point of each single byte; U+FFFD for a byte with no meaning
  // of its own, lead bytes included.
  std::span<const std::uint16_t> singles;
  // For double-byte sets: 1 + the row of each lead byte (0: no lead byte),
  // the lead byte of each row, and each row's code points by trail byte,
  // U+FFFD where the pair has no meaning.
  std::span<const std::uint8_t> leadRow;
  std::span<const std::uint8_t> rowLead;
  std::uint8_t trailFirst;
  std::uint16_t trailCount;
  std::span<const std::uint16_t> pairs;
  // Of the characters that the code page reads from more than one byte
  // sequence, those it writes as another than the lowest code: that code,
  // sorted. The rest write as their lowest.
  std::span<const std::uint16_t> preferred;
  // The characters that the code page stores one way, at the bytes of a
  // look-alike that reads back as the look-alike (in code page 932, U+2212
  // MINUS SIGN at 817C, read as U+FF0D), sorted, and the code of each.
  std::span<const std::uint16_t> oneWayFrom;
  std::span<const std::uint16_t> oneWayTo;
  // Latin letters with diacritics that the set lacks, sorted, and the
  // nearest letter the set holds for each.
  std::span<const std::uint32_t> fallbackFrom;
  std::span<const std::uint16_t> fallbackTo;
};

// The code point of the pair of the lead byte of `row` (1 + its row, as
// leadRow gives it) and `trail`, or U+FFFD where the pair has no meaning: a
// reader then takes an ASCII trail byte as a character of its own.
inline char32_t pairCodePoint(const CharsetTables& tables, std::uint8_t row, unsigned char trail) {
  if (trail < tables.trailFirst || trail - tables.trailFirst >= tables.trailCount) return kReplacementCharacter;
  return tables.pairs[(row - 1u) * tables.trailCount + (trail - tables.trailFirst)];
}

// Palm Latin: Windows code page 1252 with the card suits at 0x8D to 0x90
// and no Ž, ž or › (0x8E, 0x9E, 0x9B), as Palm OS has it.
extern const CharsetTables kPalmLatinTables;
// Palm's Shift-JIS: Windows code page 932.
extern const CharsetTables kShiftJisTables;
// The code point of each byte of Windows code page 1252 itself, U+FFFD for
// the five bytes it leaves without meaning: for reading lists, not databases.
extern const std::span<const std::uint16_t> kWindows1252Singles;

}  // namespace zelvorn

#endif
