#ifndef ZELVORN_SHEET_ZIP_ARCHIVE_H
#define ZELVORN_SHEET_ZIP_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_error.h"

namespace zelvorn {

// A ZIP archive (PKWARE's APPNOTE) held in memory, as .xlsx and .ods files
// are. Little-endian throughout. The archive ends with the end of central
// directory record (22 bytes, signature PK\5\6, then a comment of up to
// 65,535 bytes): the number of entries, and the size and offset of the
// central directory. The directory holds one 46-byte header per entry (PK\1\2):
// flags (bit 0: encrypted), method (0 stored, 8 deflated), CRC-32, compressed
// and inflated sizes, the name's length, its extra field's and comment's,
// and the offset of the entry's local header (30 bytes, PK\3\4, its own name
// and extra field), after which the compressed bytes stand. The sizes are
// taken from the directory: a local header written while streaming has
// none. ZIP64's larger fields are never needed by a workbook this reader
// would read, and are refused as too large.
struct ZipEntry {
  static constexpr std::uint16_t kStored = 0;
  static constexpr std::uint16_t kDeflated = 8;

  std::string_view name;
  std::uint16_t method = kStored;
  bool encrypted = false;
  std::uint32_t crc = 0;
  std::size_t inflatedSize = 0;
  // The entry's bytes as stored, within the archive.
  std::string_view compressed;
};

class ZipArchive {
 public:
  static constexpr std::size_t kMaxEntries = 4096;
  static constexpr std::size_t kMaxNameBytes = 1024;
  // A part may be at most this many times larger inflated than compressed:
  // deflate cannot pack real XML a thousandfold, only a zip bomb does.
  static constexpr std::size_t kMaxRatio = 1000;

  // Reads the central directory of `archive`, whose bytes must outlive the
  // archive; a directory that does not hold together is kDamaged, one past a
  // bound kTooLarge.
  std::optional<SheetError> open(std::string_view archive);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The entry of that name, ASCII letters in any case (parts' names ignore
  // case), or null.
  const ZipEntry* find(std::string_view name) const;

 private:
  std::vector<ZipEntry> entries_;
};

// The CRC-32 of ZIP (polynomial 0xEDB88320), continued from `crc`.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

// Checks what an entry inflated to: `cut` where inflating stopped at a
// bound before the end, which leaves the checksum unchecked.
std::optional<SheetError> checkInflated(const ZipEntry& entry, std::string_view inflated, bool cut);

}  // namespace zelvorn

#endif
