#include "sidedata/folder_listing.h"

#include <functional>

#include "util/os.h"

namespace zun {
namespace {

// An open-addressed table of keys: each slot holds the upper half of a key's hash in its upper
// half and the key's number + 1 in `keys` in its lower half, or 0 where empty. The position of the
// slot that holds a key equal to `key`, or of the empty slot where it belongs (the table is never
// full). The stored halves spare most questions for an absent name (most characters have no
// storage file) the read of another key.
size_t KeySlot(const std::vector<uint64_t>& slots, const std::vector<std::string>& keys,
               std::string_view key) {
  const uint64_t hash = std::hash<std::string_view>{}(key);
  const size_t mask = slots.size() - 1;
  size_t i = static_cast<size_t>(hash) & mask;
  for (;; i = (i + 1) & mask) {
    const uint64_t slot = slots[i];
    if (slot == 0) break;
    if ((slot >> 32) == (hash >> 32) && keys[(slot & 0xFFFFFFFFu) - 1] == key) break;
  }
  return i;
}

// What the slot of key number `number` holds.
uint64_t KeySlotValue(std::string_view key, size_t number) {
  return (std::hash<std::string_view>{}(key)&0xFFFFFFFF00000000u) | (number + 1);
}

}  // namespace

FolderListing::FolderListing(std::string prefix) : prefix_(std::move(prefix)) {
  folder_ = os::DirName(prefix_);
  stem_ = prefix_.substr(folder_.size());
  const std::string stem_key = os::FileNameKey(stem_);

  const auto entries = os::ListDir(folder_);
  // A listing cut short by an error cannot tell that a name is absent.
  if (!entries) return;
  for (const os::DirEntry& entry : *entries) {
    std::string key = os::FileNameKey(entry.name);
    if (!key.starts_with(stem_key)) continue;
    // The kind the listing reports: a symbolic link (or an unknown kind) is judged by the
    // system at question time, as a path lookup would follow it. A device name is never opened.
    if (entry.kind == os::DirEntry::Kind::kLink) {
      links_.emplace(std::move(key), entry.name);
    } else if (entry.kind != os::DirEntry::Kind::kDir && !os::IsDeviceName(entry.name)) {
      file_keys_.push_back(std::move(key));
    }
  }
  size_t slots = 16;
  while (slots < file_keys_.size() * 2) slots *= 2;
  file_slots_.assign(slots, 0);
  for (size_t k = 0; k < file_keys_.size(); ++k) {
    uint64_t& slot = file_slots_[KeySlot(file_slots_, file_keys_, file_keys_[k])];
    if (slot == 0) slot = KeySlotValue(file_keys_[k], k);
  }
  listed_ = true;
}

bool FolderListing::HasFileKey(std::string_view key) const {
  return file_slots_[KeySlot(file_slots_, file_keys_, key)] != 0;
}

bool FolderListing::FileExists(std::string_view name) const {
  const std::string path = prefix_ + std::string(name);
  if (os::NamesDevice(path)) return false;
  if (!listed_) return os::FileExists(path);
  const std::string key = os::FileNameKey(stem_ + std::string(name));
  if (HasFileKey(key)) return true;
  if (links_.empty()) return false;
  const auto link = links_.find(key);
  return link != links_.end() && os::FileExists(folder_ + link->second);
}

}  // namespace zun
