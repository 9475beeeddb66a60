#include "system/file_system.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace zelvorn {

std::FILE* openForReading(const std::string& utf8Path) { return std::fopen(utf8Path.c_str(), "rb"); }

bool isFolder(std::FILE* file) {
  struct stat status;
  return ::fstat(::fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

// The whole text in one write: stdio would first look at the output and then
// write it in pieces. A write that takes no byte is a failure (EIO), as for
// the database.
std::optional<Error> writeStandardOutput(std::string_view text) {
  if (std::fflush(stdout) != 0) return Error{.kind = Error::Kind::kWrite, .number = errno};
  while (!text.empty()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, text.data(), text.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Error{.kind = Error::Kind::kWrite, .number = errno};
    }
    // A write that takes nothing would take nothing again.
    if (wrote == 0) return Error{.kind = Error::Kind::kWrite, .number = EIO};
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return std::nullopt;
}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void writeStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(STDERR_FILENO, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

}  // namespace zelvorn
