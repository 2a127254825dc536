// Bytes for tests that compare files and records byte for byte.
#pragma once

#include <cstdint>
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

// A file as a string, for tests that hold a store against it: what the file holds once `bytes`
// were written at `offset` (a write past the end fills the gap with zeros) ...
inline void ApplyWrite(std::string& model, int64_t offset, const std::string& bytes) {
  const size_t end = static_cast<size_t>(offset) + bytes.size();
  if (model.size() < end) model.resize(end, '\0');
  model.replace(static_cast<size_t>(offset), bytes.size(), bytes);
}

// ... and what a read of up to n bytes at `offset` answers.
inline std::string ModelRead(const std::string& model, int64_t offset, size_t n) {
  if (static_cast<size_t>(offset) >= model.size()) return {};
  return model.substr(static_cast<size_t>(offset), n);
}

}  // namespace zun::testing
