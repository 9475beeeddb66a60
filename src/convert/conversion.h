#ifndef ZELVORN_CONVERT_CONVERSION_H
#define ZELVORN_CONVERT_CONVERSION_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "charset/charset.h"
#include "cities/city_table.h"
#include "error/error.h"
#include "list/city_list_reader.h"
#include "list/list_findings.h"
#include "list/list_format.h"

namespace zelvorn {

// One conversion of a list into a database, as the program and the page both
// make it. It only reads the stream it is given and works in memory: what
// is printed, shown or written, and where, is the caller's.

struct ConversionOptions {
  // The character set of the database's text (see readCityList).
  Charset charset = Charset::kBytes;
  // How the list's rows are laid out (see readCityList).
  ListFormat format = ListFormat::kTab;
  // Whether to build the database; --check builds none.
  bool buildsDatabase = true;
  // Whether to give each city's line and hours as the list writes them,
  // which only the page shows.
  bool keepsSources = false;
  // Whether to read zones and offsets in hours and minutes, and the
  // instant, in seconds since 1970 UTC, whose offsets the zones give (see
  // readCityList). The caller says when "now" is.
  bool zones = false;
  std::int64_t instant = 0;
};

struct Conversion {
  // Why the list could not be read to its end. The findings are then those
  // of the lines read before the failure, and there is no database.
  std::optional<Error> error;
  // What the list says that it probably did not mean, found whether or not
  // the caller shows it: --check's exit status tells whether there was any.
  ListFindings findings;
  // With keepsSources, one for each city of the table, in its order.
  CitySources sources;
  // With buildsDatabase, the database's bytes, ready to be moved into the
  // output file.
  std::vector<std::uint8_t> database;
};

// Reads the list `list`, which must not have been read from, into `table`,
// which must be empty, and builds the database of what it holds. The table
// is the caller's, so that its 22 KiB need not lie on the stack of a caller
// that has little (the page).
Conversion convertList(std::FILE* list, CityTable& table, const ConversionOptions& options);

}  // namespace zelvorn

#endif
