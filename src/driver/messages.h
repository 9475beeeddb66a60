#ifndef ZELVORN_DRIVER_MESSAGES_H
#define ZELVORN_DRIVER_MESSAGES_H

#include <string>
#include <string_view>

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
};

// Prints the message of `outcome` on standard error, naming `fileName` and,
// where the message has a place for one, `detail`; returns the exit status.
int finish(Outcome outcome, const std::string& fileName = {}, const std::string& detail = {});

// The message that finish prints for `outcome`, line feed included; empty
// for an outcome without one. For callers that show it elsewhere (the page).
std::string messageText(Outcome outcome, const std::string& fileName = {}, const std::string& detail = {});

// Writes `text` to standard output and makes sure it got there; returns the
// exit status.
int printAndFinish(std::string_view text);

// Shows printable ASCII as it is and every other byte as '?', so that a
// name from a file cannot disturb the terminal it is shown on.
std::string printable(std::string_view text);

}  // namespace zelvorn

#endif
