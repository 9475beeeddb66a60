#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "cli/commands.h"
#include "cli/printing.h"
#include "convert/conversion.h"
#include "system/file_system.h"
#include "system/output_file.h"
#include "words/warnings.h"

namespace zelvorn {
namespace {

// The base name is used as given: it may hold a directory part, and the
// extensions are added even where it already ends in one.
std::string listNameOf(const Options& options) { return options.baseName + ".txt"; }

// Converts the open list into `table` and prints its warnings, unless quiet.
Conversion convertAndWarn(std::FILE* list, const std::string& listName, const Options& options,
                          CityTable& table, bool buildsDatabase) {
  Conversion conversion =
      convertList(list, table, ConversionOptions{.charset = options.charset, .buildsDatabase = buildsDatabase});
  if (!options.quiet) printWarnings(warningLines(listName, conversion.findings));
  return conversion;
}

}  // namespace

int convertCommand(const Options& options) {
  const std::string listName = listNameOf(options);
  const std::string databaseName = options.baseName + ".pdb";

  const File list(openForReading(listName));
  if (!list) return finish(Error{.kind = Error::Kind::kOpen, .number = errno}, listName);

  OutputFile database;
  if (const std::optional<Error> error = database.open(databaseName)) return finish(*error, databaseName);

  CityTable table;
  Conversion conversion = convertAndWarn(list.get(), listName, options, table, /*buildsDatabase=*/true);
  if (conversion.error) return finish(*conversion.error, listName);
  std::optional<Error> error = database.write(std::move(conversion.database));
  if (!error) error = database.commit();
  if (error) return finish(*error, databaseName);
  return finish(Outcome::kDone);
}

int checkCommand(const Options& options) {
  const std::string listName = listNameOf(options);
  const File list(openForReading(listName));
  if (!list) return finish(Error{.kind = Error::Kind::kOpen, .number = errno}, listName);

  CityTable table;
  const Conversion conversion = convertAndWarn(list.get(), listName, options, table, /*buildsDatabase=*/false);
  if (conversion.error) return finish(*conversion.error, listName);
  return finish(conversion.findings.empty() ? Outcome::kDone : Outcome::kFoundWarnings);
}

}  // namespace zelvorn
