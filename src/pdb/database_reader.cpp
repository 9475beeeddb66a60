#include "pdb/database_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pdb/layout.h"

namespace zelvorn {
namespace {

using Problem = std::optional<DatabaseProblem>;
using ProblemKind = DatabaseProblem::Kind;

// What is wrong with record `index`.
DatabaseProblem recordProblem(ProblemKind kind, std::size_t index) {
  return DatabaseProblem{.kind = kind, .record = index};
}

// The record list of a file whose header is whole, read where it lies in
// the file: entry i holds where record i starts (4 bytes) and its
// attributes (1 byte), whose top bit marks it deleted.
class RecordList {
 public:
  explicit RecordList(std::span<const std::uint8_t> file)
      : file_(file), count_(readBigEndian(file, kNumRecordsOffset, 2)) {}

  std::size_t count() const { return count_; }
  // Where the list ends and the rest of the file begins.
  std::size_t end() const { return entry(count_); }
  std::size_t startOf(std::size_t index) const { return readBigEndian(file_, entry(index), 4); }
  // The first record from `index` on that is not deleted, or count() if
  // there is none. The caller makes sure the list lies inside the file.
  std::size_t nextLive(std::size_t index) const {
    while (index < count_ && (file_[entry(index) + kEntryAttributesOffset] & kDeletedAttribute) != 0) ++index;
    return index;
  }

 private:
  static std::size_t entry(std::size_t index) { return kHeaderSize + index * kEntrySize; }

  std::span<const std::uint8_t> file_;
  std::size_t count_;
};

// Where something starts in the file, and which record it is (or none, for
// an info block).
// Offsets are 4 bytes in the file and records are counted in 2, so that
// 32 bits hold both and a start takes 12 bytes.
struct Start {
  std::uint32_t offset;
  std::uint32_t record;
  bool isRecord;
};

// Whether a record's bytes are long enough for the offset, the label and a
// name, and end with a zero, as a written record ends with its name's: the
// quick test for its terminating zero.
bool endsWithItsZero(std::span<const std::uint8_t> bytes) {
  return bytes.size() > kRecordNameOffset && bytes.back() == 0;
}

// How the records of a file lie in it, as far as readLayout finds out.
struct Layout {
  // Without info blocks, and with the live records following each other in
  // the order of the record list, as a written database is.
  bool inFileOrder = false;
  // In file order, whether every live record is long enough for its offset,
  // its label and a name, and ends with a zero (a written one ends with its
  // name's), so that none needs a look for its terminating zero.
  bool recordsEndWithZero = false;
};

// Checks the header and the record list and collects where the info blocks
// start. Returns what is wrong with the file, or nothing.
Problem readLayout(std::span<const std::uint8_t> file, std::vector<Start>& infoBlockStarts, Layout& layout) {
  if (file.size() < kHeaderSize) return DatabaseProblem{.kind = ProblemKind::kShorterThanHeader};
  if (readBigEndian(file, kTypeOffset, 4) != kTypeCity || readBigEndian(file, kCreatorOffset, 4) != kCreatorQrv8) {
    return DatabaseProblem{.kind = ProblemKind::kNotCityAndQrv8};
  }
  const RecordList records(file);
  const std::size_t listEnd = records.end();
  if (listEnd > file.size()) {
    return DatabaseProblem{.kind = ProblemKind::kRecordListPastEnd, .entries = records.count()};
  }

  const struct {
    std::size_t field;
    ProblemKind outside;
  } infoBlocks[] = {{kAppInfoIDOffset, ProblemKind::kAppInfoOutside},
                    {kSortInfoIDOffset, ProblemKind::kSortInfoOutside}};
  for (const auto& block : infoBlocks) {
    const std::size_t offset = readBigEndian(file, block.field, 4);
    if (offset == 0) continue;
    if (offset < listEnd || offset > file.size()) return DatabaseProblem{.kind = block.outside};
    infoBlockStarts.push_back({static_cast<std::uint32_t>(offset), 0, false});
  }
  // No record starts at 0, inside the header, so the first one always
  // comes after `previous`. While the starts increase, the record before
  // each one ends where it starts.
  std::size_t previous = 0;
  bool increasing = true;
  bool endsWithZero = true;
  for (std::size_t i = records.nextLive(0); i < records.count(); i = records.nextLive(i + 1)) {
    const std::size_t offset = records.startOf(i);
    if (offset >= file.size()) return recordProblem(ProblemKind::kStartsOutside, i);
    if (offset < listEnd) return recordProblem(ProblemKind::kStartsInsideList, i);
    increasing = increasing && offset > previous;
    if (previous != 0 && endsWithZero) {
      endsWithZero = increasing && endsWithItsZero(file.subspan(previous, offset - previous));
    }
    previous = offset;
  }
  layout.inFileOrder = infoBlockStarts.empty() && increasing;
  layout.recordsEndWithZero =
      layout.inFileOrder && endsWithZero && (previous == 0 || endsWithItsZero(file.subspan(previous)));
  return {};
}

// What is wrong with two things that start at the same place, at least one
// of them a record.
DatabaseProblem overlapProblem(const Start& a, const Start& b) {
  if (!a.isRecord) return recordProblem(ProblemKind::kOverlapsInfoBlock, b.record);
  if (!b.isRecord) return recordProblem(ProblemKind::kOverlapsInfoBlock, a.record);
  return DatabaseProblem{.kind = ProblemKind::kRecordsOverlap,
                         .record = std::min(a.record, b.record),
                         .otherRecord = std::max(a.record, b.record)};
}

// For a file out of file order: adds the live records' starts to the info
// blocks' in `starts` and puts them all in file order. Returns what is wrong
// if a record starts where something else does, or nothing.
Problem sortStarts(const RecordList& records, std::vector<Start>& starts) {
  starts.reserve(starts.size() + records.count());
  for (std::size_t i = records.nextLive(0); i < records.count(); i = records.nextLive(i + 1)) {
    starts.push_back({static_cast<std::uint32_t>(records.startOf(i)), static_cast<std::uint32_t>(i), true});
  }
  std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.offset < b.offset; });
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    const Start& a = starts[i];
    const Start& b = starts[i + 1];
    if (a.offset == b.offset && (a.isRecord || b.isRecord)) return overlapProblem(a, b);
  }
  return {};
}

