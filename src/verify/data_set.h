// Where the files of one server data set are, for the integrity audit: a merge's save directory,
// a source set laid out in one folder, or one of the sets a RUN.ini names.
#pragma once

#include <optional>
#include <string>

#include "merge/settings.h"

namespace zun {

// Native paths; folder paths end with "/". An empty path means the item is not there: the checks
// that need it are skipped (the three databases are required).
struct DataSetPaths {
  std::string id_db;        // ID.DB
  std::string hum_db;       // Hum.DB
  std::string zun_db;       // Zun.DB
  std::string guild_dir;    // folder of GuildList.txt and Guilds/
  std::string storage_dir;  // unlimited-storage folder: one character name + ".DB" per character
  std::string sell_dir;     // folder of UserSellOff.sell and UserSellOff.gold
  std::string limit_file;   // LimitItem.txt
  std::string stall_file;   // BaiTan.Sell
  std::string paid_list;    // 付费列表.txt
  std::string setup_file;   // the counter file (!Setup.txt), section [Setup]
  // The set is a merge's save directory. The merge's cleanup drops characters while guild member
  // lines, companion links, time-limited lines and paid-list lines that name them stay, so there
  // such references to nothing are notes; in a source set they are findings.
  bool merge_result = false;
  // The save directory (ending with "/") whose completion record the audit checks; "" for a
  // source set.
  std::string save_dir;
  // A run about to complete: its completion record and the counter file's new bytes, which are
  // not yet in place; the audit reads them instead of the disk's (empty: none).
  std::optional<std::string> pending_record, pending_counters;
};

// The data set in one folder (ending with "/"):
// - the databases ID.DB, Hum.DB, Zun.DB, and LimitItem.txt, BaiTan.Sell, 付费列表.txt, GuildBase/;
// - the storage folder 无限仓库/ (a save directory) or else Market_Storage/ (a server's layout);
// - the market files in the folder itself (a save directory) or else in Market_SellOff/;
// - the counter file !Setup.txt in the folder, when there.
// It is a merge's save directory when it holds anything at its top that only a save directory
// holds (IsSaveFolderOnlyName: a completion record, the lock file of a run, a collision report,
// the market files, 无限仓库/ or 文本文件/); without a completion record it is then an
// incomplete merge. Items that are not on disk are left empty.
DataSetPaths DataSetInFolder(const std::string& folder);

enum class SettingsSet { kPrimary, kSecondary, kSave };

// The primary or secondary set's paths from a run's settings (their paid list beside their
// ID.DB), or the save directory's (laid out as DataSetInFolder finds it, always a merge result).
// The counter file is SetupPath in every case. `settings` must have gone through
// NormalizeFolderPaths.
DataSetPaths DataSetFromSettings(const TMergeSettings& settings, SettingsSet set);

// The paths of one source set of a run (its paid list beside its ID.DB), with `setup_file` as
// the counter file.
DataSetPaths DataSetFromSet(const SourceSet& set, const std::string& setup_file);

}  // namespace zun
