#include "merge/checks/save_folder_checks.h"

#include "merge/output_names.h"
#include "util/os.h"

namespace zun {
namespace {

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

}  // namespace

std::set<std::string> KeptInSaveFolder(const TMergeSettings& s) {
  std::set<std::string> keep;
  const std::string name = os::BaseName(s.SetupPath);
  if (!name.empty() && os::SamePath(os::DirName(s.SetupPath), s.SavePath)) keep.insert(name);
  return keep;
}

std::optional<std::string> SaveFolderRefusal(const std::string& save, const LayoutListing& listing,
                                             bool lock_file_before) {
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

std::optional<std::string> CheckSaveFolder(const TMergeSettings& s,
                                           const std::function<void()>& each_entry,
                                           LayoutListing* earlier) {
  const std::string& save = s.SavePath;
  if (os::IsFileSystemRoot(save)) return "保存目录不能是文件系统的根目录: " + save;
  if (const auto home = os::HomeDir(); home && os::SamePath(save, *home)) {
    return "保存目录不能是用户的主目录: " + save;
  }
  LayoutListing listing =
      ListAgainstLayout(save, SaveFolderLayout(), KeptInSaveFolder(s), each_entry);
  if (auto refusal = SaveFolderRefusal(save, listing)) return refusal;
  if (earlier) *earlier = std::move(listing);
  return std::nullopt;
}

}  // namespace zun
