#ifndef ZELVORN_PDB_DATABASE_READER_H
#define ZELVORN_PDB_DATABASE_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city_table.h"
#include "pdb/layout.h"

namespace zelvorn {

// Reads a city database back: any PDB with type "City" and creator "Qrv8"
// laid out as database_writer.h describes, and also as other tools write
// them: with the two filler bytes after the record list, with an
// application-info or sort-info block, and with the records in any order in
// the file. Records marked deleted (attribute bit 0x80) are skipped.
//
// The file is not trusted. A record reaches from its offset to the next
// offset in the file (another record's, an info block's) or to the end of
// the file, and must hold the offset, the label's 10 bytes and a name with
// its terminating zero. A file whose header, record list or records do not
// fit, that has another type or creator, or whose records overlap (start at
// the same place, or inside the header or the record list) is refused.

// A record as the file holds it. The views point into the file's bytes.
struct StoredCity {
  std::size_t recordIndex = 0;  // its place in the record list, from 0
  std::int16_t offsetMinutes = 0;
  std::string_view label;  // up to its NUL, or all 10 bytes if it has none
  std::string_view name;   // up to its NUL
  // Whether bytes other than zero follow the label's NUL inside its 10
  // bytes, or the name's NUL inside the record, as another writer may leave
  // them: a list line does not carry them.
  bool bytesAfterLabel = false;
  bool bytesAfterName = false;
};

// Why a file is refused as no city database, worded in words/.
struct DatabaseProblem {
  enum class Kind : std::uint8_t {
    // Larger than kMaxDatabaseSize, and not read.
    kTooLarge,
    kShorterThanHeader,
    kNotCityAndQrv8,
    // The record list of `entries` entries runs past the end of the file.
    kRecordListPastEnd,
    // The application-info block lies outside the file.
    kAppInfoOutside,
    kSortInfoOutside,
    // `record` starts outside the file.
    kStartsOutside,
    // `record` starts inside the header or the record list.
    kStartsInsideList,
    // `record` starts where an info block does.
    kOverlapsInfoBlock,
    // `record` and the later `otherRecord` start at the same place.
    kRecordsOverlap,
    // `record` has no terminating zero.
    kNoTerminatingZero,
  };

  Kind kind = Kind::kShorterThanHeader;
  // The record concerned, counted from 0 in the record list.
  std::size_t record = 0;
  std::size_t otherRecord = 0;
  std::size_t entries = 0;

  friend bool operator==(const DatabaseProblem&, const DatabaseProblem&) = default;
};

struct DatabaseContents {
  std::vector<StoredCity> cities;          // the live records, in record-list order
  std::optional<DatabaseProblem> problem;  // why the file was refused, if it was
};

DatabaseContents readDatabase(std::span<const std::uint8_t> file);

// The same without gathering the records: checks the whole file, and only
// if nothing is wrong with it calls `visit` with each live record, in
// record-list order. Returns why the file was refused, or nothing.
std::optional<DatabaseProblem> readDatabase(std::span<const std::uint8_t> file,
                                            const std::function<void(const StoredCity&)>& visit);

// No real city database comes near this size; a file larger than it (a
// device, a disk image) is refused unread.
inline constexpr std::size_t kMaxDatabaseSize = 64 << 20;

// How many records the header of `file` counts, or 0 for a file too short to
// hold a header. Nothing else is checked: for making room ahead, where a
// file that passes readDatabase's checks holds as many entries.
inline std::size_t countedRecords(std::span<const std::uint8_t> file) {
  return file.size() >= kHeaderSize ? readBigEndian(file, kNumRecordsOffset, 2) : 0;
}

}  // namespace zelvorn

#endif
