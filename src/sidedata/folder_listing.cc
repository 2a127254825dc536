#include "sidedata/folder_listing.h"

#include "util/env.h"
#include "util/os.h"
#include "util/plain_name.h"

namespace zun {

FolderListing::FolderListing(Env& env, std::string prefix) : env_(env), prefix_(std::move(prefix)) {
  folder_ = os::DirName(prefix_);
  stem_ = prefix_.substr(folder_.size());
  const std::string stem_key = os::FileNameKey(stem_);

  const auto entries = env_.ListDir(folder_);
  // A listing cut short by an error cannot tell that a name is absent.
  if (!entries) return;
  for (const os::DirEntry& entry : *entries) {
    std::string key = os::FileNameKey(entry.name);
    if (!key.starts_with(stem_key)) continue;
    // The kind the listing reports: a symbolic link (or an unknown kind) is judged by the
    // system at question time, as a path lookup would follow it. A device name, or a name that
    // is not one plain name ("..\x.DB" through wine), is never opened.
    if (entry.kind == os::DirEntry::Kind::kLink) {
      links_.emplace(std::move(key), entry.name);
    } else if (entry.kind != os::DirEntry::Kind::kDir && os::IsPlainName(entry.name)) {
      file_keys_.push_back(std::move(key));
    }
  }
  file_slots_.Reserve(file_keys_.size());
  for (size_t k = 0; k < file_keys_.size(); ++k) {
    const uint32_t hash = ByteHash(file_keys_[k]);
    if (FindFileKey(file_keys_[k], hash) < 0) file_slots_.Insert(hash, static_cast<int>(k));
  }
  listed_ = true;
}

int FolderListing::FindFileKey(std::string_view key, uint32_t hash) const {
  return file_slots_.Find(hash, [&](int k) { return file_keys_[static_cast<size_t>(k)] == key; });
}

bool FolderListing::FileExists(std::string_view name) const {
  const std::string path = prefix_ + std::string(name);
  if (os::NamesDevice(path)) return false;
  if (!listed_) return env_.FileExists(path);
  const std::string key = os::FileNameKey(stem_ + std::string(name));
  if (FindFileKey(key, ByteHash(key)) >= 0) return true;
  if (links_.empty()) return false;
  const auto link = links_.find(key);
  return link != links_.end() && env_.FileExists(folder_ + link->second);
}

}  // namespace zun
