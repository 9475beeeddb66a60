#ifndef ZELVORN_CHARSET_UTF8_H
#define ZELVORN_CHARSET_UTF8_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zelvorn {

// The byte order mark as UTF-8 writes it, which some editors put at the
// start of a file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// U+FFFD, which stands for a character that could not be read.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character decoded from UTF-8: its code point and how many bytes it
// took. `length` is 0 where the bytes are no well-formed UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, a sequence cut off by the end of the text); `illFormed`
// then tells how many bytes make one ill-formed piece, as the Unicode
// standard counts them (its "maximal subpart"): the longest start of a
// well-formed sequence, or else the one byte.
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 0;
  std::size_t illFormed = 0;
};

// Decodes the character that starts at `at`, which must lie inside `text`.
// An ASCII byte is a character of length 1. Each lead byte narrows the range
// of the byte after it, as the standard's table of well-formed sequences
// does, so that overlong forms, surrogates and code points above U+10FFFF
// are found at the first byte that makes them so.
inline Utf8Character decodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1, 0};

  std::size_t length;
  char32_t codePoint;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size() || byte(i) < low || byte(i) > high) return {0, 0, i};
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {codePoint, length, 0};
}

// Appends `codePoint`, which must be a Unicode scalar value, in UTF-8.
inline void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | codePoint >> 18);
    out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Whether all of `text` is well-formed UTF-8.
inline bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = decodeUtf8(text, at).length;
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// The high bit of each byte of a word of eight.
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Whether `c` is an ASCII digit.
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` starts with `prefix`, ASCII letters in either case.
inline bool startsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  }
  return true;
}

// Whether every byte of `text` is ASCII, none of them above 0x7F, which
// every character set and UTF-8 alike hold as themselves. It has no branch
// per word: the bytes are gathered eight at a time, the last eight
// overlapping the word before them, and looked at once.
inline bool isAscii(std::string_view text) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  if (size >= 8) {
    std::uint64_t any;
    std::uint64_t word;
    std::memcpy(&any, bytes + size - 8, 8);
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
      std::memcpy(&word, bytes + at, 8);
      any |= word;
    }
    return (any & kHighBits) == 0;
  }
  unsigned any = 0;
  for (std::size_t at = 0; at < size; ++at) any |= static_cast<unsigned char>(bytes[at]);
  return (any & 0x80) == 0;
}

// How many bytes at the start of `text` are ASCII: whole words of eight,
// and then byte by byte.
inline std::size_t asciiLength(std::string_view text) {
  std::size_t at = 0;
  for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if ((word & kHighBits) != 0) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace zelvorn

#endif
