// The market sell-off collections of one merge run: the records of both sets' sell files
// ("UserSellOff.sell") and gold files ("UserSellOff.gold"), their fresh item serials, the merged
// names of renamed secondary sellers, and the merged files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "sidedata/seller_records.h"

namespace zun {

class Env;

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
  enum File { kSell = 0, kGold = 1 };

  // How the records of one set's file come in.
  struct Intake {
    // Whether a record of this seller comes in at all; empty: every record does.
    std::function<bool(std::string_view seller)> keep;
    // Hands the item of a record that comes in its fresh serial, in reading order; empty: the
    // serials stay.
    std::function<int32_t(int32_t old_serial)> draw;
  };

  // Empties every collection; called at the start of every run.
  void Clear();

  // Reads folder + "UserSellOff.sell" (kSell) or "UserSellOff.gold" (kGold) into the collection
  // of one set. A missing or unreadable file, or one shorter than its count, adds nothing; a
  // record cut short at the end or with ItemKind 0 is dropped. Answers how many whole records
  // with an item `intake.keep` kept out.
  int64_t Load(Env& env, File file, const std::string& folder, bool from_secondary,
               const Intake& intake);

  // Takes every secondary record of seller `old_name` (byte-exact) not taken in this run, gives
  // it `new_name` (cut to 14 bytes) and answers their positions. Primary records are never
  // touched.
  std::vector<size_t> RenameSeller(File file, std::string_view old_name,
                                   std::string_view new_name) {
    return records_[file][1].Rename(old_name, new_name);
  }
  // The same without a new name, for a character whose records keep the name they have.
  std::vector<size_t> TakeSeller(File file, std::string_view seller) {
    return records_[file][1].Take(seller);
  }

  // The record at `i` of a set belongs to a character that reached the merged databases.
  void MarkCarried(File file, bool from_secondary, size_t i) {
    records_[file][from_secondary].MarkCarried(i);
  }
  void MarkAllCarried(File file, bool from_secondary) {
    records_[file][from_secondary].MarkAllCarried();
  }
  // Removes the records of a set not carried in this run; answers how many went.
  int64_t DropUncarried(File file, bool from_secondary) {
    return records_[file][from_secondary].DropUncarried();
  }

  // Writes save_path + "UserSellOff.sell" and save_path + "UserSellOff.gold" anew, each with the
  // primary set's records first. Throws zun::Error naming the file that cannot be written.
  void SaveSellOffFiles(Env& env, const std::string& save_path);

  const std::vector<TSellOffRecord>& records(File file, bool from_secondary) const {
    return records_[file][from_secondary].records();
  }
  const std::vector<TSellOffRecord>& sell_records(bool from_secondary) const {
    return records(kSell, from_secondary);
  }
  const std::vector<TSellOffRecord>& gold_records(bool from_secondary) const {
    return records(kGold, from_secondary);
  }

 private:
  SellerRecords<TSellOffRecord> records_[2][2];  // [file][from_secondary]
};

}  // namespace zun
