/*
 * Fills the caller's table from a text list or an opened workbook, then builds the database from
 * that table if reading succeeded and the options ask for it. After a failure, a list keeps its
 * findings while a workbook's are dropped.
 */
#include "convert/conversion.h"

#include "list/sheet_scanner.h"
#include "pdb/database_writer.h"

namespace zelvorn {
namespace {

// The result may point into `conversion`, so that object must stay in place until the reader
// returns.
ReadingOptions readingOptions(const ConversionOptions& options, Conversion& conversion) {
  return ReadingOptions{.charset = options.charset,
                        .sources = options.keepsSources ? &conversion.sources : nullptr,
                        .format = options.format,
                        .zones = options.zones,
                        .instant = options.instant};
}

}  // namespace

Conversion convertList(std::FILE* list, CityTable& table, const ConversionOptions& options) {
  Conversion conversion;
  conversion.error = readCityList(list, table, conversion.findings, readingOptions(options, conversion));
  // The reader's block is freed by now, so the database is built in the
  // pages it used.
  if (!conversion.error && options.buildsDatabase) conversion.database = buildDatabase(table, kCityDatabaseName);
  return conversion;
}

Conversion convertWorkbook(const Workbook& book, CityTable& table, const ConversionOptions& options) {
  Conversion conversion;
  conversion.sheetError = readSheetList(book.parts(), table, conversion.findings, readingOptions(options, conversion));
  // Findings and sources gathered before the failure are discarded; the table is not reset here.
  if (conversion.sheetError) {
    conversion.findings = {};
    conversion.sources.clear();
  } else if (options.buildsDatabase) {
    conversion.database = buildDatabase(table, kCityDatabaseName);
  }
  return conversion;
}

}  // namespace zelvorn
