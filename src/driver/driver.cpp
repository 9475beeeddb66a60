#include "driver/driver.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/output_file.h"
#include "input/city_list_reader.h"
#include "input/list_line_writer.h"
#include "pdb/database_reader.h"
#include "pdb/database_writer.h"

namespace zelvorn {
namespace {

const char kUsage[] =
    "Usage: Zelvorn <base-name>\n"
    "   where '<base-name>.txt' is input file.\n"
    "   (output file is '<base-name>.pdb'.\n";

const char kOptions[] =
    "\n"
    "Options:\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --list <database>  print the cities of a database as list lines\n"
    "  -- <base-name>     convert <base-name>, even one that starts with '--'\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  the list or the database could not be opened or read\n"
    "  2  no base name was given\n"
    "  3  the database or standard output could not be written\n"
    "  4  the file given to --list is not a city database\n";

// No real city database comes near this; it keeps a wrong file (a device,
// a disk image) from being read without end.
constexpr std::size_t kMaxDatabaseSize = 64 << 20;

// Every way a run can end, with its exit status and its message. The
// message names the file concerned in place of the first %s and what is
// wrong with it in place of the second.
enum class Outcome {
  kDone,
  kUsage,
  kOpenFailed,
  kReadFailed,
  kCreateFailed,
  kWriteFailed,
  kOutputFailed,
  kNotCityDatabase,
};

struct Ending {
  int status;
  const char* message;
};

Ending endingOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return {0, nullptr};
    case Outcome::kUsage:
      return {2, kUsage};
    case Outcome::kOpenFailed:
      return {1, "Error: unable to open %s!\n"};
    case Outcome::kReadFailed:
      return {1, "Error: unable to read %s!\n"};
    case Outcome::kCreateFailed:
      return {3, "Error: unable to create %s!\n"};
    case Outcome::kWriteFailed:
      return {3, "Error: unable to write %s!\n"};
    case Outcome::kOutputFailed:
      return {3, "Error: unable to write standard output!\n"};
    case Outcome::kNotCityDatabase:
      return {4, "Error: %s is not a city database: %s!\n"};
  }
  return {1, nullptr};
}

// A record that --list could not write as a list line exactly; the first %s
// names the database, the second the record, the third what was lost.
const char kListingWarning[] = "Warning: %s: record %zu (%s): %s; it is listed as closely as a list line allows.\n";

int finish(Outcome outcome, const std::string& fileName = {}, const std::string& detail = {}) {
  const Ending ending = endingOf(outcome);
  if (ending.message != nullptr) std::fprintf(stderr, ending.message, fileName.c_str(), detail.c_str());
  return ending.status;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes `text` to standard output and makes sure it got there.
int printAndFinish(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return finish(Outcome::kOutputFailed);
  return finish(Outcome::kDone);
}

int convert(const std::string& baseName) {
  // The base name is used as given: it may hold a directory part, and the
  // extensions are added even where it already ends in one.
  const std::string listName = baseName + ".txt";
  const std::string databaseName = baseName + ".pdb";

  const File list(std::fopen(listName.c_str(), "r"));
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
  return finish(Outcome::kDone);
}

// Shows printable ASCII as it is and every other byte as '?', so that a
// name from a file cannot disturb the terminal it is shown on.
std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c >= 0x20 && c < 0x7F ? c : '?';
  return shown;
}

// Reads `file` to its end, but no further than one byte past `limit`, so
// that a file larger than the limit shows as such. Returns false on a read
// error.
bool readUpTo(std::FILE* file, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kBlockSize = 64 * 1024;
  while (bytes.size() <= limit) {
    const std::size_t held = bytes.size();
    bytes.resize(held + kBlockSize);
    const std::size_t read = std::fread(bytes.data() + held, 1, kBlockSize, file);
    bytes.resize(held + read);
    if (read < kBlockSize) break;
  }
  return std::ferror(file) == 0;
}

int listDatabase(const std::string& databaseName) {
  const File file(std::fopen(databaseName.c_str(), "rb"));
  if (!file) return finish(Outcome::kOpenFailed, databaseName);
  std::vector<std::uint8_t> bytes;
  if (!readUpTo(file.get(), kMaxDatabaseSize, bytes)) return finish(Outcome::kReadFailed, databaseName);
  if (bytes.size() > kMaxDatabaseSize) {
    return finish(Outcome::kNotCityDatabase, databaseName, "it is larger than 64 MiB");
  }

  const DatabaseContents contents = readDatabase(bytes);
  if (!contents.problem.empty()) return finish(Outcome::kNotCityDatabase, databaseName, contents.problem);

  std::string list;
  for (const StoredCity& city : contents.cities) {
    for (const std::string& lost : appendListLine(list, city.offsetMinutes, city.label, city.name)) {
      std::fprintf(stderr, kListingWarning, databaseName.c_str(), city.recordIndex + 1, printable(city.name).c_str(),
                   lost.c_str());
    }
  }
  return printAndFinish(list);
}

}  // namespace

int runZelvorn(int argc, const char* const* argv) {
  if (argc < 2) return finish(Outcome::kUsage);

  // Only these exact first arguments are options; anything else is a base
  // name, so that lists named like "-x" keep working.
  const std::string first = argv[1];
  if (first == "--help") return printAndFinish(std::string(kUsage) + kOptions);
  if (first == "--version") return printAndFinish("Zelvorn " ZELVORN_VERSION "\n");
  if (first == "--list" || first == "--") {
    if (argc < 3) return finish(Outcome::kUsage);
    return first == "--list" ? listDatabase(argv[2]) : convert(argv[2]);
  }
  return convert(first);
}

}  // namespace zelvorn
