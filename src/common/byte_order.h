#ifndef ZELVORN_COMMON_BYTE_ORDER_H
#define ZELVORN_COMMON_BYTE_ORDER_H

#include <cstdint>
#include <vector>

namespace zelvorn {

// Appends the low `width` bytes of `value` to `out`, most significant first.
// Every number in a database goes out through here, so the file is the same
// whichever byte order the host uses.
inline void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

}  // namespace zelvorn

#endif
