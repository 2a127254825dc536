#include "sidedata/market.h"

#include <cstring>
#include <optional>

#include "sidedata/record_file.h"
#include "util/os.h"

namespace zun {

void SellOffMarket::Clear() {
  for (int set = 0; set < 2; ++set) {
    sell_[set].Clear();
    sell_group_sizes_[set].clear();
    gold_[set].Clear();
  }
}

template <typename Add>
void SellOffMarket::LoadRecords(const std::string& path, bool renumber, SerialCounters& counters,
                                Add&& add) {
  if (!os::FileExists(path)) return;
  std::optional<std::string> content = os::ReadWholeFile(path);
  if (!content) return;
  size_t count = WholeRecordCount(*content, TSellOffRecord::kSize);
  for (size_t i = 0; i < count; ++i) {
    TSellOffRecord record;
    std::memcpy(record.data(), RecordAt(*content, TSellOffRecord::kSize, i), TSellOffRecord::kSize);
    if (record.ItemKind() == 0) continue;
    if (renumber) record.Item().SetSerial(counters.DrawForMarket(record.Serial()));
    add(record);
  }
}

void SellOffMarket::LoadSellFile(const std::string& folder, bool from_secondary,
                                 bool renumber_primary, SerialCounters& counters) {
  SellerRecords<TSellOffRecord>& records = sell_[from_secondary];
  std::vector<size_t>& groups = sell_group_sizes_[from_secondary];
  // A group never spans two files: the first record of this file always opens one.
  bool group_open = false;
  uint16_t group_kind = 0;
  LoadRecords(folder + "UserSellOff.sell", from_secondary || renumber_primary, counters,
              [&](const TSellOffRecord& record) {
                if (!group_open || record.ItemKind() != group_kind) {
                  groups.push_back(0);
                  group_open = true;
                  group_kind = record.ItemKind();
                }
                ++groups.back();
                records.Append(record);
              });
}

void SellOffMarket::LoadGoldFile(const std::string& folder, bool from_secondary,
                                 bool renumber_primary, SerialCounters& counters) {
  SellerRecords<TSellOffRecord>& records = gold_[from_secondary];
  LoadRecords(folder + "UserSellOff.gold", from_secondary || renumber_primary, counters,
              [&](const TSellOffRecord& record) { records.Append(record); });
}

void SellOffMarket::RenameSellSeller(std::string_view old_name, std::string_view new_name) {
  sell_[1].Rename(old_name, new_name);
}

void SellOffMarket::RenameGoldSeller(std::string_view old_name, std::string_view new_name) {
  gold_[1].Rename(old_name, new_name);
}

namespace {

void SaveRecords(const std::string& path, const std::vector<TSellOffRecord>& primary,
                 const std::vector<TSellOffRecord>& secondary) {
  std::string bytes;
  bytes.reserve((primary.size() + secondary.size()) * TSellOffRecord::kSize);
  for (const auto* list : {&primary, &secondary}) {
    for (const TSellOffRecord& record : *list) {
      bytes.append(reinterpret_cast<const char*>(record.data()), TSellOffRecord::kSize);
    }
  }
  SaveCountedRecords(path, primary.size() + secondary.size(), bytes);
}

}  // namespace

void SellOffMarket::SaveSellOffFiles(const std::string& save_path) {
  // Both old files go before either new one is written.
  for (const char* name : {"UserSellOff.sell", "UserSellOff.gold"}) {
    if (os::FileExists(save_path + name)) os::DeleteFile(save_path + name);
  }
  SaveRecords(save_path + "UserSellOff.sell", sell_[0].records(), sell_[1].records());
  SaveRecords(save_path + "UserSellOff.gold", gold_[0].records(), gold_[1].records());
}

}  // namespace zun
