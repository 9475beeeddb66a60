// Any bytes as a database to list. Beyond not crashing or reading outside
// the file, whatever is accepted must list as lines that converting reads
// whole: it gives min(records, 512) cities, each one what its line and its
// warnings say (fields cut to their slots, the bytes a field cannot hold
// replaced), with its offset to the minute as --zones reads the hours that
// are no whole or half hour (+5:45), and exactly the record wherever the
// listing did not warn.
//
// Listed as CSV, the rows must give back what the lines give, record for
// record, warned of alike.
//
// Listed in each character set, as UTF-8, the lines must convert back with
// the same set to one city per record, with no field cut (the listing cuts
// to what fits the slots), and to exactly the record where it did not warn.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/listing.h"
#include "fuzz_support.h"
#include "list/list_line_writer.h"
#include "pdb/database_writer.h"

namespace {

using zelvorn::fuzzing::require;

// What converting a listed field keeps of `field`: its first `keep` bytes,
// a tab or line feed shown as a space and a NUL or 0x1A as '?'.
std::string keptField(std::string_view field, std::size_t keep) {
  std::string kept;
  for (const char c : field.substr(0, keep)) {
    if (c == '\t' || c == '\n') {
      kept += ' ';
    } else if (c == '\0' || c == '\x1a') {
      kept += '?';
    } else {
      kept += c;
    }
  }
  return kept;
}

template <std::size_t N>
std::string_view textOf(const std::array<char, N>& field) {
  return std::string_view(field.data(), zelvorn::fieldLength(field));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zelvorn::DatabaseContents contents = zelvorn::readDatabase(std::span(data, size));
  require(!contents.problem || contents.cities.empty(), "a refused file yields no cities");
  if (contents.problem) return 0;

  std::string listing;
  std::vector<bool> warned;
  for (const zelvorn::StoredCity& city : contents.cities) {
    const std::size_t start = listing.size();
    warned.push_back(!zelvorn::appendListLine(listing, city.offsetMinutes, city.label, city.name).empty());
    require(listing.size() - start <= 1023, "a listed line is read in one piece");
  }

  // A listing whose first name starts with the bytes of a UTF-16 byte order
  // mark reads back as UTF-16, which the listing warns of at its first
  // record; such a listing is not read back.
  const bool startsLikeUtf16 = zelvorn::startsLikeUtf16(listing);
  std::size_t warnedOfUtf16 = 0;
  const zelvorn::Listing listed =
      zelvorn::listDatabase(std::span(data, size), zelvorn::Charset::kBytes, zelvorn::ListFormat::kTab, [&](const zelvorn::ListedCity& city) {
        if (city.startsLikeUtf16) warnedOfUtf16 += city.number;
      });
  require(!listed.problem && listed.text.text() == listing, "the listing is the lines appendListLine appends");
  require(warnedOfUtf16 == (startsLikeUtf16 ? 1 : 0),
          "the listing warns at its first record exactly where it starts like UTF-16");
  const zelvorn::ReadingOptions withZones{.zones = true};
  const zelvorn::CityTable table =
      zelvorn::fuzzing::readList(startsLikeUtf16 ? std::string() : listing, nullptr, &withZones);
  require(startsLikeUtf16 ||
              static_cast<std::size_t>(table.count) == std::min<std::size_t>(contents.cities.size(), 512),
          "every listed record up to the 512th is one city");
  for (std::size_t i = 0; i < static_cast<std::size_t>(table.count); ++i) {
    const zelvorn::StoredCity& city = contents.cities[i];
    const zelvorn::CityRecord& slot = table.slots[i];
    const std::string name = city.name.empty() ? "?" : keptField(city.name, 31);
    const std::string label = keptField(city.label, 9);
    require(textOf(slot.cityName) == name, "the name is what the listing shows");
    require(textOf(slot.label) == label, "the label is what the listing shows");
    require(slot.offsetMinutes == city.offsetMinutes, "the offset comes back to the minute with --zones");
    const bool same = name == city.name && label == city.label;
    require(same != warned[i], "the listing warns exactly where a city comes back changed");
  }

  // Listed as CSV, each record loses what its line loses, and the rows read
  // back as a CSV list give the cities the lines give, also where the lines
  // would read back as UTF-16: the rows start with their header.
  std::vector<bool> warnedInRows;
  const zelvorn::Listing rows =
      zelvorn::listDatabase(std::span(data, size), zelvorn::Charset::kBytes, zelvorn::ListFormat::kCsv,
                            [&](const zelvorn::ListedCity& city) {
                              require(!city.startsLikeUtf16, "a CSV listing never starts like UTF-16");
                              warnedInRows.push_back(!city.lost.empty());
                            });
  require(!rows.problem && warnedInRows == warned, "a row loses what a line loses");
  const zelvorn::ReadingOptions csvWithZones{.format = zelvorn::ListFormat::kCsv, .zones = true};
  const zelvorn::CityTable fromRows = zelvorn::fuzzing::readList(rows.text.text(), nullptr, &csvWithZones);
  require(static_cast<std::size_t>(fromRows.count) == std::min<std::size_t>(contents.cities.size(), 512),
          "every record up to the 512th is one city of the CSV listing");
  for (std::size_t i = 0; i < static_cast<std::size_t>(fromRows.count); ++i) {
    const zelvorn::StoredCity& city = contents.cities[i];
    const zelvorn::CityRecord& slot = fromRows.slots[i];
    require(textOf(slot.cityName) == (city.name.empty() ? "?" : keptField(city.name, 31)) &&
                textOf(slot.label) == keptField(city.label, 9) && slot.offsetMinutes == city.offsetMinutes,
            "a city of the CSV listing is what its line shows");
  }

  for (zelvorn::Charset charset : {zelvorn::Charset::kPalmLatin, zelvorn::Charset::kShiftJis}) {
    std::string utf8;
    std::vector<bool> warnedInSet;
    for (const zelvorn::StoredCity& city : contents.cities) {
      const std::size_t start = utf8.size();
      warnedInSet.push_back(
          !zelvorn::appendListLine(utf8, city.offsetMinutes, city.label, city.name, charset).empty());
      require(utf8.size() - start <= 1023, "a listed line in the set is read in one piece");
    }
    zelvorn::ListFindings findings;
    const zelvorn::ReadingOptions inSet{.charset = charset, .zones = true};
    const zelvorn::CityTable again = zelvorn::fuzzing::readList(utf8, &findings, &inSet);
    require(static_cast<std::size_t>(again.count) == std::min<std::size_t>(contents.cities.size(), 512),
            "every record listed in the set up to the 512th is one city");
    for (const zelvorn::ListFinding& finding : findings) {
      require(finding.kind() != zelvorn::ListFinding::Kind::kFieldCut, "a field listed in the set fits its slot");
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(again.count); ++i) {
      if (warnedInSet[i]) continue;
      const zelvorn::StoredCity& city = contents.cities[i];
      const zelvorn::CityRecord& slot = again.slots[i];
      require(textOf(slot.cityName) == city.name && textOf(slot.label) == city.label &&
                  slot.offsetMinutes == city.offsetMinutes,
              "a record listed in the set without a warning comes back the same");
    }
  }
  return 0;
}
