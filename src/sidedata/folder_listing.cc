#include "sidedata/folder_listing.h"

#include "util/os.h"

namespace zun {

FolderListing::FolderListing(std::string prefix) : prefix_(std::move(prefix)) {
  folder_ = os::DirName(prefix_);
  stem_ = prefix_.substr(folder_.size());

  const auto entries = os::ListDir(folder_);
  // A listing cut short by an error cannot tell that a name is absent.
  if (!entries) return;
  for (const os::DirEntry& entry : *entries) {
    if (entry.name.compare(0, stem_.size(), stem_) != 0) continue;
    // The kind the listing reports: a symbolic link (or an unknown kind) is judged by the
    // system at question time, as a path lookup would follow it.
    if (entry.kind == os::DirEntry::Kind::kLink) {
      links_.insert(entry.name);
    } else if (entry.kind != os::DirEntry::Kind::kDir) {
      files_.insert(entry.name);
    }
  }
  listed_ = true;
}

bool FolderListing::FileExists(std::string_view name) const {
  if (!listed_) return os::FileExists(prefix_ + std::string(name));
  if (stem_.empty()) {
    if (files_.contains(name)) return true;
    return links_.contains(name) && os::FileExists(folder_ + std::string(name));
  }
  const std::string entry = stem_ + std::string(name);
  if (files_.contains(entry)) return true;
  return links_.contains(entry) && os::FileExists(folder_ + entry);
}

}  // namespace zun
