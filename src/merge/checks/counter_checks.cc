#include "merge/checks/counter_checks.h"

#include <optional>

#include "merge/checks/primary_serials.h"
#include "util/ini_file.h"
#include "util/os.h"

namespace zun {

std::variant<CheckedCounters, std::string> CheckCounters(
    const TMergeSettings& settings, const std::function<void(const std::string&)>& status,
    Host& host) {
  CheckedCounters checked;
  checked.setup_file.AddFile(settings.SetupPath);
  // The reader takes the first of two counters and the end of the run replaces only that line:
  // which one the server goes by is not for the run to guess.
  const std::optional<std::string> setup_content = os::ReadWholeFile(settings.SetupPath);
  if (setup_content) {
    if (std::optional<RepeatedName> twice =
            FindRepeatedKey(*setup_content, "Setup", {"ItemNumber", "ItemNumberEx"})) {
      return settings.SetupPath + ": [" + twice->section + "] " + twice->key + " 出现了两次 (第 " +
             std::to_string(twice->first_line) + " 行和第 " + std::to_string(twice->second_line) +
             " 行), 请只保留一行";
    }
  }
  // Every run numbers as a fresh process does: from 0 and the boundary, or from the counter
  // file when the primary set keeps its serials.
  if (!settings.boRenumberItems) {
    if (!os::FileExists(settings.SetupPath)) return std::string("无法找到!Setup.txt");
    IniFile setup = setup_content ? IniFile(*setup_content) : IniFile::Load(settings.SetupPath);
    SerialCounters read;
    read.ItemNumber = setup.ReadInteger("Setup", "ItemNumber", read.ItemNumber);
    read.ItemNumberEx = setup.ReadInteger("Setup", "ItemNumberEx", read.ItemNumberEx);
    // The primary set keeps its serials: counters behind them would hand them out again.
    status("正在读取主库的物品ID...");
    if (auto message =
            CountersBehindPrimary(ScanPrimarySerials(settings, host), read, settings.SetupPath)) {
      return *message;
    }
    checked.start = read;
  }
  return checked;
}

}  // namespace zun
