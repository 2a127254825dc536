// Duplicate item removal and item serial renumbering of one character, with its unlimited
// storage, its stall goods and the time-limited list kept in step.
#include <algorithm>
#include <string>

#include "db/records.h"
#include "db/storage_file.h"
#include "merge/merge_engine.h"
#include "merge/run_state.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/path_name.h"

namespace zun {
namespace {

constexpr ItemGroup kRenumberOrder[] = {ItemGroup::kWornItems, ItemGroup::kExtraWornItems,
                                        ItemGroup::kBagItems, ItemGroup::kStorageItems};

// Empties the first slot of `target` whose serial equals the reference slot's, for every
// occupied reference slot; answers how many occupied slots were emptied.
int64_t ClearCopies(TCharDataRecord& record, ItemGroup reference, ItemGroup target) {
  int64_t cleared = 0;
  for (int r = 0; r < GroupLayout(reference).slots; ++r) {
    if (record.ItemKind(reference, r) == 0) continue;
    int32_t serial = record.ItemSerial(reference, r);
    for (int t = 0; t < GroupLayout(target).slots; ++t) {
      if (record.ItemSerial(target, t) != serial) continue;
      // An empty slot with an equal serial also ends the search.
      if (record.ItemKind(target, t) != 0) ++cleared;
      record.Item(target, t).SetItemKind(0);
      break;
    }
  }
  return cleared;
}

}  // namespace

void TMergeEngine::RemoveDuplicateItems(TCharDataRecord& record, SetStats& stats) {
  stats.duplicate_items += ClearCopies(record, ItemGroup::kWornItems, ItemGroup::kBagItems);
  stats.duplicate_items += ClearCopies(record, ItemGroup::kWornItems, ItemGroup::kStorageItems);
  stats.duplicate_items += ClearCopies(record, ItemGroup::kBagItems, ItemGroup::kStorageItems);
}

int32_t TMergeEngine::DrawSerial(int32_t old_serial, Set set, Claims& claims, SetStats& stats) {
  int32_t new_serial = counters_.DrawForItem(old_serial);
  std::string before;
  if (auto line = limit_items_[static_cast<int>(set)].RemapLimitItemSerial(old_serial, new_serial,
                                                                           &before)) {
    claims.limit_lines.push_back(*line);
    claims.limit_before.push_back(std::move(before));
  }
  ++stats.serials_drawn;
  return new_serial;
}

void TMergeEngine::RenumberItemSerials(TCharDataRecord& record, Set set,
                                       const std::string& storage_source,
                                       std::string& storage_bytes, Claims& claims,
                                       SetStats& stats) {
  LimitItemList& limit = limit_items_[static_cast<int>(set)];
  // The serials of a character are known before its first draw: their searches in a large
  // time-limited list overlap their waits for memory.
  if (!limit.empty()) {
    for (ItemGroup group : kRenumberOrder) {
      for (int slot = 0; slot < GroupLayout(group).slots; ++slot) {
        if (record.ItemKind(group, slot) != 0) limit.PrefetchSerial(record.ItemSerial(group, slot));
      }
    }
  }
  for (ItemGroup group : kRenumberOrder) {
    for (int slot = 0; slot < GroupLayout(group).slots; ++slot) {
      if (record.ItemKind(group, slot) == 0) continue;
      ItemSlot item = record.Item(group, slot);
      item.SetSerial(DrawSerial(item.Serial(), set, claims, stats));
    }
  }
  // The unlimited storage travels with the character, so its items take fresh serials too,
  // after the four groups and before the stall goods. The source file is only read; the copy
  // in the save directory carries the new serials.
  if (!storage_source.empty()) {
    storage_bytes = ReadStorage(storage_source);
    const size_t n = StorageRecordCount(storage_bytes);
    if (!limit.empty()) {
      for (size_t i = 0; i < n; ++i) {
        ItemSlot item = StorageItem(storage_bytes, i);
        if (item.ItemKind() != 0) limit.PrefetchSerial(item.Serial());
      }
    }
    for (size_t i = 0; i < n; ++i) {
      ItemSlot item = StorageItem(storage_bytes, i);
      if (item.ItemKind() == 0) continue;
      item.SetSerial(DrawSerial(item.Serial(), set, claims, stats));
    }
  }
  // Every stall record of the character is renumbered, whatever its ItemKind.
  StallList& stalls = stalls_[static_cast<int>(set)];
  for (size_t i : claims.stall_goods) {
    ItemSlot item = stalls.ItemAt(i);
    item.SetSerial(DrawSerial(item.Serial(), set, claims, stats));
  }
}

void TMergeEngine::CarryClaims(Set set, const Claims& claims, TCharDataRecord& data,
                               const std::string& storage_source, std::string& storage_bytes) {
  const int s = static_cast<int>(set);
  LimitItemList& limit = limit_items_[s];
  for (size_t i : claims.stall_goods) stalls_[s].MarkCarried(i);
  for (size_t line : claims.limit_lines) limit.MarkCarried(line);
  for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
    for (size_t i : claims.market[file]) {
      market_.MarkCarried(file, set == Set::kSecondary, i);
      const size_t line = market_limit_lines_[file][i];
      if (line != kNoLine) limit_items_[1].MarkCarried(line);
    }
  }
  if (Renumbers(set) || limit.empty()) return;
  // Serials stay: the lines of the serials the character's items hold come along.
  for (ItemGroup group : kRenumberOrder) {
    for (int slot = 0; slot < GroupLayout(group).slots; ++slot) {
      if (data.ItemKind(group, slot) != 0) limit.MarkHeld(data.ItemSerial(group, slot));
    }
  }
  if (!storage_source.empty() && storage_bytes.empty()) {
    storage_bytes = ReadStorage(storage_source);
  }
  const size_t n = StorageRecordCount(storage_bytes);
  for (size_t i = 0; i < n; ++i) {
    ItemSlot item = StorageItem(storage_bytes, i);
    if (item.ItemKind() != 0) limit.MarkHeld(item.Serial());
  }
  // A kept stall good holds its serial whatever its ItemKind, as renumbering draws for it
  // whatever its ItemKind.
  for (size_t i : claims.stall_goods) limit.MarkHeld(stalls_[s].ItemAt(i).Serial());
}

