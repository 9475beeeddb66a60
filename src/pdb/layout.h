#ifndef ZELVORN_PDB_LAYOUT_H
#define ZELVORN_PDB_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "cities/city_table.h"

namespace zelvorn {

// The sizes and fixed values of a city database, laid out as
// database_writer.h describes.
inline constexpr std::size_t kHeaderSize = 78;
inline constexpr std::size_t kEntrySize = 8;
inline constexpr std::size_t kDatabaseNameSize = 32;
// In a record: the offset, then the label, then the name.
inline constexpr std::size_t kRecordNameOffset = 2 + CityRecord::kLabelSize;
inline constexpr std::uint32_t kFixedDate = 0xAE44D106;
inline constexpr std::uint32_t kTypeCity = 0x43697479;     // "City"
inline constexpr std::uint32_t kCreatorQrv8 = 0x51727638;  // "Qrv8"
inline constexpr std::uint8_t kRecordAttributes = 0x40;
// In an entry of the record list: the record's offset, then its attributes,
// of which this bit marks a deleted record.
inline constexpr std::size_t kEntryAttributesOffset = 4;
inline constexpr std::uint8_t kDeletedAttribute = 0x80;
inline constexpr std::uint32_t kFirstUniqueID = 0x6F8001;

// Where the header fields that a reader checks lie.
inline constexpr std::size_t kAppInfoIDOffset = 52;
inline constexpr std::size_t kSortInfoIDOffset = 56;
inline constexpr std::size_t kTypeOffset = 60;
inline constexpr std::size_t kCreatorOffset = 64;
inline constexpr std::size_t kNumRecordsOffset = 76;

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
