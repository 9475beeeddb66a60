#ifndef ZELVORN_DRIVER_COMMANDS_H
#define ZELVORN_DRIVER_COMMANDS_H

#include "driver/options.h"

namespace zelvorn {

// The program's commands. Each carries out one run as `options` ask,
// prints its own messages through messages.h and returns the exit status.

// Reads <base-name>.txt and writes <base-name>.pdb.
int convertList(const Options& options);

// Prints the cities of a database as list lines on standard output.
int listDatabase(const Options& options);

}  // namespace zelvorn

#endif
