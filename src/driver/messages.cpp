#include "driver/messages.h"

#include <cstdio>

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
  // wrong with it in place of the second. Null for no message.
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
      return {1, "Error: unable to read %s!\n"};
    case Outcome::kCreateFailed:
      return {3, "Error: unable to create %s!\n"};
    case Outcome::kWriteFailed:
      return {3, "Error: unable to write %s!\n"};
    case Outcome::kOutputFailed:
      return {3, "Error: unable to write standard output!\n"};
    case Outcome::kNotCityDatabase:
      return {4, "Error: %s is not a city database: %s!\n"};
  }
  return {1, nullptr};
}

}  // namespace

int finish(Outcome outcome, const std::string& fileName, const std::string& detail) {
  const Ending ending = endingOf(outcome);
  // The usage text is not a format; it goes out as it stands.
  if (outcome == Outcome::kUsage) std::fputs(kUsage, stderr);
  if (ending.message != nullptr) std::fprintf(stderr, ending.message, fileName.c_str(), detail.c_str());
  return ending.status;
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
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return finish(Outcome::kOutputFailed);
  return finish(Outcome::kDone);
}

std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c >= 0x20 && c < 0x7F ? c : '?';
  return shown;
}

}  // namespace zelvorn
