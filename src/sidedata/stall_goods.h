// The stall goods list of one set ("BaiTan.Sell"): the goods characters offer at their stalls.
// The list lives as long as the engine; loading appends, so a list whose file is not loaded again
// keeps what it held.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "sidedata/seller_records.h"

namespace zun {

class Env;

// TStallRecord, 76 bytes: the seller (counted string, capacity 14) at 0, bytes 15 to 23 carried
// unchanged, one TItemRecord at 24.
class TStallRecord : public FixedRecord<76> {
 public:
  static constexpr size_t kSeller = 0;
  static constexpr size_t kSellerCapacity = 14;
  static constexpr size_t kItem = 24;

  std::string Seller() const { return Counted(kSeller); }
  void SetSeller(std::string_view gbk) { SetCounted(kSeller, kSellerCapacity, gbk); }
  ItemSlot Item() { return ItemSlot(data() + kItem); }
};

class StallList {
 public:
  // Appends the whole records of a stall goods file. A missing file adds nothing; a file that
  // exists but cannot be opened throws zun::Error naming it. The file is only read.
  void Load(Env& env, const std::string& path);

  // Starts a run: forgets which records this run took or carried.
  void BeginRun() { records_.BeginRun(); }

  // Takes the goods of `seller` (byte-exact) not taken in this run, for the character of that
  // name that the run moves; answers their positions in list order.
  std::vector<size_t> Take(std::string_view seller) { return records_.Take(seller); }
  ItemSlot ItemAt(size_t i) { return records_.at(i).Item(); }
  void SetSellerAt(size_t i, std::string_view name) { records_.SetSellerAt(i, name); }

  // The record at `i` belongs to a character that reached the merged databases.
  void MarkCarried(size_t i) { records_.MarkCarried(i); }
  // Removes the goods not carried in this run; answers how many went.
  int64_t DropUncarried() { return records_.DropUncarried(); }

  // Every record of seller `old_name` (byte-exact) not taken in this run takes `new_name`
  // (cut to 14 bytes). A renamed record takes no part in later renames or seller lookups of the
  // run.
  void RenameStallSeller(std::string_view old_name, std::string_view new_name) {
    records_.Rename(old_name, new_name);
  }

  // Calls fn with the item of every record whose seller equals `seller` byte for byte and that
  // was not taken in this run, in list order. The slot stays valid only during the call.
  void ForEachItemOfSeller(std::string_view seller, const std::function<void(ItemSlot)>& fn);

  size_t size() const { return records_.size(); }
  const std::vector<TStallRecord>& records() const { return records_.records(); }

 private:
  SellerRecords<TStallRecord> records_;
};

// Writes save_path + "BaiTan.Sell" anew: the records of the primary list, then those of the
// secondary list, behind their count. Throws zun::Error naming the file when it cannot be written.
void SaveStallFile(Env& env, const std::string& save_path, const StallList& primary,
                   const StallList& secondary);

}  // namespace zun
