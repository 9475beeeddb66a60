#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/commands.h"
#include "driver/file_system.h"
#include "driver/messages.h"
#include "driver/output_file.h"
#include "input/city_list_reader.h"
#include "pdb/database_writer.h"

namespace zelvorn {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

int convertList(const Options& options) {
  // The base name is used as given: it may hold a directory part, and the
  // extensions are added even where it already ends in one.
  const std::string listName = options.file + ".txt";
  const std::string databaseName = options.file + ".pdb";

  const File list(openForReading(listName));
  if (!list) return finish(Outcome::kOpenFailed, listName);

  OutputFile database;
  if (database.open(databaseName) != OutputFile::Status::kOk) {
    return finishWithReason(Outcome::kCreateFailed, databaseName, database.error());
  }

  CityTable table;
  if (readCityList(list.get(), table) != ReadStatus::kOk) {
    // The failing read's error number, which nothing after it has changed.
    return finishWithReason(Outcome::kReadFailed, listName, errno);
  }
  if (database.write(buildDatabase(table, "Cities")) != OutputFile::Status::kOk ||
      database.commit() != OutputFile::Status::kOk) {
    return finishWithReason(Outcome::kWriteFailed, databaseName, database.error());
  }
  return finish(Outcome::kDone);
}

}  // namespace zelvorn
