#ifndef ZELVORN_DRIVER_MESSAGES_H
#define ZELVORN_DRIVER_MESSAGES_H

#include <string>
#include <string_view>

#include "input/list_findings.h"

namespace zelvorn {

// The usage text, exactly as the program has always printed it, and the
// rest of what --help prints.
extern const char kUsage[];
extern const char kHelp[];

// Every way a run can end. Each has its exit status and its message, kept
// together in messages.cpp.
enum class Outcome {
  kDone,
  kUsage,
  kOpenFailed,
  kReadFailed,
  kCreateFailed,
  kWriteFailed,
  kOutputFailed,
  kNotCityDatabase,
  // --check found something to warn about; the warnings are its message.
  kFoundWarnings,
};

// Prints the message of `outcome` on standard error, naming `fileName` and,
// where the message has a place for one, `detail`; returns the exit status.
int finish(Outcome outcome, const std::string& fileName = {}, const std::string& detail = {});

// Writes `text` to standard output and makes sure it got there; returns the
// exit status.
int printAndFinish(std::string_view text);

// The text of the warning about `finding`, without the place in front.
std::string warningText(const ListFinding& finding);

// Prints each finding on standard error in the form compilers use,
// "<list>:<line>: warning: <text>".
void printWarnings(const std::string& listName, const ListFindings& findings);

// Shows printable ASCII as it is and every other byte as '?', so that a
// name from a file cannot disturb the terminal it is shown on.
std::string printable(std::string_view text);

}  // namespace zelvorn

#endif
