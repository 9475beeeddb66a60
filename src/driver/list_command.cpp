#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/file_system.h"
#include "driver/messages.h"
#include "input/list_line_writer.h"
#include "pdb/database_reader.h"

namespace zelvorn {
namespace {

// No real city database comes near this; it keeps a wrong file (a device,
// a disk image) from being read without end.
constexpr std::size_t kMaxDatabaseSize = 64 << 20;

// A record that --list could not write as a list line exactly; the first %s
// names the database, the second the record, the third what was lost.
const char kListingWarning[] = "Warning: %s: record %zu (%s): %s; it is listed as closely as a list line allows.\n";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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

}  // namespace

int listDatabase(const Options& options) {
  const std::string& databaseName = options.file;
  const File file(openForReading(databaseName));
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

}  // namespace zelvorn
