#ifndef ZELVORN_CITIES_CITY_TABLE_H
#define ZELVORN_CITIES_CITY_TABLE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvorn {

// One city as the list gives it and the database stores it. The two text
// fields are NUL-terminated and zero-filled behind the terminator, because
// the label is stored in the database with all ten of its bytes.
struct CityRecord {
  static constexpr std::size_t kLabelSize = 10;
  static constexpr std::size_t kCityNameSize = 32;

  // Signed minutes east of UTC, in host order; the database writer puts it
  // out big-endian.
  std::int16_t offsetMinutes = 0;
  std::array<char, kLabelSize> label{};
  std::array<char, kCityNameSize> cityName{};
};

// The cities of one run, in list order. Slots [0, count) are in use and every
// byte of the others is zero.
struct CityTable {
  static constexpr std::int32_t kCapacity = 512;

  std::array<CityRecord, kCapacity> slots{};
  std::int32_t count = 0;

  bool full() const { return count >= kCapacity; }
};

// Copies `text` into a NUL-terminated field, keeping at most size - 1 bytes
// and zero-filling the rest, so that nothing is ever written past the field.
template <std::size_t N>
void copyField(std::array<char, N>& field, std::string_view text) {
  static_assert(N > 0);
  field.fill('\0');
  text.copy(field.data(), std::min(text.size(), N - 1));
}

// The length of the text in a field, never reading past its end. A field
// without a terminator counts as its first size - 1 bytes, as copyField
// would have kept.
template <std::size_t N>
std::size_t fieldLength(const std::array<char, N>& field) {
  const std::size_t end = std::string_view(field.data(), N).find('\0');
  return end == std::string_view::npos ? N - 1 : end;
}

}  // namespace zelvorn

#endif
