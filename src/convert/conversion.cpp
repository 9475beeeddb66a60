#include "convert/conversion.h"

#include "pdb/database_writer.h"

namespace zelvorn {

Conversion convertList(std::FILE* list, CityTable& table, const ConversionOptions& options) {
  Conversion conversion;
  conversion.error = readCityList(
      list, table, conversion.findings,
      ReadingOptions{.charset = options.charset,
                     .sources = options.keepsSources ? &conversion.sources : nullptr,
                     .format = options.format,
                     .zones = options.zones,
                     .instant = options.instant});
  // The reader's block is freed by now, so the database is built in the
  // pages it used.
  if (!conversion.error && options.buildsDatabase) conversion.database = buildDatabase(table, kCityDatabaseName);
  return conversion;
}

}  // namespace zelvorn
