#ifndef ZELVORN_CLI_OPTIONS_H
#define ZELVORN_CLI_OPTIONS_H

#include <string>

#include "charset/charset.h"

namespace zelvorn {

// What the command line asks for, read once before anything else is done.
struct Options {
  enum class Command { kUsage, kHelp, kVersion, kConvert, kCheck, kList };

  Command command = Command::kUsage;
  // The base name to convert or check (kConvert, kCheck), used as given:
  // the list is <baseName>.txt and the database <baseName>.pdb.
  std::string baseName;
  // The database to list (kList).
  std::string databaseName;
  // No warnings about the list; errors are still printed.
  bool quiet = false;
  // The character set of the database's text (--charset): the list, and
  // what --list prints, are then UTF-8.
  Charset charset = Charset::kBytes;
};

// Options stand before the base name, and only the exact option words are
// options: the first other argument is the base name (or, with --list, the
// database), so that lists named like "-x" keep working, and "--" ends the
// options, so that the argument after it is the base name whatever it is.
// Arguments after the base name are ignored. --help and --version take
// effect where they stand. "--charset <name>" and "--charset=<name>" choose
// the character set by its name (see charsetNamed). Without a base name,
// with both --list and --check, or with a missing or unknown character set,
// the command is kUsage.
Options parseOptions(int argc, const char* const* argv);

}  // namespace zelvorn

#endif
