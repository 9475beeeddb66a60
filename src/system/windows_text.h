#ifndef ZELVORN_SYSTEM_WINDOWS_TEXT_H
#define ZELVORN_SYSTEM_WINDOWS_TEXT_H

// Conversions between the UTF-8 that the program uses for every name and
// the UTF-16 of Windows' wide API. Used only by the *_windows.cpp files.

#include <string>
#include <string_view>

#include <windows.h>

namespace zelvorn {

// Invalid UTF-8 comes out as U+FFFD, which names no file a user made.
inline std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// A lone surrogate, which Windows allows in a name, comes out as U+FFFD.
inline std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// `utf8Path` as the wide file API takes it: absolute, so that names do not
// depend on the current folder (wine's ReplaceFileW also fails on relative
// ones), and marked with \\?\ so that a path longer than MAX_PATH, the 260
// characters that Windows otherwise allows, opens as it does on other
// systems. The absolute name is made first, since the mark turns off the
// clean-up of "/", "." and ".." that Windows does on other names. Empty when
// the name cannot be made absolute, with GetLastError set.
inline std::wstring fileApiPath(std::string_view utf8Path) {
  const std::wstring path = widen(utf8Path);
  // Names that already bypass the clean-up (\\?\) or name a device
  // (\\.\) are used as given.
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  // A reserved device name (CON, NUL, ...) comes back as \\.\NAME.
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) return full;
  // \\server\share\... becomes \\?\UNC\server\share\...
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace zelvorn

#endif
