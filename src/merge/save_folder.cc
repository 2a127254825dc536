#include "merge/save_folder.h"

#include <algorithm>
#include <set>

#include "merge/output_names.h"
#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

// What in the save folder is left out of the listing: the counter file when it lies there.
std::set<std::string> KeptInSaveFolder(const TMergeSettings& s) {
  std::set<std::string> keep;
  const std::string name = os::BaseName(s.SetupPath);
  if (!name.empty() && os::SamePath(os::DirName(s.SetupPath), s.SavePath)) keep.insert(name);
  return keep;
}

// Whether the listing holds a run's mark at the folder's top: a completion record, the mark of
// a run under way or a lock file.
bool HoldsRunMark(const LayoutListing& listing) {
  for (const std::string& file : listing.files) {
    if (file == kRunRecordName || file == kMergeRunIncomplete || file == kMergeLockFile) {
      return true;
    }
  }
  return false;
}

// `lock_file_before`: the folder held a lock file before this run took the lock (a lock left by
// a run that is gone, which the listing no longer shows).
std::optional<std::string> ForeignMessage(const std::string& save, const LayoutListing& listing,
                                          bool lock_file_before = false) {
  if (!listing.foreign.empty()) {
    if (listing.foreign.front().empty()) return "保存目录不是文件夹: " + save;
    return "保存目录中有不是合并写入的文件, 合并不会删除它们: " + save + ": " +
           FirstFewPaths(listing.foreign) + " (请换一个空的保存目录, 或先移走这些文件)";
  }
  // Names a merge writes prove nothing by themselves: a backup of a server's databases holds the
  // same ones. An earlier result is only what a run marked as its own.
  if (listing.files.empty() && listing.folders.empty()) return std::nullopt;
  if (lock_file_before || HoldsRunMark(listing)) return std::nullopt;
  std::vector<std::string> found = listing.files;
  found.insert(found.end(), listing.folders.begin(), listing.folders.end());
  return "保存目录不是空的, 也不是合并的结果 (没有 " + std::string(kRunRecordName) + ", " +
         kMergeRunIncomplete + " 或 " + kMergeLockFile + "), 合并不会删除其中的文件: " + save +
         ": " + FirstFewPaths(found) + " (请换一个空的保存目录, 或先移走这些文件)";
}

}  // namespace

std::optional<std::string> CheckSaveFolder(const TMergeSettings& s,
                                           const std::function<void()>& each_entry) {
  const std::string& save = s.SavePath;
  if (os::IsFileSystemRoot(save)) return "保存目录不能是文件系统的根目录: " + save;
  if (const auto home = os::HomeDir(); home && os::SamePath(save, *home)) {
    return "保存目录不能是用户的主目录: " + save;
  }
  return ForeignMessage(
      save, ListAgainstLayout(save, SaveFolderLayout(), KeptInSaveFolder(s), each_entry));
}

std::optional<std::string> RemoveEarlierResult(Env& env, const TMergeSettings& s, bool durable,
                                               bool lock_file_before) {
  const std::string& save = s.SavePath;
  std::set<std::string> keep = KeptInSaveFolder(s);
  keep.insert(kMergeLockFile);  // this run's own
  LayoutListing earlier = ListAgainstLayout(save, SaveFolderLayout(), keep);
  if (auto message = ForeignMessage(save, earlier, lock_file_before)) return message;
  // From here until the new record is written the folder holds no proof of a completed run.
  auto record = std::find(earlier.files.begin(), earlier.files.end(), kRunRecordName);
  if (record != earlier.files.end()) {
    const std::string path = save + kRunRecordName;
    if (!env.DeleteFile(path)) {
      throw Error("无法删除旧的运行记录: " + path + " (" + os::LastErrorText() + ")");
    }
    earlier.files.erase(record);
    if (durable) env.SyncFolder(save);
  }
  RemoveListed(env, save, earlier);
  return std::nullopt;
}

}  // namespace zun
