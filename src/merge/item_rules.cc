// Duplicate item removal and item serial renumbering of one character, with its unlimited
// storage, its stall goods and the time-limited list kept in step.
#include <algorithm>

#include "db/records.h"
#include "merge/merge_engine.h"
#include "merge/run_state.h"
#include "util/error.h"
#include "util/os.h"
#include "util/path_name.h"

namespace zun {
namespace {

// Unlimited-storage files: a signed 32-bit count, then 80-byte records with an item at 24.
constexpr size_t kStorageCountSize = 4;
constexpr size_t kStorageRecordSize = 80;
constexpr size_t kStorageItemOffset = 24;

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

int32_t TMergeEngine::DrawSerial(int32_t old_serial, Set set, SetStats& stats) {
  int32_t new_serial = counters_.DrawForItem(old_serial);
  limit_items_[static_cast<int>(set)].RemapLimitItemSerial(old_serial, new_serial);
  ++stats.serials_drawn;
  return new_serial;
}

void TMergeEngine::RenumberItemSerials(TCharDataRecord& record, const std::string& char_name,
                                       Set set, const std::string& storage_source,
                                       std::string& storage_bytes, SetStats& stats) {
  for (ItemGroup group : kRenumberOrder) {
    for (int slot = 0; slot < GroupLayout(group).slots; ++slot) {
      if (record.ItemKind(group, slot) == 0) continue;
      ItemSlot item = record.Item(group, slot);
      item.SetSerial(DrawSerial(item.Serial(), set, stats));
    }
  }
  // The unlimited storage travels with the character, so its items take fresh serials too,
  // after the four groups and before the stall goods. The source file is only read; the copy
  // in the save directory carries the new serials.
  if (!storage_source.empty()) {
    auto content = os::ReadWholeFile(storage_source);
    if (!content) {
      throw Error("无法读取无限仓库文件: " + storage_source + " (" + os::LastErrorText() + ")");
    }
    storage_bytes = std::move(*content);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(storage_bytes.data());
    const size_t size = storage_bytes.size();
    const int32_t count = size >= kStorageCountSize ? DecodeInt32(bytes) : 0;
    const size_t whole =
        size >= kStorageCountSize ? (size - kStorageCountSize) / kStorageRecordSize : 0;
    const size_t n = count > 0 ? std::min(static_cast<size_t>(count), whole) : 0;
    for (size_t i = 0; i < n; ++i) {
      ItemSlot item(bytes + kStorageCountSize + i * kStorageRecordSize + kStorageItemOffset);
      if (item.ItemKind() == 0) continue;
      item.SetSerial(DrawSerial(item.Serial(), set, stats));
    }
  }
  stalls_[static_cast<int>(set)].ForEachItemOfSeller(
      char_name, [&](ItemSlot item) { item.SetSerial(DrawSerial(item.Serial(), set, stats)); });
}

std::string TMergeEngine::StorageSource(Set set, const std::string& char_name) const {
  const std::string& folder =
      set == Set::kPrimary ? settings_.PrimaryStoraPath : settings_.SecondlyStoraPath;
  if (folder.empty()) return {};
  auto name = FileNameFromGbk(char_name);
  if (!name) return {};
  // The source folder is only read during the run: one listing answers for every character.
  std::optional<FolderListing>& listing = run_->storage_folder[static_cast<int>(set)];
  if (!listing) listing.emplace(folder);
  if (!listing->FileExists(*name + ".DB")) return {};
  return folder + *name + ".DB";
}

void TMergeEngine::CarryStorage(const std::string& source, const std::string& storage_bytes,
                                bool renumbered, const std::string& target_name, SetStats& stats) {
  if (source.empty()) return;
  // Without the storage folder in the save directory the copy fails; that is not an error.
  const std::string folder = settings_.SavePath + "无限仓库/";
  if (!os::DirExists(folder)) return;
  auto name = FileNameFromGbk(target_name);
  if (!name) return;
  const std::string target = folder + *name + ".DB";
  if (renumbered) {
    os::WriteWholeFile(target, storage_bytes);
  } else if (!os::CopyFile(source, target)) {
    throw Error("无法复制无限仓库文件: " + source + " -> " + target + " (" + os::LastErrorText() +
                ")");
  }
  ++stats.storage_files;
}

}  // namespace zun
