#include "pdb/database_writer.h"

#include <array>
#include <cstring>

#include "pdb/layout.h"

namespace zelvorn {
namespace {

// Each piece of the file is put at `at`, in a buffer already sized for the
// whole file, and returns the position behind it.

std::uint8_t* addHeader(std::uint8_t* at, std::string_view databaseName, std::uint16_t numRecords) {
  std::array<char, kDatabaseNameSize> name{};
  copyField(name, databaseName);
  at = static_cast<std::uint8_t*>(std::memcpy(at, name.data(), name.size())) + name.size();
  at = putBigEndian(at, 0, 2);             // attributes
  at = putBigEndian(at, 0, 2);             // version
  at = putBigEndian(at, kFixedDate, 4);    // creationDate
  at = putBigEndian(at, kFixedDate, 4);    // modificationDate
  at = putBigEndian(at, 0, 4);             // lastBackupDate
  at = putBigEndian(at, 0, 4);             // modificationNumber
  at = putBigEndian(at, 0, 4);             // appInfoID
  at = putBigEndian(at, 0, 4);             // sortInfoID
  at = putBigEndian(at, kTypeCity, 4);     // type
  at = putBigEndian(at, kCreatorQrv8, 4);  // creator
  at = putBigEndian(at, 0, 4);             // uniqueIDSeed
  at = putBigEndian(at, 0, 4);             // nextRecordListID
  return putBigEndian(at, numRecords, 2);
}

std::uint8_t* addRecordEntry(std::uint8_t* at, std::uint32_t localChunkID, std::uint32_t uniqueID) {
  at = putBigEndian(at, localChunkID, 4);
  *at++ = kRecordAttributes;
  return putBigEndian(at, uniqueID, 3);
}

// `nameLength` is fieldLength(city.cityName), found once per city. The
// name goes over with its whole slot, in moves of a fixed size, and what
// lies past its terminating zero is then overwritten by the next record, or
// by nothing: the buffer has a slot's room behind the last record.
std::uint8_t* addRecord(std::uint8_t* at, const CityRecord& city, std::size_t nameLength) {
  at = putBigEndian(at, static_cast<std::uint16_t>(city.offsetMinutes), 2);
  std::memcpy(at, city.label.data(), city.label.size());
  at += city.label.size();
  std::memcpy(at, city.cityName.data(), city.cityName.size());
  at[nameLength] = 0;
  return at + nameLength + 1;
}

}  // namespace

std::vector<std::uint8_t> buildDatabase(const CityTable& table, std::string_view databaseName) {
  const std::size_t count = static_cast<std::size_t>(table.count);
  // The name lengths decide every record's offset and size; a name holds at
  // most 31 bytes, so they fit in a byte each.
  static_assert(CityRecord::kCityNameSize <= 256);
  std::array<std::uint8_t, CityTable::kCapacity> nameLengths;
  std::size_t size = kHeaderSize + count * (kEntrySize + kRecordNameOffset + 1);
  for (std::size_t i = 0; i < count; ++i) {
    nameLengths[i] = static_cast<std::uint8_t>(fieldLength(table.slots[i].cityName));
    size += nameLengths[i];
  }
  std::vector<std::uint8_t> out(size + CityRecord::kCityNameSize);

  std::uint8_t* at = addHeader(out.data(), databaseName, static_cast<std::uint16_t>(count));
  std::size_t recordOffset = kHeaderSize + count * kEntrySize;
  for (std::size_t i = 0; i < count; ++i) {
    at = addRecordEntry(at, static_cast<std::uint32_t>(recordOffset), kFirstUniqueID + static_cast<std::uint32_t>(i));
    recordOffset += kRecordNameOffset + nameLengths[i] + 1;
  }
  for (std::size_t i = 0; i < count; ++i) at = addRecord(at, table.slots[i], nameLengths[i]);
  out.resize(size);
  return out;
}

}  // namespace zelvorn
