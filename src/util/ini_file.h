// INI files with Windows profile semantics: section and key names compare without regard to
// ASCII letter case, the first match wins, values are trimmed, integers are decimal or hex with
// 0x, 0X or $. Text is raw bytes (GBK on disk).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zun {

class IniFile {
 public:
  // Parses content already read from disk.
  explicit IniFile(std::string content);
  // Reads a file; a missing file reads as empty.
  static IniFile Load(const std::string& path);

  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // The default when the key is missing or its value is not a number.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t default_value) const;

  const std::string& content() const { return content_; }

 private:
  std::string content_;
};

// Writes one key in place: the key's line is replaced; a missing key goes at the end of its
// section; a missing section goes at the end of the file; the file is created when absent.
// Every other line stays byte for byte as it was. Throws zun::Error naming the file on failure.
void WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);
// The same edit on content in memory.
std::string UpdateIniContent(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value);

}  // namespace zun
