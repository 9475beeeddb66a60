#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/named_files.h"
#include "cli/printing.h"
#include "convert/conversion.h"
#include "system/block_reader.h"
#include "system/file_system.h"
#include "system/output_file.h"
#include "words/warnings.h"

namespace zelvorn {
namespace {

// A spreadsheet's file is read whole, through the block reader, as a
// database to list is, up to the largest file the workbook reads.
Conversion convertSheet(NamedList& list, CityTable& table, const ConversionOptions& options) {
  BlockReader blocks(list.list.file.get());
  std::vector<std::uint8_t> bytes;
  // Only the pages the file fills are touched.
  bytes.reserve(Workbook::kMaxFileBytes + BlockReader::kLongBlockSize);
  std::span<const std::uint8_t> file;
  if (std::optional<Error> error = readUpTo(blocks, Workbook::kMaxFileBytes, bytes, file)) {
    Conversion failed;
    failed.error = std::move(error);
    return failed;
  }
  return convertSheetFile(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), table, options);
}

// Converts the open list into `table` and prints its warnings, unless quiet.
Conversion convertAndWarn(NamedList& list, const Options& options, CityTable& table, bool buildsDatabase) {
  // The zones' offsets are those of now unless --date says otherwise.
  const std::int64_t instant = options.zones ? options.date.value_or(std::time(nullptr)) : 0;
  // A spreadsheet's own file is read as one whatever --csv says.
  const ConversionOptions conversionOptions{
      .charset = options.charset,
      .format = isWorkbook(list.format) ? list.format : options.format.value_or(list.format),
      .buildsDatabase = buildsDatabase,
      .zones = options.zones,
      .instant = instant};
  Conversion conversion = isWorkbook(conversionOptions.format)
                              ? convertSheet(list, table, conversionOptions)
                              : convertList(list.list.file.get(), table, conversionOptions);
  if (!options.quiet) printWarnings(warningLines(list.list.name, conversion.findings));
  return conversion;
}

// The failure that kept `conversion` from reading its list, printed, with
// its status; nothing where it read the list.
std::optional<int> readFailure(const Conversion& conversion, const NamedList& list) {
  if (conversion.error) return finish(*conversion.error, list.list.name);
  if (conversion.sheetError) return finish(*conversion.sheetError, list.list.name);
  return std::nullopt;
}

int openFailure(const NamedFile& file) { return finish(openError(file), file.name); }

}  // namespace

int convertCommand(const Options& options) {
  NamedList list = openList(options.baseName);
  if (!list.list.file) return openFailure(list.list);

  OutputFile database;
  if (const std::optional<Error> error = database.open(list.databaseName)) return finish(*error, list.databaseName);

  CityTable table;
  Conversion conversion = convertAndWarn(list, options, table, /*buildsDatabase=*/true);
  if (const std::optional<int> status = readFailure(conversion, list)) return *status;
  std::optional<Error> error = database.write(std::move(conversion.database));
  if (!error) error = database.commit();
  if (error) return finish(*error, list.databaseName);
  return finish(Outcome::kDone);
}

int checkCommand(const Options& options) {
  NamedList list = openList(options.baseName);
  if (!list.list.file) return openFailure(list.list);

  CityTable table;
  const Conversion conversion = convertAndWarn(list, options, table, /*buildsDatabase=*/false);
  if (const std::optional<int> status = readFailure(conversion, list)) return *status;
  return finish(hasWarnings(conversion.findings) ? Outcome::kFoundWarnings : Outcome::kDone);
}

}  // namespace zelvorn
