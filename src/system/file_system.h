#ifndef ZELVORN_SYSTEM_FILE_SYSTEM_H
#define ZELVORN_SYSTEM_FILE_SYSTEM_H

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace zelvorn {

// Opens the file named `utf8Path` (UTF-8 on every system) for reading in
// binary mode: the list reader carries out the line-ending rules itself, so
// the C library must pass every byte through. Null on failure, with errno
// set. Each system has its own implementation, in file_system_<system>.cpp.
std::FILE* openForReading(const std::string& utf8Path);

// Whether the open `file` is a folder, which some systems let stdio open.
bool isFolder(std::FILE* file);

// Writes all of `text` to standard output, after anything stdio still holds
// for it, and makes sure it got there. Fails with kWrite.
std::optional<Error> writeStandardOutput(std::string_view text);

// Whether standard output is a terminal, which obeys control characters.
bool standardOutputIsTerminal();

// Writes `text` to standard error as far as it goes: a failing or stalled
// stream is given up, as there is nowhere left to say so.
void writeStandardError(std::string_view text);

// An open stream, closed when it goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace zelvorn

#endif
