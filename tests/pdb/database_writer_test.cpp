/*
 * Fills city tables and compares the bytes buildDatabase returns with ones written out by hand or
 * computed. The expected layout is a header, one list entry per city and then the records without
 * gaps, numbers in big-endian order. The city and add helpers fill a table from the front, and its
 * order is the order of entries and records alike. citiesHeader supplies the header expected for a
 * given number of records.
 */
#include "pdb/database_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/big_endian.h"
#include "support/databases.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

using testing::bigEndianAt;
using testing::Bytes;
using testing::citiesHeader;

// The minutes must fit 16 bits with a sign, -32768 to 32767, or the cast changes them.
CityRecord city(const std::string& name, int minutes, const std::string& label) {
  CityRecord record;
  copyField(record.cityName, name);
  copyField(record.label, label);
  record.offsetMinutes = static_cast<std::int16_t>(minutes);
  return record;
}

// Stores at the current count, then raises it. There is no check for room, so callers stay within
// kCapacity.
void add(CityTable& table, const CityRecord& record) { table.slots[static_cast<std::size_t>(table.count++)] = record; }

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

TEST(BuildDatabase, EmptyTableIsTheHeaderAlone) {
  const Bytes database = buildDatabase(CityTable{}, "Cities");
  ASSERT_EQ(database.size(), kHeaderSize);
  EXPECT_EQ(database, citiesHeader(0));
}

TEST(BuildDatabase, OneCityIsOneEntryAndOneRecord) {
  CityTable table;
  add(table, city("A", 0, ""));
  Bytes expected = citiesHeader(1);
  // 0x56 is 86, the 78 bytes of the header and the 8 of this entry. The empty label still takes
  // its ten bytes.
  const Bytes rest = {
      0x00, 0x00, 0x00, 0x56, 0x40, 0x6F, 0x80, 0x01,              // entry 0: record at 86
      0x00, 0x00,                                                  // offsetMinutes
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // label
      'A',  0x00,                                                  // cityName
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(buildDatabase(table, "Cities"), expected);
}

TEST(BuildDatabase, RecordsFollowTheListWithoutFiller) {
  CityTable table;
  add(table, city("Springfield", -210, "X1"));
  add(table, city("Kathmandu", 345, "KTM"));
  const Bytes database = buildDatabase(table, "Cities");

  // Besides its name a record takes 13 bytes: 2 for the offset, 10 for the label and 1 for the
  // zero. The total is 78 + 16 + 24 + 22 = 140.
  ASSERT_EQ(database.size(), kHeaderSize + 2 * kEntrySize + (13 + 11) + (13 + 9));
  EXPECT_EQ(slice(database, 0, kHeaderSize), citiesHeader(2));
  EXPECT_EQ(slice(database, 78, 16), (Bytes{0x00, 0x00, 0x00, 94, 0x40, 0x6F, 0x80, 0x01,   //
                                            0x00, 0x00, 0x00, 118, 0x40, 0x6F, 0x80, 0x02}));
  // -210 in two's complement is 65536 - 210 = 65326, or 0xFF2E.
  Bytes first = {0xFF, 0x2E, 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0};
  for (const char c : std::string("Springfield")) first.push_back(static_cast<std::uint8_t>(c));
  first.push_back(0);
  EXPECT_EQ(slice(database, 94, 24), first);
  EXPECT_EQ(slice(database, 118, 4), (Bytes{0x01, 0x59, 'K', 'T'}));
  EXPECT_EQ(database.back(), 0);
}

TEST(BuildDatabase, LabelBytesGoOutAsTheSlotHoldsThem) {
  CityTable table;
  add(table, city("Name with 31 characters, exactl", -32768, "123456789"));
  const Bytes database = buildDatabase(table, "Cities");
  ASSERT_EQ(database.size(), kHeaderSize + kEntrySize + 13 + 31);
  // The length is given because the text holds zeros, where a plain literal would end. The literal
  // is split so that the digits of the label are not read as part of the \x00 escape.
  EXPECT_EQ(slice(database, 86, 12), testing::toBytes(std::string("\x80\x00" "123456789\0", 12)));
  EXPECT_EQ(database.back(), 0);
}

TEST(BuildDatabase, FullTableNumbersAll512Entries) {
  CityTable table;
  for (int i = 0; i < CityTable::kCapacity; ++i) add(table, city("City " + std::to_string(i), i, "L"));
  const Bytes database = buildDatabase(table, "Cities");

  EXPECT_EQ(bigEndianAt(database, 76, 2), 512u);
  // The first record starts behind the full list, at 78 + 4096 = 4174.
  std::size_t expectedOffset = kHeaderSize + 512 * kEntrySize;
  for (std::size_t i = 0; i < 512; ++i) {
    const std::size_t entry = kHeaderSize + i * kEntrySize;
    ASSERT_EQ(bigEndianAt(database, entry, 4), expectedOffset) << "entry " << i;
    ASSERT_EQ(database[entry + 4], 0x40) << "entry " << i;
    ASSERT_EQ(bigEndianAt(database, entry + 5, 3), 0x6F8001 + i) << "entry " << i;
    // City i was given i minutes, so the offset shows that entry i leads to its own record.
    ASSERT_EQ(bigEndianAt(database, expectedOffset, 2), i) << "record " << i;
    expectedOffset += 13 + ("City " + std::to_string(i)).size();
  }
  // The last number, 0x6F8001 + 511, carries into the middle byte, which a writer that counts in
  // the low byte alone would miss.
  EXPECT_EQ(bigEndianAt(database, kHeaderSize + 511 * kEntrySize + 5, 3), 0x6F8200u);
  EXPECT_EQ(database.size(), expectedOffset);
}

TEST(BuildDatabase, DatabaseNameIsCutTo31Bytes) {
  const Bytes database = buildDatabase(CityTable{}, std::string(40, 'n'));
  EXPECT_EQ(slice(database, 0, 32), testing::toBytes(std::string(31, 'n') + std::string(1, '\0')));
  // The rest of the header must not change with a name that is too long for its field.
  EXPECT_EQ(slice(database, 32, 46), slice(citiesHeader(0), 32, 46));
}

}  // namespace
}  // namespace zelvorn
