#include "pdb/database_reader.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

namespace zelvorn {
namespace {

constexpr std::uint8_t kDeletedAttribute = 0x80;

std::string recordName(std::size_t index) { return "record " + std::to_string(index + 1); }

// Where something starts in the file, and which record it is (or none, for
// an info block).
// Offsets are 4 bytes in the file and records are counted in 2, so that
// 32 bits hold both and a start takes 12 bytes.
struct Start {
  std::uint32_t offset;
  std::uint32_t record;
  bool isRecord;
};

// Checks the header and the record list and collects where the live records
// start, in record-list order, and where the info blocks start. Returns what
// is wrong with the file, or nothing.
std::string readLayout(std::span<const std::uint8_t> file, std::vector<Start>& recordStarts,
                       std::vector<Start>& infoBlockStarts) {
  if (file.size() < kHeaderSize) return "it is shorter than a database header";
  if (readBigEndian(file, kTypeOffset, 4) != kTypeCity || readBigEndian(file, kCreatorOffset, 4) != kCreatorQrv8) {
    return "its type and creator are not City and Qrv8";
  }
  const std::size_t count = readBigEndian(file, kNumRecordsOffset, 2);
  const std::size_t listEnd = kHeaderSize + count * kEntrySize;
  if (listEnd > file.size()) {
    return "its record list of " + std::to_string(count) + " entries runs past the end of the file";
  }

  const struct {
    std::size_t field;
    const char* name;
  } infoBlocks[] = {{kAppInfoIDOffset, "application-info"}, {kSortInfoIDOffset, "sort-info"}};
  for (const auto& block : infoBlocks) {
    const std::size_t offset = readBigEndian(file, block.field, 4);
    if (offset == 0) continue;
    if (offset < listEnd || offset > file.size()) {
      return std::string("its ") + block.name + " block lies outside the file";
    }
    infoBlockStarts.push_back({static_cast<std::uint32_t>(offset), 0, false});
  }
  recordStarts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kHeaderSize + i * kEntrySize;
    if (file[entry + 4] & kDeletedAttribute) continue;
    const std::size_t offset = readBigEndian(file, entry, 4);
    if (offset >= file.size()) return recordName(i) + " starts outside the file";
    if (offset < listEnd) return recordName(i) + " starts inside the header or the record list";
    recordStarts.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(i), true});
  }
  return {};
}

// What is wrong with two things that start at the same place, at least one
// of them a record.
std::string overlapProblem(const Start& a, const Start& b) {
  if (!a.isRecord) return recordName(b.record) + " overlaps an info block";
  if (!b.isRecord) return recordName(a.record) + " overlaps an info block";
  return recordName(std::min(a.record, b.record)) + " and " + recordName(std::max(a.record, b.record)) + " overlap";
}

bool anyNonZero(std::span<const std::uint8_t> bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte != 0; });
}

}  // namespace

DatabaseContents readDatabase(std::span<const std::uint8_t> file) {
  DatabaseContents contents;
  std::vector<Start> recordStarts;
  std::vector<Start> starts;  // the info blocks' at first, then everything's
  contents.problem = readLayout(file, recordStarts, starts);
  if (!contents.problem.empty()) return contents;

  // Each record ends where the next thing in the file starts, and nothing
  // may start where a record does. The starts are put in file order; a
  // database without info blocks whose records follow each other in the
  // order of the record list, as a written one does, is in that order
  // already and needs neither a copy nor a sort.
  const auto before = [](const Start& a, const Start& b) { return a.offset < b.offset; };
  const auto notAfter = [](const Start& a, const Start& b) { return a.offset >= b.offset; };
  const bool inFileOrder =
      starts.empty() && std::adjacent_find(recordStarts.begin(), recordStarts.end(), notAfter) == recordStarts.end();
  if (!inFileOrder) {
    starts.reserve(starts.size() + recordStarts.size());
    starts.insert(starts.end(), recordStarts.begin(), recordStarts.end());
    std::sort(starts.begin(), starts.end(), before);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      const Start& a = starts[i];
      const Start& b = starts[i + 1];
      if (a.offset != b.offset || !(a.isRecord || b.isRecord)) continue;
      contents.problem = overlapProblem(a, b);
      return contents;
    }
  }
  const auto endOf = [&](std::size_t index, const Start& record) -> std::size_t {
    // In file order, the next start is the next record's.
    if (inFileOrder) return index + 1 < recordStarts.size() ? recordStarts[index + 1].offset : file.size();
    const auto next = std::upper_bound(starts.begin(), starts.end(), record.offset,
                                       [](std::size_t offset, const Start& start) { return offset < start.offset; });
    return next == starts.end() ? file.size() : next->offset;
  };

  contents.cities.reserve(recordStarts.size());
  for (std::size_t index = 0; index < recordStarts.size(); ++index) {
    const Start& record = recordStarts[index];
    const std::span<const std::uint8_t> bytes = file.subspan(record.offset, endOf(index, record) - record.offset);
    const void* nul = bytes.size() > kRecordNameOffset
                          ? std::memchr(bytes.data() + kRecordNameOffset, 0, bytes.size() - kRecordNameOffset)
                          : nullptr;
    if (nul == nullptr) {
      contents.problem = recordName(record.record) + " has no terminating zero";
      contents.cities.clear();
      return contents;
    }
    const char* text = reinterpret_cast<const char*>(bytes.data());
    StoredCity city;
    city.recordIndex = record.record;
    city.offsetMinutes = static_cast<std::int16_t>(readBigEndian(bytes, 0, 2));
    city.label = std::string_view(text + 2, strnlen(text + 2, CityRecord::kLabelSize));
    city.name = std::string_view(text + kRecordNameOffset, static_cast<const char*>(nul) - (text + kRecordNameOffset));
    const std::size_t labelEnd = 2 + city.label.size() + 1;
    city.bytesAfterLabel = labelEnd < kRecordNameOffset && anyNonZero(bytes.subspan(labelEnd, kRecordNameOffset - labelEnd));
    const std::size_t nameEnd = kRecordNameOffset + city.name.size() + 1;
    city.bytesAfterName = anyNonZero(bytes.subspan(nameEnd));
    contents.cities.push_back(city);
  }
  return contents;
}

}  // namespace zelvorn
