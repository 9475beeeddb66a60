#ifndef ZELVORN_CHARSET_UTF8_H
#define ZELVORN_CHARSET_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvorn {

// One character decoded from UTF-8: its code point and how many bytes it
// took. `length` is 0 where the bytes are no well-formed UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, a sequence cut off by the end of the text).
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// Decodes the character that starts at `at`, which must lie inside `text`.
// An ASCII byte is a character of length 1.
inline Utf8Character decodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  std::size_t length;
  char32_t codePoint;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
  return {codePoint, length};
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

}  // namespace zelvorn

#endif
