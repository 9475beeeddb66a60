#ifndef ZELVORN_CLI_PRINTING_H
#define ZELVORN_CLI_PRINTING_H

#include <string_view>

#include "error/error.h"
#include "words/messages.h"

namespace zelvorn {

// Where the program's words go out: every write to standard output and
// standard error is made here.

// Prints the message of `outcome` on standard error, as messageText words
// it, and returns its exit status.
int finish(Outcome outcome, std::string_view fileName = {}, std::string_view detail = {});

// Prints the message of `error`, which befell the file `fileName`, and
// returns its exit status.
int finish(const Error& error, std::string_view fileName);

// Writes `text` to standard output and makes sure it got there; returns the
// exit status, after the message of a failure.
int printAndFinish(std::string_view text);

// Prints `lines`, warnings already worded, on standard error.
void printWarnings(std::string_view lines);

}  // namespace zelvorn

#endif
