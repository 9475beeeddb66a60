// Any bytes as a database to list. Beyond not crashing or reading outside
// the file, whatever is accepted must list as lines that convert back to the
// same cities, wherever the listing did not warn that a line could not.

#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "pdb/database_writer.h"

using zelvorn::fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zelvorn::DatabaseContents contents = zelvorn::readDatabase(std::span(data, size));
  require(contents.problem.empty() || contents.cities.empty(), "a refused file yields no cities");
  if (!contents.problem.empty()) return 0;

  std::size_t lost = 0;
  const std::string listing = zelvorn::fuzzing::listingOf(contents, lost);
  if (lost != 0) return 0;

  const zelvorn::CityTable table = zelvorn::fuzzing::readList(listing);
  const std::vector<std::uint8_t> database = zelvorn::buildDatabase(table, "Cities");
  const zelvorn::DatabaseContents again = zelvorn::readDatabase(database);
  require(again.problem.empty(), "a converted listing is a database");
  require(again.cities.size() == std::min<std::size_t>(contents.cities.size(), 512), "every city comes back");
  for (std::size_t i = 0; i < again.cities.size(); ++i) {
    require(again.cities[i].offsetMinutes == contents.cities[i].offsetMinutes, "offset comes back");
    require(again.cities[i].label == contents.cities[i].label, "label comes back");
    require(again.cities[i].name == contents.cities[i].name, "name comes back");
  }
  return 0;
}
