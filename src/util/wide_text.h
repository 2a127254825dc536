// UTF-8 (the core's text and paths) to UTF-16 (the Win32 API's) and back; Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zun::win32 {

inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int in = static_cast<int>(utf8.size());
  // The first call, with no buffer, returns the length needed in UTF-16 units, and the second
  // fills a string of that length. Because the input length is given, no terminator is counted.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, nullptr, 0);
  // A failed sizing call returns 0, and the result is then an empty string.
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, wide.data(), n);
  return wide;
}

inline std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int in = static_cast<int>(wide.size());
  // The same two-pass sizing, in UTF-8 bytes.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace zun::win32
