#ifndef ZELVORN_CLI_COMMANDS_H
#define ZELVORN_CLI_COMMANDS_H

#include "cli/options.h"

namespace zelvorn {

// The program's commands. Each carries out one run as `options` ask,
// prints its own messages through printing.h and returns the exit status.

// Reads the list that openList finds for the base name, warns about what it
// probably did not mean (unless quiet) and writes the database named after
// it.
int convertCommand(const Options& options);

// Reads the list and warns as convertCommand does, but writes nothing.
int checkCommand(const Options& options);

// Prints the cities of a database as list lines on standard output.
int listCommand(const Options& options);

}  // namespace zelvorn

#endif
