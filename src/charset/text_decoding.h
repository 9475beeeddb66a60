#ifndef ZELVORN_CHARSET_TEXT_DECODING_H
#define ZELVORN_CHARSET_TEXT_DECODING_H

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvorn {

// The encodings a list may be saved in besides UTF-8, which the reader turns
// into UTF-8 before it finds the lines.
enum class TextEncoding {
  kUtf16LittleEndian,
  kUtf16BigEndian,
  // Windows code page 1252, as Western European Windows editors save text.
  kWindows1252,
  // Windows code page 932, Shift-JIS, as Japanese Windows editors save text.
  kWindows932,
};

// The UTF-16 that a text's byte order mark names: FF FE little-endian, FE FF
// big-endian, whatever follows the two bytes; nothing for any other start.
inline std::optional<TextEncoding> utf16ByteOrderMark(std::string_view start) {
  if (start.starts_with("\xFF\xFE")) return TextEncoding::kUtf16LittleEndian;
  if (start.starts_with("\xFE\xFF")) return TextEncoding::kUtf16BigEndian;
  return std::nullopt;
}

// Appends the text `bytes` in `encoding` to `utf8` and returns how many of
// them it took. Where `bytes` end inside a character (an odd byte of UTF-16,
// the first half of a surrogate pair, a lead byte of code page 932), those
// last bytes are left for the caller to hand over again with the bytes that
// follow; with `last`, all are taken. A code unit or byte that means no
// character (an unpaired surrogate, a byte the code page leaves without
// meaning) becomes U+FFFD, which a character set then lacks and reports.
std::size_t appendDecoded(std::span<const unsigned char> bytes, TextEncoding encoding, bool last, std::string& utf8);

}  // namespace zelvorn

#endif
