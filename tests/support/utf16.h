#ifndef ZELVORN_TESTS_SUPPORT_UTF16_H
#define ZELVORN_TESTS_SUPPORT_UTF16_H

#include <string>
#include <string_view>

#include "charset/utf8.h"

namespace zelvorn::testing {

// UTF-8 text as UTF-16, surrogate pairs and all, in the byte order asked,
// without a byte order mark.
inline std::string utf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  const auto unit = [&](char32_t value) {
    const char high = static_cast<char>(value >> 8);
    const char low = static_cast<char>(value & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character character = decodeUtf8(utf8, at);
    at += character.length;
    if (character.codePoint < 0x10000) {
      unit(character.codePoint);
    } else {
      unit(0xD800 + ((character.codePoint - 0x10000) >> 10));
      unit(0xDC00 + ((character.codePoint - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// The same with the byte order mark in front, as Windows editors save it.
inline std::string utf16le(std::string_view utf8) { return "\xFF\xFE" + utf16(utf8, false); }
inline std::string utf16be(std::string_view utf8) { return "\xFE\xFF" + utf16(utf8, true); }

}  // namespace zelvorn::testing

#endif
