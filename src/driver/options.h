#ifndef ZELVORN_DRIVER_OPTIONS_H
#define ZELVORN_DRIVER_OPTIONS_H

#include <string>

namespace zelvorn {

// What the command line asks for, read once before anything else is done.
struct Options {
  enum class Command { kUsage, kHelp, kVersion, kConvert, kList };

  Command command = Command::kUsage;
  // The base name to convert, or the database to list.
  std::string file;
};

// Only the exact option words are options; any other first argument is a
// base name, so that lists named like "-x" keep working. Arguments after the
// base name are ignored.
Options parseOptions(int argc, const char* const* argv);

}  // namespace zelvorn

#endif
