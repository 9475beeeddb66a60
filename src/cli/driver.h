#ifndef ZELVORN_CLI_DRIVER_H
#define ZELVORN_CLI_DRIVER_H

namespace zelvorn {

// Runs the converter on a command line: `Zelvorn <base-name>` reads
// <base-name>.txt and writes <base-name>.pdb. Prints nothing on success;
// otherwise writes one message to standard error. Returns the exit status.
int runZelvorn(int argc, const char* const* argv);

}  // namespace zelvorn

#endif
