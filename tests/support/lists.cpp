/*
 * Reads lists given as text into city tables and compares the tables and findings. The readList
 * overloads all go through one function, which takes null for whatever the caller left out.
 */
#include "support/lists.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

namespace zelvorn::testing {
namespace {

CityTable read(std::string_view list, ListFindings* findings, const ReadingOptions* options) {
  CityTable table;
  // An EXPECT lets the test go on after a failed reading, with the table as the reader left it.
  EXPECT_EQ(readListBytes(list, table, findings, options), std::nullopt) << "a list of " << list.size() << " bytes";
  return table;
}

}  // namespace

CityTable readList(std::string_view list) { return read(list, nullptr, nullptr); }
CityTable readList(std::string_view list, ListFindings& findings) { return read(list, &findings, nullptr); }
CityTable readList(std::string_view list, const ReadingOptions& options) { return read(list, nullptr, &options); }
CityTable readList(std::string_view list, ListFindings& findings, const ReadingOptions& options) {
  return read(list, &findings, &options);
}

void expectSameTable(const CityTable& actual, const CityTable& expected) {
  // This leaves the function but not the calling test, which goes on after a mismatch.
  ASSERT_EQ(actual.count, expected.count);
  // Goes through the slots beyond the count too, so that leftovers in unused ones also show.
  for (std::size_t i = 0; i < expected.slots.size(); ++i) {
    const CityRecord& a = actual.slots[i];
    const CityRecord& e = expected.slots[i];
    EXPECT_EQ(a.offsetMinutes, e.offsetMinutes) << "slot " << i;
    EXPECT_EQ(a.label, e.label) << "slot " << i;
    EXPECT_EQ(a.cityName, e.cityName) << "slot " << i;
  }
}

ListFindings findingsAbout(std::string_view list, const ReadingOptions& options) {
  ListFindings findings;
  const CityTable inspected = readList(list, findings, options);
  // Reads the list a second time without asking for findings: gathering them must not change the
  // table.
  expectSameTable(inspected, readList(list, options));
  return findings;
}

std::vector<Found> foundIn(const ListFindings& findings) {
  std::vector<Found> found;
  for (const ListFinding& finding : findings) found.emplace_back(finding.line, finding.kind());
  return found;
}

}  // namespace zelvorn::testing
