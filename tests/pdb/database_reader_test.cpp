/*
 * Builds small databases with buildDatabase, rearranges or damages copies of them, and checks what
 * readDatabase makes of the result. threeCities() and kThreeCities describe the same three cities,
 * one as the writer's input and the other as the reader's expected output, so a change to one
 * needs the same change in the other. Places in a file are found through entryOffset and the
 * layout constants; a record is two bytes of time offset, ten of label, and a name up to its zero.
 * A database is either read whole or refused with a problem and no cities.
 */
#include "pdb/database_reader.h"
#include "pdb/database_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pdb/layout.h"
#include "support/big_endian.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

using testing::bigEndianAt;
using testing::Bytes;
using testing::putBigEndian;

// The last city has no label and a name of one letter, so its record is the smallest of the three:
// 2 + 10 + 1 + 1 = 14 bytes.
CityTable threeCities() {
  CityTable table;
  const struct {
    const char* name;
    int minutes;
    const char* label;
  } cities[] = {{"Springfield", -210, "X1"}, {"Mumbai", 330, "IST"}, {"A", 0, ""}};
  for (const auto& c : cities) {
    // count is both the next free slot and the number of slots filled, so it has to rise with each
    // city.
    CityRecord& slot = table.slots[static_cast<std::size_t>(table.count++)];
    copyField(slot.cityName, c.name);
    copyField(slot.label, c.label);
    slot.offsetMinutes = static_cast<std::int16_t>(c.minutes);
  }
  return table;
}

// An entry begins with the four-byte big-endian file offset of its record.
std::uint32_t entryOffset(const Bytes& db, std::size_t i) { return bigEndianAt(db, kHeaderSize + i * kEntrySize, 4); }

