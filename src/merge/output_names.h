// The names a merge writes in its save folder, in one place: the files at its top, the folders it
// fills (GuildBase/, GuildBase/Guilds/, 无限仓库/, 文本文件/) and what goes into each, and the
// run's own bookkeeping (the lock file and the completion record). Whatever else a save folder
// holds is no merge's.
//
// Relative paths put "/" between their parts, as the completion record stores them.
#pragma once

#include <string_view>

#include "util/folder_layout.h"

namespace zun {

// The files a run writes at the top of the save folder.
inline constexpr const char* kMergeOutputFiles[] = {
    "ID.DB",        "Hum.DB",        "Zun.DB",      "重名ID.txt",       "重名人物.txt",
    "重名行会.txt", "LimitItem.txt", "BaiTan.Sell", "UserSellOff.sell", "UserSellOff.gold",
    "付费列表.txt"};
// The folders a run fills.
inline constexpr const char* kMergeOutputFolders[] = {"GuildBase/", "GuildBase/Guilds/",
                                                      "无限仓库/", "文本文件/"};
// The run's lock file (os::FolderLock::kLockFileName) and its completion record, the run's last
// write.
inline constexpr const char* kMergeLockFile = "zunmerge.lock";
inline constexpr const char* kRunRecordName = "zunmerge-run.json";
// Where a run that was killed while it replaced its completion record left the new one.
inline constexpr const char* kMergeRunRecordTemp = "zunmerge-run.json.zunmerge-tmp";
// The mark of a run under way: written once the earlier result is gone, removed once the
// completion record is written. A run that was cancelled, failed or killed leaves it, so that
// its folder is known as an incomplete merge whatever it got to write.
inline constexpr const char* kMergeRunIncomplete = "zunmerge-run.incomplete";

// Every file and folder a merge makes in its save folder, its bookkeeping included.
const FolderLayout& SaveFolderLayout();

// Whether a merge run writes a file at this relative path as part of its result: the databases,
// reports and side files above, GuildBase/GuildList.txt, GuildBase/Guilds/*.txt and *.ini,
// 无限仓库/*.DB and 文本文件/*. The lock and the record are not.
bool IsMergeOutput(std::string_view relative_path);

// Whether a file of one of these names sits at the top of a folder: names only a merge's save
// folder holds, never a server's own data folder (which keeps ID.DB, Hum.DB, Zun.DB, GuildBase/,
// LimitItem.txt, BaiTan.Sell and 付费列表.txt too, but its market files in Market_SellOff/ and its
// storage in Market_Storage/): the reports, the market files, 无限仓库/, 文本文件/, the lock, the
// record and the mark of a run under way.
bool IsSaveFolderOnlyName(std::string_view top_level_name);

}  // namespace zun
