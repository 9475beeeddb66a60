#ifndef ZELVORN_PDB_DATABASE_WRITER_H
#define ZELVORN_PDB_DATABASE_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cities/city_table.h"
#include "pdb/layout.h"

namespace zelvorn {

// A city database is a Palm OS database (PDB) file. Every number in it is
// big-endian. It is laid out as a header, a record list and the records,
// each directly behind the one before: there are no filler bytes after the
// record list and no application-info or sort-info block.
//
// Header, kHeaderSize (78) bytes (the offsets are named in layout.h):
//
//   offset size field               value
//        0   32 name                database name, NUL, zeros up to 32
//       32    2 attributes          0
//       34    2 version             0
//       36    4 creationDate        0xAE44D106 (1996-08-24 15:32:22)
//       40    4 modificationDate    0xAE44D106
//       44    4 lastBackupDate      0
//       48    4 modificationNumber  0
//       52    4 appInfoID           0
//       56    4 sortInfoID          0
//       60    4 type                "City"
//       64    4 creator             "Qrv8"
//       68    4 uniqueIDSeed        0
//       72    4 nextRecordListID    0
//       76    2 numRecords          N, the number of cities
//
// The dates are seconds since 1904-01-01 00:00 and the same in every file;
// they are not taken from the clock.
//
// Record list, N entries of kEntrySize (8) bytes, one per city in table
// order: localChunkID (4 bytes), the file offset at which the record begins;
// attributes (1 byte), 0x40; uniqueID (3 bytes), 0x6F8001 + i for entry i.
//
// Records, one per city in table order, starting at kHeaderSize + N *
// kEntrySize: offsetMinutes (2 bytes, signed), the label's 10 bytes as the
// slot holds them (text, NUL, zeros), then the L characters of the name and
// one NUL. A record is thus 13 + L bytes, and each record's offset is the
// sum of the sizes of everything before it.

// The name of every database the program writes.
inline constexpr char kCityDatabaseName[] = "Cities";

// The whole database for `table`, named `databaseName` (cut to 31 bytes).
std::vector<std::uint8_t> buildDatabase(const CityTable& table, std::string_view databaseName);

}  // namespace zelvorn

#endif
