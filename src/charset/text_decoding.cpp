/*
 * Turns bytes of UTF-16, Windows-1252 or Windows-932 text into UTF-8, appended to the caller's
 * string. appendDecoded picks the decoder by encoding, and the text may come in pieces: each call
 * returns how many bytes it used up. Bytes left over are the start of an unfinished character and
 * have to come again, ahead of the bytes that follow them. With `last` set nothing is left over,
 * and an unfinished character becomes U+FFFD.
 */
#include "charset/text_decoding.h"

#include <cstdint>

#include "charset/charset_tables.h"
#include "charset/utf8.h"

namespace zelvorn {
namespace {


// Leaves at most three bytes unread: a high surrogate and half of the unit after it.
std::size_t appendUtf16(std::span<const unsigned char> bytes, bool bigEndian, bool last, std::string& utf8) {
  const auto unit = [&](std::size_t at) -> char32_t {
    return bigEndian ? (char32_t{bytes[at]} << 8 | bytes[at + 1]) : (char32_t{bytes[at + 1]} << 8 | bytes[at]);
  };
  std::size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const char32_t first = unit(at);
    if (first < 0xD800 || first > 0xDFFF) {
      appendUtf8(utf8, first);
      at += 2;
      continue;
    }
    if (first <= 0xDBFF) {
      if (at + 4 > bytes.size() && !last) return at;
      if (at + 4 <= bytes.size()) {
        const char32_t second = unit(at + 2);
        if (second >= 0xDC00 && second <= 0xDFFF) {
          // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
          appendUtf8(utf8, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
          at += 4;
          continue;
        }
      }
    }
    // A surrogate without its partner. Only its own two bytes are passed over, so the unit after
    // it is still read for itself: D83D 0041 gives U+FFFD and "A".
    appendUtf8(utf8, kReplacementCharacter);
    at += 2;
  }
  if (at < bytes.size()) {
    if (!last) return at;
    appendUtf8(utf8, kReplacementCharacter);
    at = bytes.size();
  }
  return at;
}

void append1252(std::span<const unsigned char> bytes, std::string& utf8) {
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
    } else {
      appendUtf8(utf8, kWindows1252Singles[byte]);
    }
  }
}

// Pairs are read as decodeField reads Palm's Shift-JIS, which is the same
// code page: a lead byte whose trail byte is ASCII and makes no pair with it
// is a U+FFFD of its own, so the ASCII byte, a tab or a line feed, stays.
std::size_t append932(std::span<const unsigned char> bytes, bool last, std::string& utf8) {
  const CharsetTables& tables = kShiftJisTables;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char first = bytes[at];
    if (first < 0x80) {
      utf8 += static_cast<char>(first);
      at += 1;
      continue;
    }
    const std::uint8_t row = tables.leadRow[first];
    if (row == 0) {
      appendUtf8(utf8, tables.singles[first]);
      at += 1;
      continue;
    }
    // The trail byte may be in the next piece, so the lead byte waits unless this is the last.
    if (at + 1 == bytes.size()) {
      if (!last) return at;
      appendUtf8(utf8, kReplacementCharacter);
      return bytes.size();
    }
    const unsigned char trail = bytes[at + 1];
    const char32_t codePoint = pairCodePoint(tables, row, trail);
    appendUtf8(utf8, codePoint);
    // A trail byte from 0x80 up goes with its lead byte even where the pair means nothing, so one
    // U+FFFD stands for both.
    at += codePoint == kReplacementCharacter && trail < 0x80 ? 1 : 2;
  }
  return at;
}

}  // namespace

std::size_t appendDecoded(std::span<const unsigned char> bytes, TextEncoding encoding, bool last, std::string& utf8) {
  switch (encoding) {
    case TextEncoding::kUtf16LittleEndian:
      return appendUtf16(bytes, false, last, utf8);
    case TextEncoding::kUtf16BigEndian:
      return appendUtf16(bytes, true, last, utf8);
    case TextEncoding::kWindows1252:
      append1252(bytes, utf8);
      return bytes.size();
    case TextEncoding::kWindows932:
      return append932(bytes, last, utf8);
  }
  return bytes.size();
}

}  // namespace zelvorn
