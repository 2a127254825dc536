#include "merge/save_folder.h"

#include <algorithm>
#include <set>

#include "merge/output_names.h"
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

std::optional<std::string> ForeignMessage(const std::string& save, const LayoutListing& listing) {
  if (listing.foreign.empty()) return std::nullopt;
  if (listing.foreign.front().empty()) return "保存目录不是文件夹: " + save;
  return "保存目录中有不是合并写入的文件, 合并不会删除它们: " + save + ": " +
         FirstFewPaths(listing.foreign) + " (请换一个空的保存目录, 或先移走这些文件)";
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

std::optional<std::string> RemoveEarlierResult(const TMergeSettings& s, bool durable) {
  const std::string& save = s.SavePath;
  std::set<std::string> keep = KeptInSaveFolder(s);
  keep.insert(kMergeLockFile);  // this run's own
  LayoutListing earlier = ListAgainstLayout(save, SaveFolderLayout(), keep);
  if (auto message = ForeignMessage(save, earlier)) return message;
  // From here until the new record is written the folder holds no proof of a completed run.
  auto record = std::find(earlier.files.begin(), earlier.files.end(), kRunRecordName);
  if (record != earlier.files.end()) {
    const std::string path = save + kRunRecordName;
    if (!os::DeleteFile(path)) {
      throw Error("无法删除旧的运行记录: " + path + " (" + os::LastErrorText() + ")");
    }
    earlier.files.erase(record);
    if (durable) os::SyncFolder(save);
  }
  RemoveListed(save, earlier);
  return std::nullopt;
}

}  // namespace zun
