// An ordered list of fixed-size records that each name a seller character (stall goods, market
// sell and gold records), with the renames of one run. A record renamed in this run (also to
// the name it had) takes no part in later renames or seller lookups of the run, so a later
// character whose old name equals an earlier one's new name never captures its records.
//
// Record must offer: std::string Seller() const; void SetSeller(std::string_view).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sidedata/keyed_positions.h"

namespace zun {

template <typename Record>
class SellerRecords {
 public:
  void Clear() {
    records_.clear();
    renamed_.clear();
    indexed_ = false;
  }

  void Append(const Record& record) {
    records_.push_back(record);
    renamed_.push_back(false);
    indexed_ = false;
  }

  // Starts a run: every record takes part in renames and lookups again.
  void BeginRun() {
    renamed_.assign(records_.size(), false);
    indexed_ = false;
  }

  // Every record of `old_name` (byte-exact) not renamed in this run gets `new_name`, cut to the
  // field's capacity; the field's bytes after the new name keep what they held.
  void Rename(std::string_view old_name, std::string_view new_name) {
    EnsureIndex();
    for (size_t i : by_seller_.TakeAll(old_name)) {
      records_[i].SetSeller(new_name);
      renamed_[i] = true;
    }
  }

  // Calls fn(Record&) for every record of `seller` (byte-exact) not renamed in this run, in
  // list order. fn must not change the seller.
  template <typename Fn>
  void ForEachOfSeller(std::string_view seller, Fn&& fn) {
    EnsureIndex();
    by_seller_.ForEach(seller, [&](size_t i) { fn(records_[i]); });
  }

  const std::vector<Record>& records() const { return records_; }
  size_t size() const { return records_.size(); }

 private:
  void EnsureIndex() {
    if (indexed_) return;
    by_seller_.Clear();
    for (size_t i = 0; i < records_.size(); ++i) {
      if (!renamed_[i]) by_seller_.Add(records_[i].Seller(), i);
    }
    indexed_ = true;
  }

  std::vector<Record> records_;
  std::vector<bool> renamed_;  // parallel to records_
  KeyedPositions<size_t> by_seller_;
  bool indexed_ = false;
};

}  // namespace zun
