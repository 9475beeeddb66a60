#include "driver/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelvorn {

const char kUsage[] =
    "Usage: Zelvorn <base-name>\n"
    "   where '<base-name>.txt' is input file.\n"
    "   (output file is '<base-name>.pdb'.\n";

const char kHelp[] =
    "\n"
    "Options:\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --list <database>  print the cities of a database as list lines\n"
    "  -- <base-name>     convert <base-name>, even one that starts with '--'\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  the list or the database could not be opened or read\n"
    "  2  no base name was given\n"
    "  3  the database or standard output could not be written\n"
    "  4  the file given to --list is not a city database\n";

namespace {

struct Ending {
  int status;
  // A printf format: the file concerned in place of the first %s and what is
  // wrong with it in place of the second (for the failures of the system,
  // its reason in parentheses, or nothing). Null for no message.
  const char* message;
};

Ending endingOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return {0, nullptr};
    case Outcome::kUsage:
      return {2, nullptr};
    case Outcome::kOpenFailed:
      return {1, "Error: unable to open %s!\n"};
    case Outcome::kReadFailed:
      return {1, "Error: unable to read %s%s!\n"};
    case Outcome::kCreateFailed:
      return {3, "Error: unable to create %s%s!\n"};
    case Outcome::kWriteFailed:
      return {3, "Error: unable to write %s%s!\n"};
    case Outcome::kOutputFailed:
      return {3, "Error: unable to write standard output%.0s%s!\n"};
    case Outcome::kNotCityDatabase:
      return {4, "Error: %s is not a city database: %s!\n"};
  }
  return {1, nullptr};
}

// The system's reason for the failure `error`. The C libraries of GNU and
// of Windows word most reasons alike; where they differ for a failure this
// program can meet, the GNU words are used on every system, so that a
// fault reads the same wherever it happens.
std::string reasonOf(int error) {
  switch (error) {
    case ENOMEM:
      return "Cannot allocate memory";  // Windows: "Not enough space"
    case EXDEV:
      return "Invalid cross-device link";  // Windows: "Improper link"
    case ENAMETOOLONG:
      return "File name too long";  // Windows: "Filename too long"
    default:
      return std::strerror(error);
  }
}

}  // namespace

int finish(Outcome outcome, const std::string& fileName, const std::string& detail) {
  // The usage text is not a format; it goes out as it stands.
  std::fputs(outcome == Outcome::kUsage ? kUsage : messageText(outcome, fileName, detail).c_str(), stderr);
  return endingOf(outcome).status;
}

int finishWithReason(Outcome outcome, const std::string& fileName, int error) {
  return finish(outcome, fileName, error != 0 ? " (" + reasonOf(error) + ")" : std::string());
}

std::string messageText(Outcome outcome, const std::string& fileName, const std::string& detail) {
  const Ending ending = endingOf(outcome);
  if (ending.message == nullptr) return {};
  const int length = std::snprintf(nullptr, 0, ending.message, fileName.c_str(), detail.c_str());
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), ending.message, fileName.c_str(), detail.c_str());
  text.pop_back();
  return text;
}

int printAndFinish(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return finishWithReason(Outcome::kOutputFailed, {}, errno);
  }
  return finish(Outcome::kDone);
}

void warnListedClosely(const std::string& databaseName, std::size_t record, const std::string& name,
                       const std::string& what) {
  std::fprintf(stderr, "Warning: %s: record %zu (%s): %s; it is listed as closely as a list line allows.\n",
               databaseName.c_str(), record, name.c_str(), what.c_str());
}

void warnNotKept(const std::string& databaseName, std::size_t record, const std::string& name) {
  std::fprintf(stderr,
               "Warning: %s: record %zu (%s): records after the 512th are not kept by a conversion; "
               "it and the ones after it are listed all the same.\n",
               databaseName.c_str(), record, name.c_str());
}

std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c >= 0x20 && c < 0x7F ? c : '?';
  return shown;
}

}  // namespace zelvorn
