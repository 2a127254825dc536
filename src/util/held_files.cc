#include "util/held_files.h"

#include <cerrno>

#include "util/os.h"

namespace zun::os {

namespace {

thread_local HeldFiles* t_held = nullptr;

}  // namespace

void HeldFiles::Hold(const std::string& folder) {
  Release(folder);
  Folder& held = folders_.emplace_back();
  held.path = folder;
  held.dirs.insert("");
}

void HeldFiles::Release(const std::string& folder) {
  for (size_t i = 0; i < folders_.size(); ++i) {
    if (folders_[i].path == folder) {
      folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

HeldFiles::Lend::Lend(HeldFiles* held) : outer_(t_held) { t_held = held; }
HeldFiles::Lend::~Lend() { t_held = outer_; }

HeldFiles::Folder* HeldFiles::Find(std::string_view path, std::string& key) {
  if (!t_held) return nullptr;
  for (Folder& folder : t_held->folders_) {
    const std::string_view root = folder.path;
    // The folder itself, with or without its last separator.
    const std::string_view bare = root.substr(0, root.size() - 1);
    if (path == root || path == bare) {
      key.clear();
      return &folder;
    }
    if (!path.starts_with(root)) continue;
    std::string_view rest = path.substr(root.size());
    while (!rest.empty() && IsSeparator(rest.back())) rest.remove_suffix(1);
    key = FileNameKey(rest);
    return &folder;
  }
  return nullptr;
}

std::optional<std::string> HeldFiles::Read(const Folder& folder, const std::string& key) {
  auto it = folder.files.find(key);
  if (it == folder.files.end()) {
    errno = ENOENT;
    return std::nullopt;
  }
  return it->second;
}

void HeldFiles::Write(Folder& folder, const std::string& key, std::string_view content) {
  folder.files[key] = std::string(content);
}

bool HeldFiles::IsFile(const Folder& folder, const std::string& key) {
  return folder.files.contains(key);
}

bool HeldFiles::IsDir(const Folder& folder, const std::string& key) {
  return folder.dirs.contains(key);
}

void HeldFiles::MakeDirs(Folder& folder, const std::string& key) {
  for (size_t i = 0; i <= key.size(); ++i) {
    if (i == key.size() || IsSeparator(key[i])) folder.dirs.insert(key.substr(0, i));
  }
}

bool HeldFiles::Delete(Folder& folder, const std::string& key) {
  if (folder.files.erase(key) > 0) return true;
  errno = ENOENT;
  return false;
}

}  // namespace zun::os