[[gnu::always_inline]] inline bool anyNonZero(std::span<const std::uint8_t> bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte != 0; });
}

// The name's terminating zero in a record's bytes, or nullptr if it has
// none (or the record is too short for the offset and the label).
const std::uint8_t* terminatingZero(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= kRecordNameOffset) return nullptr;
  return static_cast<const std::uint8_t*>(
      std::memchr(bytes.data() + kRecordNameOffset, 0, bytes.size() - kRecordNameOffset));
}

// Whether a record's name has its terminating zero. A written record ends
// with it, which tells at once.
bool hasTerminatingZero(std::span<const std::uint8_t> bytes) {
  return endsWithItsZero(bytes) || terminatingZero(bytes) != nullptr;
}

// Out of file order: where the record that starts at `offset` ends, at the
// next of the sorted `starts` or at the end of the file.
std::size_t endAmongStarts(const std::vector<Start>& starts, std::size_t offset, std::size_t fileSize) {
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset,
                                      [](std::size_t at, const Start& start) { return at < start.offset; });
  return after == starts.end() ? fileSize : after->offset;
}

// The length of the label at `label`: up to its NUL, or all of its 10
// bytes. A zero among the first eight is found in one word of them, in
// which (byte & 0x7F) + 0x7F | byte has its top bit clear for a zero byte
// only.
[[gnu::always_inline]] inline std::size_t labelLength(const std::uint8_t* label) {
  static_assert(CityRecord::kLabelSize == 10);
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Fu;
  std::uint64_t word;
  std::memcpy(&word, label, 8);
  const std::uint64_t zeros = ~(((word & kLow) + kLow) | word | kLow);
  if (zeros != 0) {
    // The first zero in the file's order.
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(zeros) : std::countl_zero(zeros);
    return static_cast<std::size_t>(bit / 8);
  }
  return label[8] == 0 ? 8 : label[9] == 0 ? 9 : 10;
}

