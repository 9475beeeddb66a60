#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "cli/commands.h"
#include "cli/named_files.h"
#include "cli/printing.h"
#include "convert/conversion.h"
#include "system/file_system.h"
#include "system/output_file.h"
#include "words/warnings.h"

namespace zelvorn {
namespace {

// Converts the open list into `table` and prints its warnings, unless quiet.
Conversion convertAndWarn(NamedList& list, const Options& options, CityTable& table, bool buildsDatabase) {
  // The zones' offsets are those of now unless --date says otherwise.
  const std::int64_t instant = options.zones ? options.date.value_or(std::time(nullptr)) : 0;
  Conversion conversion =
      convertList(list.list.file.get(), table,
                  ConversionOptions{.charset = options.charset,
                                    .format = options.format.value_or(list.format),
                                    .buildsDatabase = buildsDatabase,
                                    .zones = options.zones,
                                    .instant = instant});
  if (!options.quiet) printWarnings(warningLines(list.list.name, conversion.findings));
  return conversion;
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
  if (conversion.error) return finish(*conversion.error, list.list.name);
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
  if (conversion.error) return finish(*conversion.error, list.list.name);
  return finish(hasWarnings(conversion.findings) ? Outcome::kFoundWarnings : Outcome::kDone);
}

}  // namespace zelvorn
