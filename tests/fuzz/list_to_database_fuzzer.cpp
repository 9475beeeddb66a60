// Any bytes as a city list, then the database built from it. Beyond not
// crashing, every database must have the shape that the format and the
// list's limits promise, whatever the list held; and where every offset is a
// whole or half hour, listing the database and converting the listing must
// give the same bytes. Looking for warnings must not change a byte of the
// database, and each warning must be one line of printable text.
//
// The same list is also read as UTF-8 into each character set: names and
// labels must stay within their slots, be whole characters of the set
// (never end in half of a double-byte one), and list back to text that
// converts to the same database.
//
// An input that starts with the byte kCsvFlag is read as comma-separated
// values from the byte after it; the listing is a tab-separated list all the
// same. One that starts with kZonesFlag (after kCsvFlag, if both) is read
// with zones as well as without, at a fixed instant: the database keeps its
// shape, and its listing reads back with zones to the same database, for any
// minutes. Any other input is a tab-separated list whole, so that the seeds
// are lists the program and the page read too.
//
// The page's looks at the same bytes: pasted, they are taken for
// comma-separated values only without a tab, parted by a comma or a
// semicolon; given as a file, their kind is told from their start.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "list/file_kind.h"
#include "list/list_line_writer.h"
#include "list/pasted_list.h"
#include "pdb/database_writer.h"
#include "support/big_endian.h"
#include "words/warnings.h"

namespace {

using zelvorn::fuzzing::require;

// Bytes no text starts with.
constexpr std::uint8_t kCsvFlag = 0x01;
constexpr std::uint8_t kZonesFlag = 0x02;
// 2026-12-25 12:00 UTC.
constexpr std::int64_t kInstant = 1'798'200'000;

std::uint32_t bigEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
  require(offset + size <= bytes.size(), "a field runs past the end of the file");
  return zelvorn::testing::bigEndianAt(bytes, offset, size);
}

// A field never holds a separator or a NUL.
bool plainText(const std::uint8_t* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\t' || text[i] == '\n' || text[i] == '\0') return false;
  }
  return true;
}

void checkDatabase(const zelvorn::CityTable& table, const std::vector<std::uint8_t>& db) {
  require(db.size() >= 78, "shorter than its header");
  require(std::memcmp(db.data(), "Cities", 7) == 0, "database name");
  for (std::size_t i = 7; i < 32; ++i) require(db[i] == 0, "name field zero-filled");
  require(bigEndian(db, 36, 4) == 0xAE44D106 && bigEndian(db, 40, 4) == 0xAE44D106, "fixed dates");
  require(std::memcmp(db.data() + 60, "CityQrv8", 8) == 0, "type and creator");

  const std::size_t count = bigEndian(db, 76, 2);
  require(count <= 512, "at most 512 records");
  require(count == static_cast<std::size_t>(table.count), "numRecords is the table's count");

  std::size_t expectedOffset = 78 + 8 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 78 + 8 * i;
    require(bigEndian(db, entry, 4) == expectedOffset, "localChunkID follows the records before it");
    require(db[entry + 4] == 0x40, "record attributes");
    require(bigEndian(db, entry + 5, 3) == 0x6F8001 + i, "uniqueID");

    const std::size_t record = expectedOffset;
    require(record + 13 <= db.size(), "record inside the file");
    require(bigEndian(db, record, 2) == static_cast<std::uint16_t>(table.slots[i].offsetMinutes),
            "offsetMinutes as the table holds it");
    const std::uint8_t* label = db.data() + record + 2;
    const std::size_t labelLength = strnlen(reinterpret_cast<const char*>(label), 10);
    require(labelLength <= 9, "label of at most 9 bytes, terminated in its place");
    require(plainText(label, labelLength), "label is one field");
    for (std::size_t j = labelLength; j < 10; ++j) require(label[j] == 0, "label zero-filled");

    const std::uint8_t* name = label + 10;
    const std::size_t room = db.size() - (record + 12);
    const std::size_t nameLength = strnlen(reinterpret_cast<const char*>(name), room);
    require(nameLength < room, "name terminated inside the file");
    require(nameLength >= 1 && nameLength <= 31, "name of 1 to 31 bytes");
    require(plainText(name, nameLength), "name is one field");
    require(std::memcmp(name, table.slots[i].cityName.data(), nameLength + 1) == 0, "name as the table holds it");
    expectedOffset += 13 + nameLength;
  }
  require(db.size() == expectedOffset, "file ends with the last record");
}

