/*
 * Builds the save folder's layout once, from the top-level output and bookkeeping names plus each
 * filled folder and its file patterns, and answers name questions about it. IsMergeOutput asks
 * that layout after turning away the bookkeeping names, while IsSaveFolderOnlyName checks a fixed
 * list of names only.
 */
#include "merge/output_names.h"

#include <string>

#include "merge/plan_fold.h"
#include "util/os.h"

namespace zun {

// Checked at compile time, so the lock name listed here cannot drift from the one the folder lock
// creates.
static_assert(std::string_view(kMergeLockFile) == os::FolderLock::kLockFileName);

const FolderLayout& SaveFolderLayout() {
  static const FolderLayout layout = [] {
    std::vector<std::string> top(std::begin(kMergeOutputFiles), std::end(kMergeOutputFiles));
    top.insert(top.end(),
               {kMergeLockFile, kRunRecordName, kMergeRunRecordTemp, kMergeRunIncomplete});
    FolderLayout l;
    l.Add("", top)
        .Add("GuildBase/", {"GuildList.txt"})
        .Add("GuildBase/Guilds/", {"*.txt", "*.ini"})
        .Add("无限仓库/", {"*.DB"})
        .Add("文本文件/", {"*"});
    // A plan's step results, left behind by a plan run that was killed.
    const FolderLayout step = l;
    // The copy is taken before any Include, so each plan scratch folder holds the plain layout,
    // never nested scratch folders.
    for (const char* scratch : kPlanScratchFolders) l.Include(scratch, step);
    return l;
  }();
  return layout;
}

bool IsMergeOutput(std::string_view relative_path) {
  if (relative_path == kMergeLockFile || relative_path == kRunRecordName ||
      relative_path == kMergeRunRecordTemp || relative_path == kMergeRunIncomplete) {
    // These files are in the layout but are not part of the result.
    return false;
  }
  return SaveFolderLayout().HoldsFile(relative_path);
}

bool IsSaveFolderOnlyName(std::string_view name) {
  for (std::string_view only : {"重名ID.txt", "重名人物.txt", "重名行会.txt", "UserSellOff.sell",
                                "UserSellOff.gold", "无限仓库", "文本文件", kMergeLockFile,
                                kRunRecordName, kMergeRunRecordTemp, kMergeRunIncomplete}) {
    if (name == only) return true;
  }
  return false;
}

}  // namespace zun
