#include "merge/save_folder.h"

#include <algorithm>
#include <set>

#include "merge/checks/save_folder_checks.h"
#include "merge/output_names.h"
#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

std::optional<std::string> RemoveEarlierResult(Env& env, const TMergeSettings& s, bool durable,
                                               bool lock_file_before) {
  const std::string& save = s.SavePath;
  std::set<std::string> keep = KeptInSaveFolder(s);
  keep.insert(kMergeLockFile);  // this run's own
  LayoutListing earlier = ListAgainstLayout(save, SaveFolderLayout(), keep);
  if (auto message = SaveFolderRefusal(save, earlier, lock_file_before)) return message;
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
