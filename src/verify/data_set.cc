#include "verify/data_set.h"

#include "merge/output_names.h"
#include "merge/run_record.h"
#include "sidedata/paid_list.h"
#include "util/os.h"

namespace zun {
namespace {

std::string IfFile(const std::string& path) { return os::FileExists(path) ? path : std::string(); }
std::string IfDir(const std::string& path) { return os::DirExists(path) ? path : std::string(); }

// Whether the folder holds, at its top, anything that only a merge's save folder holds: a run
// that was cancelled or failed leaves some of these (its storage folder, its text folder, ...)
// and no completion record.
bool HoldsSaveFolderOnlyName(const std::string& folder) {
  auto entries = os::ListDir(folder);
  if (!entries) return false;
  for (const os::DirEntry& entry : *entries) {
    if (IsSaveFolderOnlyName(entry.name)) return true;
  }
  return false;
}

}  // namespace

DataSetPaths DataSetInFolder(const std::string& folder_in) {
  std::string folder = folder_in;
  folder = os::WithSeparator(folder);
  DataSetPaths p;
  // The databases are required: they keep their paths so that a missing one is reported by name.
  p.id_db = folder + "ID.DB";
  p.hum_db = folder + "Hum.DB";
  p.zun_db = folder + "Zun.DB";
  p.guild_dir = IfDir(folder + os::Native("GuildBase/"));
  p.storage_dir = IfDir(folder + os::Native("无限仓库/"));
  if (p.storage_dir.empty()) p.storage_dir = IfDir(folder + os::Native("Market_Storage/"));
  if (os::FileExists(folder + "UserSellOff.sell") || os::FileExists(folder + "UserSellOff.gold")) {
    p.sell_dir = folder;
  } else {
    p.sell_dir = IfDir(folder + os::Native("Market_SellOff/"));
  }
  p.limit_file = IfFile(folder + "LimitItem.txt");
  p.stall_file = IfFile(folder + "BaiTan.Sell");
  p.paid_list = IfFile(folder + "付费列表.txt");
  p.setup_file = IfFile(folder + "!Setup.txt");
  p.merge_result = HoldsSaveFolderOnlyName(folder);
  if (p.merge_result) p.save_dir = folder;
  return p;
}

DataSetPaths DataSetFromSet(const SourceSet& set, const std::string& setup_file) {
  DataSetPaths p;
  p.id_db = set.IdPath;
  p.hum_db = set.HumPath;
  p.zun_db = set.ZunPath;
  p.guild_dir = set.GuildPath;
  p.storage_dir = set.StoraPath;
  p.sell_dir = set.SellPath;
  p.limit_file = set.LimitPath;
  p.stall_file = set.StallPath;
  if (!p.id_db.empty()) p.paid_list = PaidListPath(p.id_db);
  p.setup_file = setup_file;
  return p;
}

DataSetPaths DataSetFromSettings(const TMergeSettings& s, SettingsSet set) {
  if (set != SettingsSet::kSave) {
    return DataSetFromSet(SetOf(s, set == SettingsSet::kPrimary ? 0 : 1), s.SetupPath);
  }
  DataSetPaths p = DataSetInFolder(s.SavePath);
  p.merge_result = true;
  p.save_dir = s.SavePath;
  p.setup_file = s.SetupPath;
  return p;
}

}  // namespace zun
