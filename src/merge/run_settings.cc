#include "merge/run_settings.h"

#include <charconv>
#include <span>

#include "merge/plan_settings.h"
#include "merge/run_settings_names.h"
#include "merge/setting_keys.h"
#include "util/error.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "util/settings_text.h"

namespace zun {

using namespace setting_keys;

namespace {

constexpr std::string_view kMarkedComment = "\xEF\xBB\xBF; zunmerge RUN.ini (UTF-8)\r\n";

}  // namespace

TMergeSettings ParseRunSettings(std::string_view content, const std::string& where,
                                PlainEncoding plain) {
  const std::string text = DecodeOperatorTextToUtf8(content, where, plain, MixedLines::kRefuse);
  // The reader would keep the first of two values silently: which one the operator meant is
  // not for the run to guess.
  if (std::optional<RepeatedName> twice = FindRepeatedName(text)) {
    const std::string lines = " (第 " + std::to_string(twice->first_line) + " 行和第 " +
                              std::to_string(twice->second_line) + " 行)";
    if (twice->key.empty()) throw Error(where + ": [" + twice->section + "] 节出现了两次" + lines);
    throw Error(where + ": [" + twice->section + "] " + twice->key + " 出现了两次" + lines);
  }
  // The reader passes over any other name: a mistyped key would leave its setting at the
  // default.
  CheckRunSettingsNames(text, where);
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
  if (auto message = CheckSettingPathLengths(s)) throw Error(where + ": " + *message);
  s.MoreSets = ParsePlanSets(text, where);
  // A set's text-pair file is read as the settings file is.
  for (SourceSet& set : s.MoreSets) set.TextPairsEncoding = plain;
  return s;
}

std::optional<std::string> CheckSettingPathLengths(const TMergeSettings& s) {
  for (std::span<const PathKey> keys :
       {std::span<const PathKey>(kPathKeys), std::span<const PathKey>(kMergePathKeys)}) {
    for (const PathKey& k : keys) {
      if (auto message = os::PathTooLong(s.*k.field)) return std::string(k.key) + " " + *message;
    }
  }
  return std::nullopt;
}

TMergeSettings LoadRunSettings(const std::string& path, PlainEncoding plain) {
  auto content = os::ReadWholeFile(path);
  if (!content) throw Error("无法读取设置文件: " + path + " (" + os::LastErrorText() + ")");
  return ParseRunSettings(*content, path, plain);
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
  out += FormatPlanSets(s.MoreSets);
  // UTF-8 text without a mark may read as GBK too, and would be refused. The mark goes on a
  // comment line of its own: a tool that takes the file for plain INI text and the mark for part
  // of the first line still finds [Path].
  for (char c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::string(kMarkedComment) + out;
  }
  return out;
}

}  // namespace zun
