/*
 * Finds the entries of a ZIP archive held in memory and checks their contents once inflated; it
 * does no inflating itself. open() locates the end record from the back, follows it to the central
 * directory and, for each entry there, checks the local header before it takes a view of the
 * compressed bytes. Entries are views into the archive, so its bytes must outlive them. find()
 * then looks a name up, and checkInflated() compares inflated bytes with the size and CRC the
 * directory gave.
 */
#include "sheet/zip_archive.h"

#include <array>

namespace zelvorn {
namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kDirectoryHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kDirectorySignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
// Strong encryption (flag bit 6) and AES (method 99) say so in other ways.
constexpr std::uint16_t kEncryptedFlags = 0x0001 | 0x0040;
constexpr std::uint16_t kAesMethod = 99;

// ZIP numbers are little-endian; the casts through unsigned char keep bytes from 0x80 up from
// turning negative where char is signed. The caller sees to the bounds.
std::uint32_t read16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t read32(std::string_view bytes, std::size_t at) { return read16(bytes, at) | read16(bytes, at + 2) << 16; }

SheetError damaged(std::string detail) { return {SheetError::Kind::kDamaged, std::move(detail)}; }

// The CRC's tables for eight bytes at a time ("slicing by 8"): table k
// gives the CRC of a byte followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> kCrcTables = [] {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      // Pushes the entry of table k - 1 through one more zero byte.
      tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    }
  }
  return tables;
}();

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// `crc` is the result for the bytes before these, 0 at the start: the complement on the way out is
// undone on the way in, so data can be summed piece by piece. Empty input gives `crc` back.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
  const auto& t = kCrcTables;
  crc = ~crc;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    const std::uint32_t low = crc ^ read32(bytes, at);
    const std::uint32_t high = read32(bytes, at + 4);
    // The first of the eight bytes has seven after it and so uses table 7; the last has none and
    // uses table 0.
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; at < bytes.size(); ++at) crc = t[0][(crc ^ static_cast<unsigned char>(bytes[at])) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::optional<SheetError> ZipArchive::open(std::string_view archive) {
  entries_.clear();
  if (archive.size() < kEndRecordSize) return damaged("shorter than an end record");
  // The end record is the last PK\5\6 whose comment reaches the end.
  std::size_t end = std::string_view::npos;
  // Bounds the search to the last 22 + 65535 = 65557 bytes, the farthest back the record can
  // start.
  const std::size_t lowest = archive.size() > kEndRecordSize + kMaxCommentSize
                                 ? archive.size() - kEndRecordSize - kMaxCommentSize
                                 : 0;
  for (std::size_t at = archive.size() - kEndRecordSize + 1; at-- > lowest;) {
    // The signature may also occur by chance in a comment, so the comment size must fit too. With
    // a 10-byte comment the record starts 32 bytes before the end.
    if (read32(archive, at) == kEndSignature && at + kEndRecordSize + read16(archive, at + 20) == archive.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return damaged("no end of central directory");
  if (end >= 20 && read32(archive, end - 20) == kZip64LocatorSignature) {
    return SheetError{SheetError::Kind::kTooLarge, "ZIP64"};
  }
  if (read16(archive, end + 4) != 0 || read16(archive, end + 6) != 0) return damaged("split archive");
  const std::size_t count = read16(archive, end + 10);
  const std::size_t directorySize = read32(archive, end + 12);
  const std::size_t directoryOffset = read32(archive, end + 16);
  if (count > kMaxEntries) return SheetError{SheetError::Kind::kTooLarge, "too many entries"};
  // Written as subtractions, so that no sum can wrap where size_t has 32 bits.
  if (directoryOffset > end || directorySize > end - directoryOffset) return damaged("central directory out of bounds");

  entries_.reserve(count);
  std::size_t at = directoryOffset;
  const std::size_t directoryEnd = directoryOffset + directorySize;
  for (std::size_t i = 0; i < count; ++i) {
    // `at` does not pass directoryEnd, as `variable` is tested below before `at` advances, so the
    // difference cannot wrap.
    if (directoryEnd - at < kDirectoryHeaderSize || read32(archive, at) != kDirectorySignature) {
      return damaged("central directory header");
    }
    ZipEntry entry;
    const std::uint32_t flags = read16(archive, at + 8);
    entry.method = static_cast<std::uint16_t>(read16(archive, at + 10));
    entry.encrypted = (flags & kEncryptedFlags) != 0 || entry.method == kAesMethod;
    entry.crc = read32(archive, at + 16);
    const std::size_t compressedSize = read32(archive, at + 20);
    entry.inflatedSize = read32(archive, at + 24);
    const std::size_t nameSize = read16(archive, at + 28);
    const std::size_t variable = nameSize + read16(archive, at + 30) + read16(archive, at + 32);
    const std::size_t localOffset = read32(archive, at + 42);
    if (nameSize > kMaxNameBytes) return SheetError{SheetError::Kind::kTooLarge, "entry name too long"};
    if (directoryEnd - at - kDirectoryHeaderSize < variable) return damaged("central directory header");
    entry.name = archive.substr(at + kDirectoryHeaderSize, nameSize);
    at += kDirectoryHeaderSize + variable;

    // The first two tests keep the 30 bytes of the local header before the directory, and must
    // come before the read.
    if (localOffset > directoryOffset || directoryOffset - localOffset < kLocalHeaderSize ||
        read32(archive, localOffset) != kLocalSignature) {
      return damaged("local header of " + std::string(entry.name));
    }
    // The local header gives its own lengths for name and extra field, which may differ from the
    // directory's, so the start of the data is worked out from these.
    const std::size_t dataOffset =
        localOffset + kLocalHeaderSize + read16(archive, localOffset + 26) + read16(archive, localOffset + 28);
    if (dataOffset > directoryOffset || compressedSize > directoryOffset - dataOffset) {
      return damaged("data of " + std::string(entry.name) + " out of bounds");
    }
    entry.compressed = archive.substr(dataOffset, compressedSize);
    entries_.push_back(entry);
  }
  return std::nullopt;
}

// An exact match wins over one that differs in case, even an earlier one; among equals the first
// in the directory is taken. The pointer lasts until the next open().
const ZipEntry* ZipArchive::find(std::string_view name) const {
  for (const ZipEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  for (const ZipEntry& entry : entries_) {
    if (sameIgnoringCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

std::optional<SheetError> checkInflated(const ZipEntry& entry, std::string_view inflated, bool cut) {
  // Too long is an error even for a cut part; the exact size and the checksum can be tested only
  // on a whole one.
  if (inflated.size() > entry.inflatedSize) return damaged(std::string(entry.name) + " longer than its size");
  if (cut) return std::nullopt;
  if (inflated.size() != entry.inflatedSize) return damaged(std::string(entry.name) + " shorter than its size");
  if (crc32(inflated) != entry.crc) return damaged(std::string(entry.name) + " fails its checksum");
  return std::nullopt;
}

}  // namespace zelvorn
