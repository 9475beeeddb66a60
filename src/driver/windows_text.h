#ifndef ZELVORN_DRIVER_WINDOWS_TEXT_H
#define ZELVORN_DRIVER_WINDOWS_TEXT_H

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

}  // namespace zelvorn

#endif
