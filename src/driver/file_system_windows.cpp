#include "driver/file_system.h"

#include "driver/windows_text.h"

namespace zelvorn {

// "b": the C library's text mode would drop CR and stop at 0x1A before the
// reader sees them.
std::FILE* openForReading(const std::string& utf8Path) { return _wfopen(widen(utf8Path).c_str(), L"rb"); }

}  // namespace zelvorn
