// Bytes for tests that compare files and records byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "util/os.h"

namespace zun::testing {

// The bytes that hex digits spell ("7C 00 01": blanks ignored).
inline std::string Hex(std::string_view hex) {
  std::string digits;
  for (char c : hex) {
    if (c != ' ') digits += c;
  }
  std::string out;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return out;
}

// The whole content of a file that must exist.
inline std::string FileBytes(const std::string& path) { return os::ReadWholeFile(path).value(); }

// The bytes of a fixed-size record (TAccountRecord, TCharDataRecord, ...).
template <typename Record>
std::string BytesOf(const Record& r) {
  return {reinterpret_cast<const char*>(r.data()), Record::kSize};
}

}  // namespace zun::testing
