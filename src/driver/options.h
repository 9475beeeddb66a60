#ifndef ZELVORN_DRIVER_OPTIONS_H
#define ZELVORN_DRIVER_OPTIONS_H

#include <string>

namespace zelvorn {

// What the command line asks for, read once before anything else is done.
struct Options {
  enum class Command { kUsage, kHelp, kVersion, kConvert, kCheck, kList };

  Command command = Command::kUsage;
  // The base name to convert or check, or the database to list.
  std::string file;
  // No warnings about the list; errors are still printed.
  bool quiet = false;
};

// Options stand before the base name, and only the exact option words are
// options: the first other argument is the base name (or, with --list, the
// database), so that lists named like "-x" keep working, and "--" ends the
// options, so that the argument after it is the base name whatever it is.
// Arguments after the base name are ignored. --help and --version take
// effect where they stand. Without a base name, or with both --list and
// --check, the command is kUsage.
Options parseOptions(int argc, const char* const* argv);

}  // namespace zelvorn

#endif
