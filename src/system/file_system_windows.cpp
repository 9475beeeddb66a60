#include "system/file_system.h"

#include <cerrno>
#include <cstdio>

#include <io.h>

#include "system/windows_text.h"

namespace zelvorn {

// "b": the C library's text mode would drop CR and stop at 0x1A before the
// reader sees them. The name goes through fileApiPath, so that a list or a
// database in a folder deeper than 260 characters opens as on other systems.
std::FILE* openForReading(const std::string& utf8Path) {
  const std::wstring path = fileApiPath(utf8Path);
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return _wfopen(path.c_str(), L"rb");
}

// The C library of Windows opens no folder.
bool isFolder(std::FILE*) { return false; }

// Through stdio, which main has set to binary mode.
std::optional<Error> writeStandardOutput(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return Error{.kind = Error::Kind::kWrite, .number = errno != 0 ? errno : EIO};
  }
  return std::nullopt;
}

// _isatty says so for any character device, NUL and COM1 too; only a
// console has a console mode.
bool standardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void writeStandardError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

}  // namespace zelvorn
