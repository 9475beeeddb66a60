#ifndef ZELVORN_DRIVER_FILE_SYSTEM_H
#define ZELVORN_DRIVER_FILE_SYSTEM_H

#include <cstdio>
#include <string>

namespace zelvorn {

// Opens the file named `utf8Path` (UTF-8 on every system) for reading in
// binary mode: the list reader carries out the line-ending rules itself, so
// the C library must pass every byte through. Null on failure, with errno
// set. Each system has its own implementation, in file_system_<system>.cpp.
std::FILE* openForReading(const std::string& utf8Path);

}  // namespace zelvorn

#endif
