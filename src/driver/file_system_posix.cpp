/*
 * Hands the UTF-8 path to fopen unconverted; the caller closes the stream.
 */
#include "driver/file_system.h"

namespace zelvorn {

std::FILE* openForReading(const std::string& utf8Path) { return std::fopen(utf8Path.c_str(), "rb"); }

}  // namespace zelvorn
