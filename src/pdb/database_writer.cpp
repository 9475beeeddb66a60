#include "pdb/database_writer.h"

#include "common/byte_order.h"

namespace zelvorn {
namespace {

std::size_t recordSize(const CityRecord& city) {
  return kRecordNameOffset + fieldLength(city.cityName) + 1;
}

void addHeader(std::vector<std::uint8_t>& out, std::string_view databaseName,
               std::uint16_t numRecords) {
  std::array<char, kDatabaseNameSize> name{};
  copyField(name, databaseName);
  out.insert(out.end(), name.begin(), name.end());
  appendBigEndian(out, 0, 2);            // attributes
  appendBigEndian(out, 0, 2);            // version
  appendBigEndian(out, kFixedDate, 4);   // creationDate
  appendBigEndian(out, kFixedDate, 4);   // modificationDate
  appendBigEndian(out, 0, 4);            // lastBackupDate
  appendBigEndian(out, 0, 4);            // modificationNumber
  appendBigEndian(out, 0, 4);            // appInfoID
  appendBigEndian(out, 0, 4);            // sortInfoID
  appendBigEndian(out, kTypeCity, 4);    // type
  appendBigEndian(out, kCreatorQrv8, 4); // creator
  appendBigEndian(out, 0, 4);            // uniqueIDSeed
  appendBigEndian(out, 0, 4);            // nextRecordListID
  appendBigEndian(out, numRecords, 2);
}

void addRecordEntry(std::vector<std::uint8_t>& out, std::uint32_t localChunkID,
                    std::uint32_t uniqueID) {
  appendBigEndian(out, localChunkID, 4);
  out.push_back(kRecordAttributes);
  appendBigEndian(out, uniqueID, 3);
}

void addRecord(std::vector<std::uint8_t>& out, const CityRecord& city) {
  appendBigEndian(out, static_cast<std::uint16_t>(city.offsetMinutes), 2);
  out.insert(out.end(), city.label.begin(), city.label.end());
  const std::size_t nameLength = fieldLength(city.cityName);
  out.insert(out.end(), city.cityName.begin(), city.cityName.begin() + nameLength);
  out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> buildDatabase(const CityTable& table, std::string_view databaseName) {
  const std::size_t count = static_cast<std::size_t>(table.count);
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize + count * (kEntrySize + sizeof(CityRecord) + 1));

  addHeader(out, databaseName, static_cast<std::uint16_t>(count));
  std::size_t recordOffset = kHeaderSize + count * kEntrySize;
  for (std::size_t i = 0; i < count; ++i) {
    addRecordEntry(out, static_cast<std::uint32_t>(recordOffset),
                   kFirstUniqueID + static_cast<std::uint32_t>(i));
    recordOffset += recordSize(table.slots[i]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    addRecord(out, table.slots[i]);
  }
  return out;
}

bool writeDatabase(std::FILE* out, const CityTable& table, std::string_view databaseName) {
  const std::vector<std::uint8_t> bytes = buildDatabase(table, databaseName);
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace zelvorn
