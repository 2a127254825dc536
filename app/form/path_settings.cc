#include "path_settings.h"

#include <optional>
#include <string_view>

#include "util/disk_env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "util/settings_text.h"

namespace zun::form {

const char* PathKeyName(PathKey key) {
  static constexpr std::array<const char*, kPathKeyCount> kNames = {
      "PrimaryIdPath",    "PrimaryZunPath",    "PrimaryHumPath",    "PrimaryGuildPath",
      "PrimaryStoraPath", "PrimarySellPath",   "PrimaryLimitPath",  "SecondlyIdPath",
      "SecondlyZunPath",  "SecondlyHumPath",   "SecondlyGuildPath", "SecondlyStoraPath",
      "SecondlySellPath", "SecondlyLimitPath",
  };
  return kNames[key];
}

PathSettings LoadPathSettings(const std::string& ini_path) {
  // Notepad's UTF-8 and "Unicode" files carry a byte-order mark; their text is read as UTF-8.
  std::string content = os::ReadWholeFile(ini_path).value_or(std::string());
  if (std::optional<DecodedText> decoded = DecodeSettingsText(content)) {
    content = std::move(decoded->text);
  }
  const IniFile ini(std::move(content));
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
  if (std::optional<std::string> existing = os::ReadWholeFile(ini_path)) {
    content = std::move(*existing);
  } else if (os::FileExists(ini_path)) {
    throw Error("无法打开文件: " + ini_path + " (" + os::LastErrorText() + ")");
  }
  // A file with a byte-order mark keeps its encoding and takes the paths as Unicode; a plain
  // one takes them as GBK where they convert, as it always did.
  TextEncoding encoding = TextEncoding::kPlain;
  if (std::optional<DecodedText> decoded = DecodeSettingsText(content)) {
    encoding = decoded->encoding;
    content = std::move(decoded->text);
  } else {
    throw Error("无法读取文件: " + ini_path + " (字节顺序标记之后的文本无法按该编码读取)");
  }
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    std::string_view value = settings[k];
    value = value.substr(0, value.find_first_of("\r\n"));
    std::optional<std::string> gbk =
        encoding == TextEncoding::kPlain ? Utf8ToGbk(value) : std::nullopt;
    content = UpdateIniContent(content, kPathSection, PathKeyName(PathKey(k)),
                               gbk ? std::string_view(*gbk) : value);
  }
  std::optional<std::string> encoded = EncodeSettingsText(content, encoding);
  if (!encoded) throw Error("无法写入文件: " + ini_path + " (路径无法按文件的编码保存)");
  // The window's own settings file is all this changes.
  DiskEnv files(Fence().AllowFile(ini_path));
  files.WriteWholeFile(ini_path, *encoded);
}

}  // namespace zun::form
