#include "merge/output_names.h"

#include "util/os.h"

namespace zun {

bool IsMergeOutput(std::string_view relative_path) {
  for (std::string_view name : kMergeOutputFiles) {
    if (relative_path == name) return true;
  }
  for (std::string_view folder : kMergeOutputFolders) {
    if (relative_path.starts_with(folder) && relative_path.size() > folder.size()) return true;
  }
  return false;
}

bool IsRunWritten(std::string_view relative_path) {
  return IsMergeOutput(relative_path) || relative_path == kRunRecordName ||
         relative_path == os::FolderLock::kLockFileName;
}

}  // namespace zun