// Moves everything from `at` on by `count` inserted bytes, as another
// writer's filler or info block would, and mends the offsets behind it.
void insertBytes(Bytes& db, std::size_t at, const Bytes& inserted) {
  // `at` must not lie before the end of the record list, or the entries rewritten below would
  // themselves have moved.
  db.insert(db.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  const std::size_t count = bigEndianAt(db, kNumRecordsOffset, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t offset = entryOffset(db, i);
    // A record that starts exactly at `at` moves too, hence >= and not >. The info block offsets
    // in the header are left alone; a caller that adds blocks sets them afterwards.
    if (offset >= at) putBigEndian(db, kHeaderSize + i * kEntrySize, offset + inserted.size(), 4);
  }
}

struct Expected {
  // Position in the file's record list, counted from 0, with deleted records included.
  std::size_t index;
  int minutes;
  std::string label;
  std::string name;
};

void expectCities(const DatabaseContents& contents, const std::vector<Expected>& expected) {
  ASSERT_EQ(contents.problem, std::nullopt);
  // Ends the helper here on a mismatch, since the loop below would index past the end of a shorter
  // list. The calling test itself goes on.
  ASSERT_EQ(contents.cities.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(contents.cities[i].recordIndex, expected[i].index);
    EXPECT_EQ(contents.cities[i].offsetMinutes, expected[i].minutes);
    EXPECT_EQ(contents.cities[i].label, expected[i].label);
    EXPECT_EQ(contents.cities[i].name, expected[i].name);
  }
}

const std::vector<Expected> kThreeCities = {{0, -210, "X1", "Springfield"}, {1, 330, "IST", "Mumbai"}, {2, 0, "", "A"}};

TEST(ReadDatabase, ReadsWhatTheWriterWrites) {
  expectCities(readDatabase(buildDatabase(threeCities(), "Cities")), kThreeCities);
  // An empty table gives a database without records, which is valid and not a problem.
  expectCities(readDatabase(buildDatabase(CityTable{}, "Cities")), {});
}

TEST(ReadDatabase, AcceptsTheLayoutsOfOtherWriters) {
  const Bytes written = buildDatabase(threeCities(), "Cities");
  const std::size_t firstRecord = entryOffset(written, 0);

  Bytes filler = written;
  insertBytes(filler, firstRecord, {0, 0});
  expectCities(readDatabase(filler), kThreeCities);

  // An application-info block and a sort-info block before the records.
  Bytes blocks = written;
  // Two bytes of filler, then "app" at firstRecord + 2 and "sort" at firstRecord + 5; record 0 now
  // starts at firstRecord + 9.
  insertBytes(blocks, firstRecord, {0, 0, 'a', 'p', 'p', 's', 'o', 'r', 't'});
  putBigEndian(blocks, kAppInfoIDOffset, firstRecord + 2, 4);
  putBigEndian(blocks, kSortInfoIDOffset, firstRecord + 5, 4);
  expectCities(readDatabase(blocks), kThreeCities);
  putBigEndian(blocks, kSortInfoIDOffset, firstRecord + 2, 4);  // two blocks may share a start
  expectCities(readDatabase(blocks), kThreeCities);

  // Records in the reverse order of their offsets, the list unchanged.
  Bytes reversed(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(firstRecord));
  std::vector<std::size_t> starts;
  // i takes the values 2, 1, 0; it is compared before it is decremented, so the unsigned index
  // does not wrap inside the loop.
  for (std::size_t i = 3; i-- > 0;) {
    const std::size_t start = entryOffset(written, i);
    const std::size_t end = i + 1 < 3 ? entryOffset(written, i + 1) : written.size();
    starts.push_back(reversed.size());
    // Has to come before the append, while the size is still the place the record will take. The
    // offsets now fall along the list, so a record's end cannot be taken from the entry after it.
    putBigEndian(reversed, kHeaderSize + i * kEntrySize, reversed.size(), 4);
    reversed.insert(reversed.end(), written.begin() + static_cast<std::ptrdiff_t>(start),
                    written.begin() + static_cast<std::ptrdiff_t>(end));
  }
  expectCities(readDatabase(reversed), kThreeCities);

  // Bytes after the last record's name belong to no city.
  Bytes appended = written;
  appended.insert(appended.end(), {'j', 'u', 'n', 'k'});
  expectCities(readDatabase(appended), kThreeCities);
}

TEST(ReadDatabase, SkipsDeletedRecords) {
  Bytes db = buildDatabase(threeCities(), "Cities");
  // Byte 4 of an entry holds the record's attributes, and 0x80 is the delete bit.
  db[kHeaderSize + 1 * kEntrySize + 4] |= 0x80;
  putBigEndian(db, kHeaderSize + 1 * kEntrySize, 0xFFFFFFFF, 4);  // where it was is no matter
  // The third city keeps record index 2: skipping a record does not renumber those behind it.
  expectCities(readDatabase(db), {kThreeCities[0], kThreeCities[2]});
}

TEST(ReadDatabase, RefusesDamagedFiles) {
  using Kind = DatabaseProblem::Kind;
  const Bytes good = buildDatabase(threeCities(), "Cities");
  const struct {
    const char* what;
    // Works on a fresh copy of the good database. In the last case record 2 is moved to 12 bytes
    // behind the start of record 1, which leaves record 1 only its offset and label; the zero it
    // ends in is the label's padding and does not count as the end of a name.
    std::function<void(Bytes&)> damage;
    // Record numbers count from 0: the entry of record 1 is at kHeaderSize + 8, that of record 2
    // at kHeaderSize + 16.
    DatabaseProblem problem;
  } cases[] = {
      {"cut inside the header", [](Bytes& db) { db.resize(77); }, {.kind = Kind::kShorterThanHeader}},
      {"another type", [](Bytes& db) { db[kTypeOffset] = 'c'; }, {.kind = Kind::kNotCityAndQrv8}},
      {"another creator", [](Bytes& db) { db[kCreatorOffset + 3] = '9'; },
       {.kind = Kind::kNotCityAndQrv8}},
      {"a huge count", [](Bytes& db) { putBigEndian(db, kNumRecordsOffset, 0xFFFF, 2); },
       {.kind = Kind::kRecordListPastEnd, .entries = 65535}},
      {"a record beyond the end", [](Bytes& db) { putBigEndian(db, kHeaderSize + 8, 0x7FFFFFFF, 4); },
       {.kind = Kind::kStartsOutside, .record = 1}},
      {"a record at the very end", [](Bytes& db) { putBigEndian(db, kHeaderSize + 16, db.size(), 4); },
       {.kind = Kind::kStartsOutside, .record = 2}},
      {"a record in the record list", [](Bytes& db) { putBigEndian(db, kHeaderSize, kHeaderSize + 8, 4); },
       {.kind = Kind::kStartsInsideList, .record = 0}},
      {"two records in one place",
       [](Bytes& db) { putBigEndian(db, kHeaderSize + 16, entryOffset(db, 0), 4); }, 
       {.kind = Kind::kRecordsOverlap, .record = 0, .otherRecord = 2}},
      {"a record where the info block is",
       [](Bytes& db) { putBigEndian(db, kAppInfoIDOffset, entryOffset(db, 1), 4); },
       {.kind = Kind::kOverlapsInfoBlock, .record = 1}},
      {"an info block beyond the end", [](Bytes& db) { putBigEndian(db, kSortInfoIDOffset, db.size() + 1, 4); },
       {.kind = Kind::kSortInfoOutside}},
      {"the last zero cut off", [](Bytes& db) { db.pop_back(); }, {.kind = Kind::kNoTerminatingZero, .record = 2}},
      {"a name running into the next record",
       [](Bytes& db) { db[entryOffset(db, 1) - 1] = 'x'; }, {.kind = Kind::kNoTerminatingZero, .record = 0}},
      {"a record too short for its label",
       [](Bytes& db) { putBigEndian(db, kHeaderSize + 16, db.size() - 5, 4); }, {.kind = Kind::kNoTerminatingZero, .record = 2}},
      {"a record of no more than its offset and label, ending in a zero",
       [](Bytes& db) { putBigEndian(db, kHeaderSize + 16, entryOffset(db, 1) + 12, 4); },
       {.kind = Kind::kNoTerminatingZero, .record = 1}},
  };
  for (const auto& c : cases) {
    Bytes db = good;
    c.damage(db);
    const DatabaseContents contents = readDatabase(db);
    EXPECT_EQ(contents.problem, c.problem) << c.what;
    // Damage to one record also withholds the sound records before it.
    EXPECT_TRUE(contents.cities.empty()) << c.what;
  }
}

TEST(ReadDatabase, RefusesEveryTruncationAndSurvivesEveryFlippedBit) {
  const Bytes good = buildDatabase(threeCities(), "Cities");
  // Even the longest cut, one byte short of the whole, takes away the zero that ends the last
  // name.
  for (std::size_t size = 0; size < good.size(); ++size) {
    EXPECT_TRUE(readDatabase(std::span(good).first(size)).problem.has_value()) << "cut to " << size << " bytes";
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes db = good;
      db[at] ^= static_cast<std::uint8_t>(1 << bit);
      const DatabaseContents contents = readDatabase(db);
      // Some flips leave a readable database, such as one that changes a letter of a name, so
      // either outcome will do, but not a problem together with cities.
      EXPECT_TRUE(!contents.problem || contents.cities.empty());
      for (const StoredCity& city : contents.cities) {
        EXPECT_LE(city.label.size(), CityRecord::kLabelSize);
        // Wherever a flipped offset sends the reader, a name has to end within the bytes of db.
        EXPECT_LE(city.name.data() + city.name.size(), reinterpret_cast<const char*>(db.data() + db.size()));
      }
    }
  }
}

