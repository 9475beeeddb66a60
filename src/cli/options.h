#ifndef ZELVORN_CLI_OPTIONS_H
#define ZELVORN_CLI_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "list/list_format.h"
#include "words/messages.h"

namespace zelvorn {

// What the command line asks for, read once before anything else is done.
struct Options {
  enum class Command { kUsage, kHelp, kVersion, kConvert, kCheck, kList };

  Command command = Command::kUsage;
  // With kUsage, why the command line was refused: Outcome::kUsage where it
  // gave no base name, or the option that was wrong; and the word that
  // message names, the unknown option or character set.
  Outcome refusal = Outcome::kUsage;
  std::string refusedWord;
  // The base name to convert or check (kConvert, kCheck), as given: the
  // commands find the list and name the database from it.
  std::string baseName;
  // The database to list (kList), as given.
  std::string databaseName;
  // The arguments after the base name (or the database), which are ignored.
  std::vector<std::string> extraArguments;
  // No warnings; errors are still printed.
  bool quiet = false;
  // The list's format where an option names it (--csv); without one, the
  // list's name says it. With kList, the listing's format: tab-separated
  // lines unless --csv asks for CSV.
  std::optional<ListFormat> format;
  // The character set of the database's text (--charset): the list, and
  // what --list prints, are then UTF-8.
  Charset charset = Charset::kBytes;
  // Read zone names and offsets in hours and minutes in the hours (--zones).
  bool zones = false;
  // The instant whose offsets the zones give (--date), in seconds since 1970
  // UTC; without it, the time of the run.
  std::optional<std::int64_t> date;
};

// Options may stand before and after the base name, as GNU programs take
// them, and only the exact option words are options. "--" ends the options,
// so that every argument after it is an operand, also one that starts with
// '-'; a lone "-" is an operand too. The first operand is the base name (or,
// with --list, the database), and the others are kept as extra arguments.
// "--charset <name>" and "--charset=<name>" choose the character set by its
// name (see charsetNamed), and "--date <when>" and "--date=<when>" the
// instant of the zones (see instantNamed). --help (-h), --version and a
// wrong option take effect where they stand, so that the first of them
// decides the run. A wrong option (one unknown, a missing or unknown
// character set, a missing date or one that is no date, --list with
// --check, --date without --zones) or no base name gives kUsage.
Options parseOptions(int argc, const char* const* argv);

}  // namespace zelvorn

#endif
