#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/named_files.h"
#include "cli/printing.h"
#include "convert/listing.h"
#include "system/block_reader.h"
#include "system/file_system.h"
#include "words/shown_text.h"
#include "words/warnings.h"

namespace zelvorn {

int listCommand(const Options& options) {
  const NamedFile file = openDatabase(options.databaseName);
  const std::string& databaseName = file.name;
  if (!file.file) return finish(openError(file), databaseName);
  BlockReader blocks(file.file.get());
  std::vector<std::uint8_t> bytes;
  std::span<const std::uint8_t> database;
  if (const std::optional<Error> error = readUpTo(blocks, kMaxDatabaseSize, bytes, database)) {
    return finish(*error, databaseName);
  }

  // A terminal would obey what a record's name or label holds (a title set,
  // the screen cleared): there each such character shows as '?', while a
  // file or a pipe gets the listing byte for byte, as converting it back
  // needs.
  const bool terminal = standardOutputIsTerminal();
  bool controls = false;
  const ListFormat format = options.format.value_or(ListFormat::kTab);
  const Listing listing = listDatabase(database, options.charset, format, [&](const ListedCity& listed) {
    const bool shownChanged = terminal && hasTerminalControls(listed.line);
    controls = controls || shownChanged;
    if (options.quiet) return;
    if (hasListingWarnings(listed.city, listed.lost, listed.number, listed.startsLikeUtf16)) {
      printWarnings(
          listingWarningLines(databaseName, listed.city, listed.lost, listed.number, listed.startsLikeUtf16));
    }
    if (shownChanged) printWarnings(terminalListingWarningLine(databaseName, listed.city));
  });
  if (listing.problem) return finish(Outcome::kNotCityDatabase, databaseName, problemText(*listing.problem));
  if (controls) return printAndFinish(withoutTerminalControls(listing.text.text()));
  return printAndFinish(listing.text.text());
}

}  // namespace zelvorn
