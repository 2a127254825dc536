// The market sell-off collections of one merge run: the records of both sets' sell files
// ("UserSellOff.sell", held as sell groups) and gold files ("UserSellOff.gold"), their fresh
// item serials, the merged names of renamed secondary sellers, and the merged files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "merge/serial_counters.h"
#include "sidedata/seller_records.h"

namespace zun {

// TSellOffRecord, 87 bytes: the seller (counted string, capacity 14) at 0, bytes 15 to 30
// carried unchanged, one TItemRecord at 31, bytes 83 to 86 carried unchanged.
class TSellOffRecord : public FixedRecord<87> {
 public:
  static constexpr size_t kSeller = 0;
  static constexpr size_t kSellerCapacity = 14;
  static constexpr size_t kItem = 31;

  std::string Seller() const { return Counted(kSeller); }
  void SetSeller(std::string_view gbk) { SetCounted(kSeller, kSellerCapacity, gbk); }
  ItemSlot Item() { return ItemSlot(data() + kItem); }
  int32_t Serial() const { return I32(kItem + ItemLayout::kSerial); }
  uint16_t ItemKind() const { return DecodeFixed16(data() + kItem + ItemLayout::kItemKind); }
};

class SellOffMarket {
 public:
  // Empties every collection; called at the start of every run.
  void Clear();

  // Reads folder + "UserSellOff.sell" (resp. ".gold") into the collections of one set. A missing
  // or unreadable file, or one shorter than its count, adds nothing; a record cut short at the
  // end or with ItemKind 0 is dropped. A record of the secondary set, or of the primary set when
  // `renumber_primary`, gets a fresh serial from `counters` in reading order (the boundary
  // 1073741823 itself draws from ItemNumber). Sell records form groups: runs of consecutive
  // records of one file with the same ItemKind.
  void LoadSellFile(const std::string& folder, bool from_secondary, bool renumber_primary,
                    SerialCounters& counters);
  void LoadGoldFile(const std::string& folder, bool from_secondary, bool renumber_primary,
                    SerialCounters& counters);

  // Every secondary sell (resp. gold) record of seller `old_name` (byte-exact) not renamed in this
  // run takes `new_name`, cut to 14 bytes. A renamed record takes no part in later renames.
  // Primary records are never touched.
  void RenameSellSeller(std::string_view old_name, std::string_view new_name);
  void RenameGoldSeller(std::string_view old_name, std::string_view new_name);

  // Writes save_path + "UserSellOff.sell" and save_path + "UserSellOff.gold" anew, each with the
  // primary set's records first. Throws zun::Error naming the file that cannot be written.
  void SaveSellOffFiles(const std::string& save_path);

  // The collections as loaded and changed, for inspection. Sell groups are given by their sizes,
  // in order; the sell records of a set are the groups' records back to back.
  const std::vector<TSellOffRecord>& sell_records(bool from_secondary) const {
    return sell_[from_secondary].records();
  }
  const std::vector<size_t>& sell_group_sizes(bool from_secondary) const {
    return sell_group_sizes_[from_secondary];
  }
  const std::vector<TSellOffRecord>& gold_records(bool from_secondary) const {
    return gold_[from_secondary].records();
  }

 private:
  // Calls add(record) for every record the file yields, renumbered as the set requires.
  template <typename Add>
  static void LoadRecords(const std::string& path, bool renumber, SerialCounters& counters,
                          Add&& add);

  SellerRecords<TSellOffRecord> sell_[2];
  std::vector<size_t> sell_group_sizes_[2];
  SellerRecords<TSellOffRecord> gold_[2];
};

}  // namespace zun
