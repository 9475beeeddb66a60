#ifndef ZELVORN_CLI_DRIVER_H
#define ZELVORN_CLI_DRIVER_H

namespace zelvorn {

// Runs the converter on a command line: `Zelvorn <base-name>` reads
// <base-name>.txt (or the list the base name names itself, see openList) and
// writes the database named after it. Warnings go to standard error
// as they are found, those about the list and, with --list, those about
// records that a list line cannot carry; they leave the exit status as it
// is. A run that fails ends with one message there. --list, --help and
// --version print their text on standard output. Returns the exit status.
int runZelvorn(int argc, const char* const* argv);

}  // namespace zelvorn

#endif
