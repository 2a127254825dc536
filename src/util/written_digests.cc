/*
 * Keeps a mutex-guarded map from each path's Key to the size and SHA-256 noted for it; every
 * method locks the mutex and looks up by Key.
 */
#include "util/written_digests.h"

#include "util/os.h"

namespace zun {

std::string WrittenDigests::Key(const std::string& path) { return os::Portable(path); }

void WrittenDigests::Note(const std::string& path, int64_t size,
                          const std::array<uint8_t, 32>& sha256) {
  std::lock_guard<std::mutex> lock(mutex_);
  by_path_[Key(path)] = {size, sha256};
}

void WrittenDigests::Forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  by_path_.erase(Key(path));
}

void WrittenDigests::Renamed(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = by_path_.find(Key(from));
  if (at == by_path_.end()) {
    // With nothing noted for `from`, any note for `to` is dropped, since the file now at `to` is
    // not the one that note described.
    by_path_.erase(Key(to));
    return;
  }
  const Entry entry = at->second;
  by_path_.erase(at);
  by_path_[Key(to)] = entry;
}

std::optional<FileDigest> WrittenDigests::Find(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = by_path_.find(Key(path));
  if (at == by_path_.end()) return std::nullopt;
  return FileDigest{at->second.size, DigestHex(at->second.sha256)};
}

}  // namespace zun
