#include "pdb/database_writer.h"

#include <cstring>

#include "common/byte_order.h"

namespace zelvorn {
namespace {

std::size_t recordSize(const CityRecord& city) {
  return kRecordNameOffset + fieldLength(city.cityName) + 1;
}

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

std::uint8_t* addRecord(std::uint8_t* at, const CityRecord& city) {
  at = putBigEndian(at, static_cast<std::uint16_t>(city.offsetMinutes), 2);
  std::memcpy(at, city.label.data(), city.label.size());
  at += city.label.size();
  const std::size_t nameLength = fieldLength(city.cityName);
  std::memcpy(at, city.cityName.data(), nameLength);
  at[nameLength] = 0;
  return at + nameLength + 1;
}

}  // namespace

std::vector<std::uint8_t> buildDatabase(const CityTable& table, std::string_view databaseName) {
  const std::size_t count = static_cast<std::size_t>(table.count);
  std::size_t size = kHeaderSize + count * kEntrySize;
  for (std::size_t i = 0; i < count; ++i) size += recordSize(table.slots[i]);
  std::vector<std::uint8_t> out(size);

  std::uint8_t* at = addHeader(out.data(), databaseName, static_cast<std::uint16_t>(count));
  std::size_t recordOffset = kHeaderSize + count * kEntrySize;
  for (std::size_t i = 0; i < count; ++i) {
    at = addRecordEntry(at, static_cast<std::uint32_t>(recordOffset), kFirstUniqueID + static_cast<std::uint32_t>(i));
    recordOffset += recordSize(table.slots[i]);
  }
  for (std::size_t i = 0; i < count; ++i) at = addRecord(at, table.slots[i]);
  return out;
}

bool writeDatabase(std::FILE* out, const CityTable& table, std::string_view databaseName) {
  const std::vector<std::uint8_t> bytes = buildDatabase(table, databaseName);
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace zelvorn
