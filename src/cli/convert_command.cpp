#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "system/file_system.h"
#include "words/messages.h"
#include "system/output_file.h"
#include "list/city_list_reader.h"
#include "pdb/database_writer.h"

namespace zelvorn {
namespace {

// The base name is used as given: it may hold a directory part, and the
// extensions are added even where it already ends in one.
std::string listNameOf(const Options& options) { return options.file + ".txt"; }

// Reads the open list into `table` and prints its warnings, unless quiet.
// Returns whether the list read without error and whether it gave warnings.
struct Reading {
  bool read = false;
  bool warned = false;
  int error = 0;  // the failing read's error number
};

Reading readAndWarn(std::FILE* list, const std::string& listName, const Options& options, CityTable& table) {
  ListFindings findings;
  const bool read = readCityList(list, table, findings, ReadingOptions{.charset = options.charset}) == ReadStatus::kOk;
  // Before printing, which may change errno.
  const int error = read ? 0 : errno;
  if (!options.quiet) printWarnings(listName, findings);
  return {read, !findings.empty(), error};
}

}  // namespace

int convertList(const Options& options) {
  const std::string listName = listNameOf(options);
  const std::string databaseName = options.file + ".pdb";

  const File list(openForReading(listName));
  if (!list) return finish(Outcome::kOpenFailed, listName);

  OutputFile database;
  if (database.open(databaseName) != OutputFile::Status::kOk) {
    return finishWithReason(Outcome::kCreateFailed, databaseName, database.error());
  }

  CityTable table;
  if (const Reading reading = readAndWarn(list.get(), listName, options, table); !reading.read) {
    return finishWithReason(Outcome::kReadFailed, listName, reading.error);
  }
  OutputFile::Status written = database.write(buildDatabase(table, "Cities"));
  if (written == OutputFile::Status::kOk) written = database.commit();
  if (written != OutputFile::Status::kOk) {
    const Outcome outcome = written == OutputFile::Status::kCreateFailed ? Outcome::kCreateFailed : Outcome::kWriteFailed;
    return finishWithReason(outcome, databaseName, database.error());
  }
  return finish(Outcome::kDone);
}

int checkList(const Options& options) {
  const std::string listName = listNameOf(options);
  const File list(openForReading(listName));
  if (!list) return finish(Outcome::kOpenFailed, listName);

  CityTable table;
  const Reading reading = readAndWarn(list.get(), listName, options, table);
  if (!reading.read) return finishWithReason(Outcome::kReadFailed, listName, reading.error);
  return finish(reading.warned ? Outcome::kFoundWarnings : Outcome::kDone);
}

}  // namespace zelvorn