// Record `index`, whose bytes hold a terminating zero.
StoredCity storedCity(std::size_t index, std::span<const std::uint8_t> bytes) {
  const char* text = reinterpret_cast<const char*>(bytes.data());
  const char* nul = reinterpret_cast<const char*>(terminatingZero(bytes));
  StoredCity city;
  city.recordIndex = index;
  city.offsetMinutes = static_cast<std::int16_t>(readBigEndian(bytes, 0, 2));
  city.label = std::string_view(text + 2, labelLength(bytes.data() + 2));
  city.name = std::string_view(text + kRecordNameOffset, nul - (text + kRecordNameOffset));
  const std::size_t labelEnd = 2 + city.label.size() + 1;
  city.bytesAfterLabel = labelEnd < kRecordNameOffset && anyNonZero(bytes.subspan(labelEnd, kRecordNameOffset - labelEnd));
  const std::size_t nameEnd = kRecordNameOffset + city.name.size() + 1;
  city.bytesAfterName = anyNonZero(bytes.subspan(nameEnd));
  return city;
}

// Calls each(index, bytes) for every live record of a file that passed the
// checks above, in record-list order, for as long as it returns true, and
// returns whether it always did. A record reaches to where the next thing
// in the file starts: in file order, the next live record in the list;
// otherwise the next of the sorted `starts`.
template <typename Each>
bool forEachRecord(std::span<const std::uint8_t> file, bool inFileOrder, const std::vector<Start>& starts,
                   Each each) {
  const RecordList records(file);
  std::size_t index = records.nextLive(0);
  std::size_t start = index < records.count() ? records.startOf(index) : 0;
  while (index < records.count()) {
    const std::size_t next = records.nextLive(index + 1);
    const std::size_t nextStart = next < records.count() ? records.startOf(next) : file.size();
    const std::size_t end = inFileOrder ? nextStart : endAmongStarts(starts, start, file.size());
    if (!each(index, file.subspan(start, end - start))) return false;
    index = next;
    start = nextStart;
  }
  return true;
}

}  // namespace

Problem readDatabase(std::span<const std::uint8_t> file, const std::function<void(const StoredCity&)>& visit) {
  std::vector<Start> starts;  // the info blocks', and out of file order everything's
  Layout layout;
  if (Problem problem = readLayout(file, starts, layout)) return problem;
  const bool inFileOrder = layout.inFileOrder;
  // Nothing may start where a record does. In file order nothing does, and
  // the starts need neither gathering nor a sort.
  if (!inFileOrder) {
    if (Problem problem = sortStarts(RecordList(file), starts)) return problem;
  }

  // Every record is checked before the first is shown, so that a refused
  // file shows none.
  std::size_t checked = 0;
  const auto ended = [&checked](std::size_t index, std::span<const std::uint8_t> bytes) {
    checked = index;
    return hasTerminatingZero(bytes);
  };
  if (!layout.recordsEndWithZero && !forEachRecord(file, inFileOrder, starts, ended)) {
    return recordProblem(ProblemKind::kNoTerminatingZero, checked);
  }
  forEachRecord(file, inFileOrder, starts, [&visit](std::size_t index, std::span<const std::uint8_t> bytes) {
    visit(storedCity(index, bytes));
    return true;
  });
  return {};
}

DatabaseContents readDatabase(std::span<const std::uint8_t> file) {
  DatabaseContents contents;
  contents.problem = readDatabase(file, [&contents](const StoredCity& city) { contents.cities.push_back(city); });
  return contents;
}

}  // namespace zelvorn