TEST(ReadDatabase, NotesBytesAfterATerminatingZero) {
  const Bytes good = buildDatabase(threeCities(), "Cities");
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    // Only bytes other than zero count. "IST" has its zero at byte 3 of the label field, so an 'x'
    // at byte 5 sets the label's flag, while two zeros behind the last name set nothing.
    std::vector<std::pair<bool, bool>> after;  // label's and name's, per city
  } cases[] = {
      {"as written", [](Bytes&) {}, {{false, false}, {false, false}, {false, false}}},
      {"a byte behind the label's zero",
       [](Bytes& db) { db[entryOffset(db, 1) + 2 + 5] = 'x'; }, {{false, false}, {true, false}, {false, false}}},
      {"a label of ten bytes has no room behind it",
       [](Bytes& db) { std::fill_n(db.begin() + entryOffset(db, 0) + 2, 10, 'L'); },
       {{false, false}, {false, false}, {false, false}}},
      {"text behind the last name", [](Bytes& db) { db.insert(db.end(), {'j', 'u', 'n', 'k'}); },
       {{false, false}, {false, false}, {false, true}}},
      {"zeros behind the last name", [](Bytes& db) { db.insert(db.end(), {0, 0}); },
       {{false, false}, {false, false}, {false, false}}},
  };
  for (const auto& c : cases) {
    Bytes db = good;
    c.change(db);
    const DatabaseContents contents = readDatabase(db);
    ASSERT_EQ(contents.problem, std::nullopt) << c.what;
    ASSERT_EQ(contents.cities.size(), c.after.size()) << c.what;
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(contents.cities[i].bytesAfterLabel, c.after[i].first) << c.what << ", city " << i;
      EXPECT_EQ(contents.cities[i].bytesAfterName, c.after[i].second) << c.what << ", city " << i;
    }
  }

  // A name cut short by a zero inside it: the rest of it is behind the zero.
  Bytes cut = good;
  // Twelve bytes of offset and label, then six of the name: the 'f' of "Springfield" becomes the
  // zero, with "ield" left behind it.
  cut[entryOffset(cut, 0) + 12 + 6] = 0;
  const DatabaseContents contents = readDatabase(cut);
  ASSERT_EQ(contents.problem, std::nullopt);
  EXPECT_EQ(contents.cities[0].name, "Spring");
  EXPECT_TRUE(contents.cities[0].bytesAfterName);
}

}  // namespace
}  // namespace zelvorn
