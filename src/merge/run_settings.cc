#include "merge/run_settings.h"

#include <charconv>

#include "util/error.h"
#include "util/gbk.h"
#include "util/ini_file.h"
#include "util/os.h"

namespace zun {
namespace {

struct PathKey {
  const char* key;
  std::string TMergeSettings::*field;
};

constexpr PathKey kPathKeys[] = {
    {"PrimaryIdPath", &TMergeSettings::PrimaryIdPath},
    {"PrimaryZunPath", &TMergeSettings::PrimaryZunPath},
    {"PrimaryHumPath", &TMergeSettings::PrimaryHumPath},
    {"PrimaryGuildPath", &TMergeSettings::PrimaryGuildPath},
    {"PrimaryStoraPath", &TMergeSettings::PrimaryStoraPath},
    {"PrimarySellPath", &TMergeSettings::PrimarySellPath},
    {"PrimaryLimitPath", &TMergeSettings::PrimaryLimitPath},
    {"SecondlyIdPath", &TMergeSettings::SecondlyIdPath},
    {"SecondlyZunPath", &TMergeSettings::SecondlyZunPath},
    {"SecondlyHumPath", &TMergeSettings::SecondlyHumPath},
    {"SecondlyGuildPath", &TMergeSettings::SecondlyGuildPath},
    {"SecondlyStoraPath", &TMergeSettings::SecondlyStoraPath},
    {"SecondlySellPath", &TMergeSettings::SecondlySellPath},
    {"SecondlyLimitPath", &TMergeSettings::SecondlyLimitPath},
};

constexpr PathKey kMergePathKeys[] = {
    {"SavePath", &TMergeSettings::SavePath},
    {"SetupPath", &TMergeSettings::SetupPath},
    {"PrimaryStallPath", &TMergeSettings::PrimaryStallPath},
    {"SecondlyStallPath", &TMergeSettings::SecondlyStallPath},
};

struct FlagKey {
  const char* key;
  bool TMergeSettings::*field;
};

constexpr FlagKey kFlagKeys[] = {
    {"boCleanCharacters", &TMergeSettings::boCleanCharacters},
    {"boCleanAccounts", &TMergeSettings::boCleanAccounts},
    {"boCleanEmptyAccounts", &TMergeSettings::boCleanEmptyAccounts},
    {"boCleanDeletedChars", &TMergeSettings::boCleanDeletedChars},
    {"boDeleteCopiedItems", &TMergeSettings::boDeleteCopiedItems},
    {"boRenumberItems", &TMergeSettings::boRenumberItems},
    {"boCompanionEdition", &TMergeSettings::boCompanionEdition},
    {"boMergePaidList", &TMergeSettings::boMergePaidList},
};

struct NumberKey {
  const char* key;
  int TMergeSettings::*field;
  int min, max;
};

constexpr NumberKey kNumberKeys[] = {
    {"nCleanCharDays", &TMergeSettings::nCleanCharDays, 1, 5000},
    {"nCleanCharLevel", &TMergeSettings::nCleanCharLevel, 1, 65535},
    {"nCleanAccountDays", &TMergeSettings::nCleanAccountDays, 1, 5000},
};

}  // namespace

TMergeSettings ParseRunSettings(std::string_view content, const std::string& where) {
  // Notepad on Windows saves UTF-8 with a byte-order mark; it is no part of the first line.
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::string text(content);
  if (!IsValidUtf8(text)) {
    auto utf8 = GbkToUtf8(text);
    if (!utf8) throw Error(where + ": 文件既不是有效的 UTF-8 也不是有效的 GBK 文本");
    text = *utf8;
  }
  IniFile ini(text);
  TMergeSettings s;
  for (const PathKey& k : kPathKeys) {
    if (auto v = ini.ReadString("Path", k.key)) s.*k.field = *v;
  }
  for (const PathKey& k : kMergePathKeys) {
    if (auto v = ini.ReadString("Merge", k.key)) s.*k.field = *v;
  }
  for (const FlagKey& k : kFlagKeys) {
    auto v = ini.ReadString("Merge", k.key);
    if (!v) continue;
    if (*v == "1") {
      s.*k.field = true;
    } else if (*v == "0") {
      s.*k.field = false;
    } else {
      throw Error(where + ": [Merge] " + k.key + " 必须是 0 或 1, 而不是 \"" + *v + "\"");
    }
  }
  for (const NumberKey& k : kNumberKeys) {
    auto v = ini.ReadString("Merge", k.key);
    if (!v) continue;
    int n = 0;
    auto r = std::from_chars(v->data(), v->data() + v->size(), n);
    if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n < k.min || n > k.max) {
      throw Error(where + ": [Merge] " + k.key + " 必须是 " + std::to_string(k.min) + " 到 " +
                  std::to_string(k.max) + " 之间的整数, 而不是 \"" + *v + "\"");
    }
    s.*k.field = n;
  }
  return s;
}

TMergeSettings LoadRunSettings(const std::string& path) {
  auto content = os::ReadWholeFile(path);
  if (!content) throw Error("无法读取设置文件: " + path + " (" + os::LastErrorText() + ")");
  return ParseRunSettings(*content, path);
}

std::string FormatRunSettings(const TMergeSettings& s) {
  std::string out = "[Path]\r\n";
  for (const PathKey& k : kPathKeys) out += std::string(k.key) + "=" + s.*k.field + "\r\n";
  out += "\r\n[Merge]\r\n";
  for (const PathKey& k : kMergePathKeys) out += std::string(k.key) + "=" + s.*k.field + "\r\n";
  for (const FlagKey& k : kFlagKeys) {
    out += std::string(k.key) + "=" + (s.*k.field ? "1" : "0") + "\r\n";
  }
  for (const NumberKey& k : kNumberKeys) {
    out += std::string(k.key) + "=" + std::to_string(s.*k.field) + "\r\n";
  }
  return out;
}

}  // namespace zun
