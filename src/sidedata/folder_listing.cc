#include "sidedata/folder_listing.h"

#include <filesystem>
#include <system_error>

#include "util/os.h"

namespace zun {

FolderListing::FolderListing(std::string prefix) : prefix_(std::move(prefix)) {
  const size_t slash = prefix_.rfind('/');
  folder_ = slash == std::string::npos ? std::string() : prefix_.substr(0, slash + 1);
  stem_ = slash == std::string::npos ? prefix_ : prefix_.substr(slash + 1);

  std::error_code ec;
  std::filesystem::directory_iterator it(folder_.empty() ? "." : folder_, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::filesystem::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    if (name.compare(0, stem_.size(), stem_) != 0) continue;
    // The kind the listing reports: a symbolic link (or an unknown kind) is judged by the
    // system at question time, as a path lookup would follow it.
    std::error_code kind_ec;
    const bool link_or_unknown = entry.is_symlink(kind_ec) || kind_ec;
    if (link_or_unknown) {
      links_.insert(std::move(name));
    } else if (!entry.is_directory(kind_ec)) {
      files_.insert(std::move(name));
    }
  }
  // A listing cut short by an error cannot tell that a name is absent.
  listed_ = !ec;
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
