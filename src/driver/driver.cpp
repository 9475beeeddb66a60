#include "driver/driver.h"

#include <cstdio>
#include <memory>
#include <string>

#include "driver/output_file.h"
#include "input/city_list_reader.h"
#include "pdb/database_writer.h"

namespace zelvorn {
namespace {

// Every way a run can end, with its exit status and its message. The message
// names the file concerned in place of %s.
enum class Outcome { kConverted, kUsage, kOpenFailed, kReadFailed, kCreateFailed, kWriteFailed };

struct Ending {
  int status;
  const char* message;
};

Ending endingOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kConverted:
      return {0, nullptr};
    case Outcome::kUsage:
      return {2,
              "Usage: Zelvorn <base-name>\n"
              "   where '<base-name>.txt' is input file.\n"
              "   (output file is '<base-name>.pdb'.\n"};
    case Outcome::kOpenFailed:
      return {1, "Error: unable to open %s!\n"};
    case Outcome::kReadFailed:
      return {1, "Error: unable to read %s!\n"};
    case Outcome::kCreateFailed:
      return {3, "Error: unable to create %s!\n"};
    case Outcome::kWriteFailed:
      return {3, "Error: unable to write %s!\n"};
  }
  return {1, nullptr};
}

int finish(Outcome outcome, const std::string& fileName = {}) {
  const Ending ending = endingOf(outcome);
  if (ending.message != nullptr) std::fprintf(stderr, ending.message, fileName.c_str());
  return ending.status;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int runZelvorn(int argc, const char* const* argv) {
  if (argc < 2) return finish(Outcome::kUsage);

  // The base name is used as given: it may hold a directory part, and the
  // extensions are added even where it already ends in one.
  const std::string baseName = argv[1];
  const std::string listName = baseName + ".txt";
  const std::string databaseName = baseName + ".pdb";

  const std::unique_ptr<std::FILE, FileCloser> list(std::fopen(listName.c_str(), "r"));
  if (!list) return finish(Outcome::kOpenFailed, listName);

  OutputFile database;
  if (database.open(databaseName) != OutputFile::Status::kOk) {
    return finish(Outcome::kCreateFailed, databaseName);
  }

  CityTable table;
  if (readCityList(list.get(), table) != ReadStatus::kOk) {
    return finish(Outcome::kReadFailed, listName);
  }
  if (!writeDatabase(database.stream(), table, "Cities") ||
      database.commit() != OutputFile::Status::kOk) {
    return finish(Outcome::kWriteFailed, databaseName);
  }
  return finish(Outcome::kConverted);
}

}  // namespace zelvorn
