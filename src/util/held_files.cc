/*
 * Keeps chosen folders in memory and routes file operations to that memory or to the Env below.
 * Each HeldFilesEnv method first asks HeldFiles::Find whether the path lies under a held folder,
 * and for the path's key there. On a hit it answers from that folder's files map and dirs set; on
 * a miss it passes the call unchanged to below_. Calls that would need a real file on disk go
 * through Refuse and throw instead. The HeldFiles state is shared by every HeldFilesEnv built over
 * it, so what one step writes the next one reads.
 */
#include "util/held_files.h"

#include <cerrno>

#include "util/error.h"
#include "util/os.h"

namespace zun::os {

// Releasing first means holding a folder twice leaves one empty entry, at the end of the list.
// Inserting the key "" makes the folder itself answer DirExists and ListDir at once.
void HeldFiles::Hold(const std::string& folder) {
  Release(folder);
  Folder& held = folders_.emplace_back();
  held.path = folder;
  held.dirs.insert("");
}

// Erasing shifts the later folders, and Hold's emplace_back may reallocate, so a Folder pointer
// from Find must not be kept across Hold or Release.
void HeldFiles::Release(const std::string& folder) {
  for (size_t i = 0; i < folders_.size(); ++i) {
    if (folders_[i].path == folder) {
      folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// The first held folder that matches wins. The root is compared byte for byte; only the rest goes
// through FileNameKey, after trailing separators are dropped (separators shown as /). For root
// "d/held/", the path "d/held/x/y/" gives the key of "x/y", and "d/held" gives the key "".
HeldFiles::Folder* HeldFiles::Find(std::string_view path, std::string& key) {
  for (Folder& folder : folders_) {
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

void HeldFilesEnv::Refuse(const std::string& path, const char* what) {
  std::string key;
  if (Find(path, key)) {
    throw Error(std::string("内存中的文件不能") + what + ": " + PathForMessage(path));
  }
}

std::unique_ptr<File> HeldFilesEnv::Open(const std::string& path, File::Mode mode) {
  Refuse(path, "作为文件打开");
  return below_.Open(path, mode);
}

// A missing held file sets errno to ENOENT, as a failed disk read would. The folder itself (key
// "") is never in files, so reading it fails the same way.
std::optional<std::string> HeldFilesEnv::ReadWholeFile(const std::string& path) {
  std::string key;
  Folder* held = Find(path, key);
  if (!held) return below_.ReadWholeFile(path);
  auto it = held->files.find(key);
  if (it == held->files.end()) {
    errno = ENOENT;
    return std::nullopt;
  }
  return it->second;
}

bool HeldFilesEnv::FileExists(const std::string& path) {
  std::string key;
  Folder* held = Find(path, key);
  return held ? held->files.contains(key) : below_.FileExists(path);
}

bool HeldFilesEnv::DirExists(const std::string& path) {
  std::string key;
  Folder* held = Find(path, key);
  return held ? held->dirs.contains(key) : below_.DirExists(path);
}

EntryType HeldFilesEnv::TypeOf(const std::string& path, Links links) {
  std::string key;
  Folder* held = Find(path, key);
  if (!held) return below_.TypeOf(path, links);
  if (held->files.contains(key)) return EntryType::kFile;
  if (held->dirs.contains(key)) return EntryType::kFolder;
  return EntryType::kMissing;
}

// Only keys are stored, so the names returned are keys rather than names as first written. The
// order follows the unordered containers.
std::optional<std::vector<DirEntry>> HeldFilesEnv::ListDir(const std::string& folder,
                                                           std::string* reason) {
  std::string key;
  Folder* held = Find(folder, key);
  if (!held) return below_.ListDir(folder, reason);
  if (!held->dirs.contains(key)) {
    if (reason) *reason = "No such file or directory";
    return std::nullopt;
  }
  // The entries directly below `key`: the first part of each longer key that starts with it.
  const std::string prefix = key.empty() ? key : key + Separator();
  std::unordered_set<std::string> seen;
  std::vector<DirEntry> entries;
  // Takes the part of a longer key right after the prefix, up to the next separator. A cut there
  // means something lies deeper, so that entry is a folder even when it came from files. With key
  // "", the files "a.txt" and "t/u.txt" and the dirs "x" and "x/y" give a.txt, t and x; the second
  // x is dropped by seen.
  auto add = [&](const std::string& inner, DirEntry::Kind kind) {
    if (inner.size() <= prefix.size() || !inner.starts_with(prefix)) return;
    std::string rest = inner.substr(prefix.size());
    size_t cut = 0;
    while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
    if (cut < rest.size()) kind = DirEntry::Kind::kDir;
    rest.resize(cut);
    if (seen.insert(rest).second) entries.push_back({rest, kind});
  };
  for (const auto& [name, content] : held->files) add(name, DirEntry::Kind::kFile);
  for (const std::string& dir : held->dirs) add(dir, DirEntry::Kind::kDir);
  return entries;
}

void HeldFilesEnv::WriteWholeFile(const std::string& path, std::string_view content) {
  std::string key;
  Folder* held = Find(path, key);
  if (!held) return below_.WriteWholeFile(path, content);
  held->files[key] = std::string(content);
}

bool HeldFilesEnv::CreateDir(const std::string& path) { return CreateDirs(path, nullptr); }

// Adds every prefix of the key that ends before a separator, then the key itself: "x/y" adds "x"
// and "x/y". This always succeeds in memory. CreateDir routes here too, so on disk it also creates
// missing parents.
bool HeldFilesEnv::CreateDirs(const std::string& path, std::string* reason) {
  std::string key;
  Folder* held = Find(path, key);
  if (!held) return below_.CreateDirs(path, reason);
  for (size_t i = 0; i <= key.size(); ++i) {
    if (i == key.size() || IsSeparator(key[i])) held->dirs.insert(key.substr(0, i));
  }
  return true;
}

bool HeldFilesEnv::DeleteFile(const std::string& path) {
  std::string key;
  Folder* held = Find(path, key);
  if (!held) return below_.DeleteFile(path);
  if (held->files.erase(key) > 0) return true;
  errno = ENOENT;
  return false;
}

bool HeldFilesEnv::RemoveEmptyDir(const std::string& path) {
  Refuse(path, "作为文件夹删除");
  return below_.RemoveEmptyDir(path);
}

void HeldFilesEnv::RemoveTree(const std::string& path) {
  Refuse(path, "作为文件夹删除");
  below_.RemoveTree(path);
}

// Both paths are checked before the disk is touched, so nothing is copied when either side is
// held.
bool HeldFilesEnv::CopyFile(const std::string& from, const std::string& to) {
  Refuse(from, "复制");
  Refuse(to, "复制");
  return below_.CopyFile(from, to);
}

bool HeldFilesEnv::ReplaceFile(const std::string& from, const std::string& to) {
  Refuse(from, "改名");
  Refuse(to, "改名");
  return below_.ReplaceFile(from, to);
}

// Held files have no disk copy, so syncing them is skipped.
void HeldFilesEnv::SyncFile(const std::string& path) {
  std::string key;
  if (!Find(path, key)) below_.SyncFile(path);
}

void HeldFilesEnv::SyncFolder(const std::string& path) {
  std::string key;
  if (!Find(path, key)) below_.SyncFolder(path);
}

bool HeldFilesEnv::SyncFileSystem(const std::string& path) { return below_.SyncFileSystem(path); }

}  // namespace zun::os
