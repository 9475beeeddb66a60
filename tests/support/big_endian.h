#ifndef ZELVORN_TESTS_SUPPORT_BIG_ENDIAN_H
#define ZELVORN_TESTS_SUPPORT_BIG_ENDIAN_H

// The numbers of a database as the tests read and write them, by hand and
// apart from the program's own helpers, so that a fault in those shows.
// Free of GoogleTest: the fuzzers use them too.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace zelvorn::testing {

// The `width` bytes of `bytes` from `offset` on, most significant first.
// Throws std::out_of_range where they run past the end.
inline std::uint32_t bigEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
  if (offset > bytes.size() || width > bytes.size() - offset) {
    throw std::out_of_range("a number runs past the end of the bytes");
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | bytes[offset + i];
  return value;
}

// Stores the low `width` bytes of `value` at `offset`, most significant
// first. Throws std::out_of_range where they run past the end.
inline void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value,
                         std::size_t width) {
  for (std::size_t i = width; i-- > 0; value >>= 8) bytes.at(offset + i) = static_cast<std::uint8_t>(value);
}

// Appends the low `width` bytes of `value`, most significant first.
inline void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, std::size_t width) {
  bytes.resize(bytes.size() + width);
  putBigEndian(bytes, bytes.size() - width, value, width);
}

}  // namespace zelvorn::testing

#endif
