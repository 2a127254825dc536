/*
 * Loads and saves the path keys of one INI section. Loading reads each key and turns it into
 * UTF-8: text that is already valid UTF-8 is kept, otherwise it is read as GBK, and if that fails
 * too it goes through Printable. Saving edits the existing file text key by key through
 * UpdateIniContent, so other sections and keys stay, and writes each value as GBK where GBK can
 * hold it.
 */
#include "path_settings.h"

#include <optional>
#include <string_view>

#include "util/error.h"
#include "util/gbk.h"
#include "util/ini_file.h"
#include "util/os.h"

namespace zun::gui {

const char* PathKeyName(PathKey key) {
  static constexpr std::array<const char*, kPathKeyCount> kNames = {
      "PrimaryIdPath",    "PrimaryZunPath",    "PrimaryHumPath",    "PrimaryGuildPath",
      "PrimaryStoraPath", "PrimarySellPath",   "PrimaryLimitPath",  "SecondlyIdPath",
      "SecondlyZunPath",  "SecondlyHumPath",   "SecondlyGuildPath", "SecondlyStoraPath",
      "SecondlySellPath", "SecondlyLimitPath",
  };
  // `key` must be below kPathKeyCount, because the array index is not checked.
  return kNames[key];
}

PathSettings LoadPathSettings(const std::string& ini_path) {
  const IniFile ini = IniFile::Load(ini_path);
  PathSettings settings;
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    std::string raw = ini.ReadString(kPathSection, PathKeyName(PathKey(k)), "");
    if (IsValidUtf8(raw)) {
      settings[k] = std::move(raw);
    } else if (std::optional<std::string> utf8 = GbkToUtf8(raw)) {
      settings[k] = std::move(*utf8);
    } else {
      settings[k] = Printable(raw);
    }
  }
  return settings;
}

void SavePathSettings(const std::string& ini_path, const PathSettings& settings) {
  std::string content;
  // A missing file starts from empty text and is created. A file that exists but cannot be read
  // throws, so it is never overwritten by this section alone.
  if (std::optional<std::string> existing = os::ReadWholeFile(ini_path)) {
    content = std::move(*existing);
  } else if (os::FileExists(ini_path)) {
    throw Error("无法打开文件: " + ini_path + " (" + os::LastErrorText() + ")");
  }
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    std::string_view value = settings[k];
    // This keeps a value from adding lines to the file. For example, "D:/a\r\nx" becomes "D:/a".
    // With no line break, find_first_of gives npos and the whole value stays.
    value = value.substr(0, value.find_first_of("\r\n"));
    // A value that GBK cannot encode is written in its UTF-8 form.
    std::optional<std::string> gbk = Utf8ToGbk(value);
    content = UpdateIniContent(content, kPathSection, PathKeyName(PathKey(k)),
                               gbk ? std::string_view(*gbk) : value);
  }
  os::WriteWholeFile(ini_path, content);
}

}  // namespace zun::gui
