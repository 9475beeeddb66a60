#ifndef ZELVORN_COMMON_BYTE_ORDER_H
#define ZELVORN_COMMON_BYTE_ORDER_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace zelvorn {

// Stores the low `width` bytes of `value` at `at`, most significant first,
// and returns the position behind them. Every number in a database goes out
// through here, so the file is the same whichever byte order the host uses.
inline std::uint8_t* putBigEndian(std::uint8_t* at, std::uint32_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
    *at++ = static_cast<std::uint8_t>(value >> shift);
  }
  return at;
}

// The `width` bytes of `bytes` from `offset` on, read most significant
// first. The caller makes sure they lie inside `bytes`.
inline std::uint32_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t offset, int width) {
  std::uint32_t value = 0;
  // The width is a constant wherever this is called, and the loop unrolled
  // is a few instructions: a database's reader makes thousands of reads.
#pragma GCC unroll 4
  for (int i = 0; i < width; ++i) value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
  return value;
}

}  // namespace zelvorn

#endif