void TMergeEngine::ReleaseClaims(Set set, Claims& claims) {
  LimitItemList& limit = limit_items_[static_cast<int>(set)];
  // Newest first: a line rewritten twice gets back the text it had before the first.
  for (size_t k = claims.limit_lines.size(); k-- > 0;) {
    limit.UndoRemap(claims.limit_lines[k], std::move(claims.limit_before[k]));
  }
  claims.limit_lines.clear();
  claims.limit_before.clear();
}

std::string TMergeEngine::ReadStorage(const std::string& source) {
  // The character's unlimited-storage file in the set's folder; the file is only read.
  const std::string& held_folder = settings_.PrimaryStoraPath;
  std::optional<std::string> content;
  FileOrigin* origin = held_result_.storage ? &run_->storage_origin : nullptr;
  if (held_primary_.storage && !held_folder.empty() && source.starts_with(held_folder)) {
    content =
        held_primary_.storage->Read(std::string_view(source).substr(held_folder.size()), origin);
    if (!content) throw Error("无法读取无限仓库文件: " + source + " (文件不存在)");
  } else {
    content = ReadNotingOrigin(*env_, source, origin);
    if (!content) throw Error("无法读取无限仓库文件: " + source + " (" + os::LastErrorText() + ")");
  }
  if (origin) run_->storage_origin_of = source;
  return std::move(*content);
}

std::string TMergeEngine::StorageSource(Set set, const std::string& char_name,
                                        const std::string& target_name) {
  const std::string& folder =
      set == Set::kPrimary ? settings_.PrimaryStoraPath : settings_.SecondlyStoraPath;
  if (folder.empty()) return {};
  auto name = FileNameFromGbk(char_name);
  if (!name) {
    // Never looked up: the name would build no path, or another one than the character's.
    (set == Set::kPrimary ? stats_.primary : stats_.secondary)
        .storage_names_unusable.push_back(char_name);
    return {};
  }
  if (set == Set::kPrimary && held_primary_.storage) {
    if (!held_primary_.storage->Has(*name + ".DB")) return {};
  } else {
    // The source folder is only read during the run: one listing answers for every character.
    std::optional<FolderListing>& listing = run_->storage_folder[static_cast<int>(set)];
    if (!listing) listing.emplace(*env_, folder);
    if (!listing->FileExists(*name + ".DB")) return {};
  }
  if (StorageTarget(target_name).empty()) {
    // A new name that cannot name a file leaves the storage behind.
    if (run_->storage_target_folder.value_or(false) && !FileNameFromGbk(target_name)) {
      (set == Set::kPrimary ? stats_.primary : stats_.secondary)
          .storage_names_unusable.push_back(target_name);
    }
    return {};
  }
  return folder + *name + ".DB";
}

std::string TMergeEngine::StorageTarget(const std::string& target_name) {
  const std::string folder = settings_.SavePath + os::Native("无限仓库/");
  // Without the storage folder in the save directory the copy fails; that is not an error.
  std::optional<bool>& exists = run_->storage_target_folder;
  if (!exists) exists = env_->DirExists(folder);
  if (!*exists) return {};
  auto name = FileNameFromGbk(target_name);
  if (!name) return {};
  return folder + *name + ".DB";
}

void TMergeEngine::CarryStorage(const std::string& source, std::string& storage_bytes,
                                bool renumbered, const std::string& target_name, SetStats& stats) {
  if (source.empty()) return;
  const std::string target = StorageTarget(target_name);
  if (target.empty()) return;
  // Character names that differ only in the case of letters beyond ASCII ("Ｂob", "ｂob") are
  // two characters, but one file where letter case does not count: the second copy would
  // replace the first character's storage.
  auto [owner, added] =
      run_->storage_owner_by_key.try_emplace(FileNameKey(target_name), target_name);
  if (!added && owner->second != target_name) {
    throw Error("人物 " + Printable(owner->second) + " 与 " + Printable(target_name) +
                " 的无限仓库文件在不区分大小写的文件系统上是同一个文件: " + target +
                " (请先在源数据中为其中一个人物改名)");
  }
  // A file whose serials stay is copied from the bytes read here, which also serve the
  // time-limited lines its items hold (CarryClaims): the source is read once.
  if (!renumbered && storage_bytes.empty()) storage_bytes = ReadStorage(source);
  if (HeldFolder* held = held_result_.storage.get()) {
    const std::string folder = settings_.SavePath + os::Native("无限仓库/");
    const bool from_source = run_->storage_origin_of == source;
    held->Put(std::string_view(target).substr(folder.size()), storage_bytes,
              from_source ? &run_->storage_origin : nullptr);
  } else {
    env_->WriteWholeFile(target, storage_bytes);
    run_files_.push_back(target);
  }
  ++stats.storage_files;
}

}  // namespace zun
