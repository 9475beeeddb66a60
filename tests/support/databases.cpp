/*
 * Builds city databases byte by byte: a header of 78 bytes, a list entry of 8 bytes per record,
 * then the records themselves. A record is an offset in minutes of two bytes, a label of ten and a
 * name with a zero behind it. Numbers are stored with the high byte first.
 */
#include "support/databases.h"

#include "support/big_endian.h"

namespace zelvorn::testing {

Bytes citiesHeader(std::uint16_t count) {
  Bytes header = toBytes("Cities");
  header.resize(32, 0);
  // These 46 bytes follow the 32 of the name, and the record count comes last.
  const Bytes rest = {
      0x00, 0x00,                    // attributes
      0x00, 0x00,                    // version
      0xAE, 0x44, 0xD1, 0x06,        // creationDate
      0xAE, 0x44, 0xD1, 0x06,        // modificationDate
      0x00, 0x00, 0x00, 0x00,        // lastBackupDate
      0x00, 0x00, 0x00, 0x00,        // modificationNumber
      0x00, 0x00, 0x00, 0x00,        // appInfoID
      0x00, 0x00, 0x00, 0x00,        // sortInfoID
      'C',  'i',  't',  'y',         // type
      'Q',  'r',  'v',  '8',         // creator
      0x00, 0x00, 0x00, 0x00,        // uniqueIDSeed
      0x00, 0x00, 0x00, 0x00,        // nextRecordListID
      static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count),
  };
  header.insert(header.end(), rest.begin(), rest.end());
  return header;
}

Bytes springfieldDatabase() {
  Bytes bytes = citiesHeader(1);
  // The record starts at 78 + 8 = 86. Its offset 0xFF2E is -210 as a signed number, which is -3.5
  // hours in minutes.
  const Bytes rest = {
      0, 0, 0, 86, 0x40, 0x6F, 0x80, 0x01,                       // entry 0
      0xFF, 0x2E, 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0,              // offset and label
      'S', 'p', 'r', 'i', 'n', 'g', 'f', 'i', 'e', 'l', 'd', 0,  // name
  };
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

Bytes databaseOf(const std::vector<std::string>& records) {
  // The count has 16 bits, so more than 65535 records would wrap round.
  Bytes db = citiesHeader(static_cast<std::uint16_t>(records.size()));
  // The first record begins behind the whole list: with two records at 78 + 16 = 94. Each further
  // one begins where the one before it ends.
  std::size_t offset = db.size() + 8 * records.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    appendBigEndian(db, static_cast<std::uint32_t>(offset), 4);
    db.push_back(0x40);
    appendBigEndian(db, static_cast<std::uint32_t>(0x6F8001 + i), 3);
    offset += records[i].size();
  }
  for (const std::string& record : records) db.insert(db.end(), record.begin(), record.end());
  return db;
}

std::string recordOf(const std::string& label, const std::string& name) {
  std::string bytes = std::string("\x01\x2C", 2) + label;  // 300 minutes
  // Two bytes of offset and ten of label: a longer label is cut here, a shorter one filled up.
  bytes.resize(12, '\0');
  return bytes + name + std::string(1, '\0');
}

}  // namespace zelvorn::testing
