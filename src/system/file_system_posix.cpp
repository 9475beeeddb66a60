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
// write it in pieces.
std::optional<Error> writeStandardOutput(std::string_view text) {
  if (std::fflush(stdout) != 0) return Error{.kind = Error::Kind::kWrite, .number = errno};
  while (!text.empty()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, text.data(), text.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Error{.kind = Error::Kind::kWrite, .number = errno};
    }
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return std::nullopt;
}

}  // namespace zelvorn
