#ifndef ZELVORN_TESTS_FUZZ_FUZZ_SUPPORT_H
#define ZELVORN_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "list/city_list_reader.h"
#include "support/list_bytes.h"

namespace zelvorn::fuzzing {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Reads a list held in memory through a stream in memory, as the program
// reads any stream on Windows and on the page; with `findings` and
// `options` where they are given.
inline CityTable readList(std::string_view list, ListFindings* findings, const ReadingOptions* options) {
  CityTable table;
  require(!testing::readListBytes(list, table, findings, options, testing::Backing::kMemory),
          "a list in memory reads without error");
  return table;
}

inline CityTable readList(std::string_view list) { return readList(list, nullptr, nullptr); }

// The same with a character set, also collecting what the list probably
// did not mean.
inline CityTable readList(std::string_view list, ListFindings& findings, Charset charset) {
  const ReadingOptions options{.charset = charset};
  return readList(list, &findings, &options);
}

using testing::listingOf;

}  // namespace zelvorn::fuzzing

#endif