void checkFindings(const zelvorn::ListFindings& findings, const std::uint8_t* data, std::size_t size) {
  const std::size_t lines = 1 + static_cast<std::size_t>(std::count(data, data + size, '\n'));
  std::size_t lastLine = 1;
  std::array<std::size_t, zelvorn::kFindingKinds> ofKind{};
  for (const zelvorn::ListFinding& finding : findings) {
    using Kind = zelvorn::ListFinding::Kind;
    if (finding.line == 0) {
      require(finding.kind() == Kind::kNoCities || finding.kind() == Kind::kWindowsText ||
                  finding.kind() == Kind::kUtf16WithoutMark || finding.kind() == Kind::kZoneChange,
              "only findings about the list as a whole have no line");
      continue;
    }
    require(finding.line >= lastLine && finding.line <= lines, "findings in the order of the lines, on lines of the list");
    lastLine = finding.line;
    const std::size_t kept = ++ofKind[static_cast<std::size_t>(finding.kind())];
    require(kept <= zelvorn::ListFindings::kKeptPerKind, "no more findings of a kind kept than are printed");
    const std::string text = zelvorn::warningText(finding);
    require(!text.empty(), "a warning says something");
    for (const char c : text) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a warning is one printable line");
  }
  for (std::size_t kind = 0; kind < zelvorn::kFindingKinds; ++kind) {
    require(findings.notKept(static_cast<zelvorn::ListFinding::Kind>(kind)) == 0 ||
                ofKind[kind] == zelvorn::ListFindings::kKeptPerKind,
            "findings of a kind are only counted once as many are kept as are printed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zelvorn::ListFormat format =
      size > 0 && data[0] == kCsvFlag ? zelvorn::ListFormat::kCsv : zelvorn::ListFormat::kTab;
  if (format != zelvorn::ListFormat::kTab) ++data, --size;
  const bool zones = size > 0 && data[0] == kZonesFlag;
  if (zones) ++data, --size;
  const std::string list(reinterpret_cast<const char*>(data), size);
  const zelvorn::ReadingOptions bytes{.format = format};
  const zelvorn::CityTable table = zelvorn::fuzzing::readList(list, nullptr, &bytes);
  const std::vector<std::uint8_t> database = zelvorn::buildDatabase(table, "Cities");
  checkDatabase(table, database);

  zelvorn::ListFindings findings;
  const zelvorn::CityTable inspected = zelvorn::fuzzing::readList(list, &findings, &bytes);
  require(zelvorn::buildDatabase(inspected, "Cities") == database, "looking for warnings changes no byte");
  checkFindings(findings, data, size);

  if (zelvorn::pastedListFormat(list) == zelvorn::ListFormat::kCsv) {
    require(list.find('\t') == std::string::npos, "a paste taken for CSV holds no tab");
    const char separator = zelvorn::pastedSeparator(list);
    require(separator == ',' || separator == ';', "a pasted CSV list's cells are parted by commas or semicolons");
  }
  const zelvorn::FileKind kind = zelvorn::fileKindOf(list);
  require(kind == zelvorn::fileKindOf(list.substr(0, zelvorn::kFileKindLength)), "a file's kind is told by its start");

  bool halfHours = true;
  for (int i = 0; i < table.count; ++i) halfHours = halfHours && table.slots[i].offsetMinutes % 30 == 0;
  std::size_t lost = 0;
  const std::string listing = zelvorn::fuzzing::listingOf(zelvorn::readDatabase(database), lost);
  require(lost == 0, "a converted list's lines carry every name and label");
  // A listing whose first name starts with the bytes of a UTF-16 byte order
  // mark reads as UTF-16.
  const bool startsLikeUtf16 = zelvorn::startsLikeUtf16(listing);
  if (halfHours && !startsLikeUtf16) {
    require(zelvorn::buildDatabase(zelvorn::fuzzing::readList(listing), "Cities") == database,
            "the listing converts back to the same database");
  }
  if (zones) {
    zelvorn::ListFindings zoned;
    const zelvorn::ReadingOptions options{.format = format, .zones = true, .instant = kInstant};
    const zelvorn::CityTable table = zelvorn::fuzzing::readList(list, &zoned, &options);
    const std::vector<std::uint8_t> database = zelvorn::buildDatabase(table, "Cities");
    checkDatabase(table, database);
    checkFindings(zoned, data, size);
    require(zelvorn::buildDatabase(zelvorn::fuzzing::readList(list, nullptr, &options), "Cities") == database,
            "looking for warnings changes no byte with zones");
    std::size_t zonedLost = 0;
    const std::string listing = zelvorn::fuzzing::listingOf(zelvorn::readDatabase(database), zonedLost);
    require(zonedLost == 0, "a list read with zones lists without loss");
    const zelvorn::ReadingOptions again{.zones = true, .instant = kInstant};
    if (!zelvorn::startsLikeUtf16(listing)) {
      require(zelvorn::buildDatabase(zelvorn::fuzzing::readList(listing, nullptr, &again), "Cities") == database,
              "the listing converts back with zones to the same database");
    }
  }
  for (zelvorn::Charset charset : {zelvorn::Charset::kPalmLatin, zelvorn::Charset::kShiftJis}) {
    zelvorn::ListFindings converted;
    const zelvorn::ReadingOptions options{.charset = charset, .format = format};
    const zelvorn::CityTable table = zelvorn::fuzzing::readList(list, &converted, &options);
    const std::vector<std::uint8_t> database = zelvorn::buildDatabase(table, "Cities");
    checkDatabase(table, database);
    checkFindings(converted, data, size);
    for (const zelvorn::ListFinding& finding : converted) {
      require(finding.kind() != zelvorn::ListFinding::Kind::kUtf8Text &&
                  finding.kind() != zelvorn::ListFinding::Kind::kByteOrderMark,
              "with a character set, UTF-8 is no finding");
    }
    const zelvorn::DatabaseContents contents = zelvorn::readDatabase(database);
    for (const zelvorn::StoredCity& city : contents.cities) {
      require(zelvorn::decodeField(city.name, charset).unknown.empty(), "a name is whole characters of the set");
      require(zelvorn::decodeField(city.label, charset).unknown.empty(), "a label is whole characters of the set");
    }
    bool wholeOrHalf = true;
    for (int i = 0; i < table.count; ++i) wholeOrHalf = wholeOrHalf && table.slots[i].offsetMinutes % 30 == 0;
    std::size_t lost = 0;
    const std::string listing = zelvorn::fuzzing::listingOf(contents, lost, charset);
    require(lost == 0, "the listing of a converted list carries every name and label");
    if (wholeOrHalf) {
      zelvorn::ListFindings again;
      require(zelvorn::buildDatabase(zelvorn::fuzzing::readList(listing, again, charset), "Cities") == database,
              "the listing converts back to the same database in the set");
    }
  }
  return 0;
}
