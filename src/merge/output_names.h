// The names a merge run writes in its save directory, relative to it, "/" between parts: the one
// list that the run's checks, the audit and the clean-up of an earlier result share.
#pragma once

#include <string_view>

namespace zun {

// The completion record, the run's last write.
inline constexpr const char* kRunRecordName = "zunmerge-run.json";

// The files a run writes directly in the save directory: the three databases, the collision
// reports, the joined side files and the market files.
inline constexpr std::string_view kMergeOutputFiles[] = {
    "ID.DB",        "Hum.DB",           "Zun.DB",          "重名ID.txt",
    "重名人物.txt", "重名行会.txt",     "LimitItem.txt",   "BaiTan.Sell",
    "付费列表.txt", "UserSellOff.sell", "UserSellOff.gold"};

// The folders a run fills (the guilds, the storage files, the merged text files).
inline constexpr std::string_view kMergeOutputFolders[] = {"GuildBase/", "无限仓库/", "文本文件/"};

// Whether a merge run writes a data file at this path: one of kMergeOutputFiles or anything
// below one of kMergeOutputFolders. The index files, the record and the lock are not.
bool IsMergeOutput(std::string_view relative_path);

// Whether a merge run writes anything at this path: a data file (IsMergeOutput), the completion
// record or the lock file (os::FolderLock::kLockFileName).
bool IsRunWritten(std::string_view relative_path);

}  // namespace zun
