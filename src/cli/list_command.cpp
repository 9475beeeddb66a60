#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/block_reader.h"
#include "pdb/layout.h"
#include "cities/city_table.h"
#include "cli/commands.h"
#include "system/file_system.h"
#include "words/messages.h"
#include "list/list_line_writer.h"
#include "pdb/database_reader.h"

namespace zelvorn {
namespace {

// A warning shows no more of a name than this, so that a file made to do so
// cannot fill the terminal.
constexpr std::size_t kMaxShownName = 40;

// Reads `file` to its end, but no further than one block past `limit`, so
// that a file larger than the limit shows as such. A file that fits in one
// block is left in it, and `contents` shows it there; a longer one is
// gathered in `bytes`. Returns the error number of a failed read, or 0.
int readUpTo(BlockReader& blocks, std::size_t limit, std::vector<std::uint8_t>& bytes,
             std::span<const std::uint8_t>& contents) {
  while (bytes.size() <= limit) {
    const std::span<const unsigned char> block = blocks.next();
    if (block.empty()) break;
    if (bytes.empty() && blocks.ended()) {
      contents = block;
      return 0;
    }
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  contents = bytes;
  return blocks.failed() ? (blocks.error() != 0 ? blocks.error() : EIO) : 0;
}

std::string shownName(std::string_view name) {
  if (name.size() <= kMaxShownName) return printable(name);
  return printable(name.substr(0, kMaxShownName)) + "...";
}

}  // namespace

int listDatabase(const Options& options) {
  const std::string& databaseName = options.file;
  const File file(openForReading(databaseName));
  if (!file) return finish(Outcome::kOpenFailed, databaseName);
  BlockReader blocks(file.get());
  std::vector<std::uint8_t> bytes;
  std::span<const std::uint8_t> database;
  if (const int error = readUpTo(blocks, kMaxDatabaseSize, bytes, database); error != 0) {
    return finishWithReason(Outcome::kReadFailed, databaseName, error);
  }
  if (database.size() > kMaxDatabaseSize) {
    return finish(Outcome::kNotCityDatabase, databaseName, kLargerThanMaxDatabaseSize);
  }

  // Room for a line for each record the header counts (a file that has
  // passed the reader's checks holds as many entries).
  ListText list(database.size() > kNumRecordsOffset + 2 ? readBigEndian(database, kNumRecordsOffset, 2) : 0);
  std::size_t listed = 0;
  const std::string problem = readDatabase(database, [&](const StoredCity& city) {
    const std::vector<std::string> lost = list.append(city.offsetMinutes, city.label, city.name, options.charset);
    if (!hasListingWarnings(city, lost, ++listed)) return;
    printListingWarnings(databaseName, city.recordIndex + 1, shownName(city.name), listingWarnings(city, lost, listed));
  });
  if (!problem.empty()) return finish(Outcome::kNotCityDatabase, databaseName, problem);
  return printAndFinish(list.text());
}

}  // namespace zelvorn
