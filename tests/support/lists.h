#ifndef ZELVORN_TESTS_SUPPORT_LISTS_H
#define ZELVORN_TESTS_SUPPORT_LISTS_H

// Lists made from bytes for the unit tests, read as the program reads a list
// file; each read must succeed.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "cities/city_table.h"
#include "list/city_list_reader.h"
#include "support/list_bytes.h"

namespace zelvorn::testing {

// `list` read with readCityList, with the findings and options given.
CityTable readList(std::string_view list);
CityTable readList(std::string_view list, ListFindings& findings);
CityTable readList(std::string_view list, const ReadingOptions& options);
CityTable readList(std::string_view list, ListFindings& findings, const ReadingOptions& options);

// The findings about `list` read with `options`, after checking that
// looking for them changed nothing in the table: what the list tests assert
// (through foundIn) and the words tests word (numberedWarnings).
ListFindings findingsAbout(std::string_view list, const ReadingOptions& options = {});

// Each finding as its line and kind, in order: what a list's tests assert.
using Found = std::pair<std::size_t, ListFinding::Kind>;
std::vector<Found> foundIn(const ListFindings& findings);

// Two tables are the same when their counts are and every byte of every
// slot, in use or not, is: all that a database could be built from.
void expectSameTable(const CityTable& actual, const CityTable& expected);

}  // namespace zelvorn::testing

#endif
