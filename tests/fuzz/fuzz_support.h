#ifndef ZELVORN_TESTS_FUZZ_FUZZ_SUPPORT_H
#define ZELVORN_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "list/city_list_reader.h"
#include "list/list_line_writer.h"
#include "pdb/database_reader.h"

namespace zelvorn::fuzzing {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Reads a list held in memory with a character set, through a stream as the
// program does.
inline CityTable readList(std::string list, ListFindings& findings, Charset charset) {
  CityTable table;
  std::FILE* file = fmemopen(list.data(), list.size(), "r");
  require(file != nullptr, "fmemopen");
  require(readCityList(file, table, findings, ReadingOptions{.charset = charset}) == ReadStatus::kOk,
          "a list in memory reads without error");
  std::fclose(file);
  return table;
}

// The same, also collecting what the list probably did not mean.
inline CityTable readList(std::string list, ListFindings& findings) {
  return readList(std::move(list), findings, Charset::kBytes);
}

// Reads a list held in memory, through a stream as the program does.
inline CityTable readList(std::string list) {
  ListFindings ignored;
  return readList(std::move(list), ignored);
}

// The listing of a database, and how many things its lines could not carry.
inline std::string listingOf(const DatabaseContents& contents, std::size_t& lost,
                             Charset charset = Charset::kBytes) {
  std::string list;
  for (const StoredCity& city : contents.cities) {
    lost += appendListLine(list, city.offsetMinutes, city.label, city.name, charset).size();
  }
  return list;
}

}  // namespace zelvorn::fuzzing

#endif
