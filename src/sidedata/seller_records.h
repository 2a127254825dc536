// An ordered list of fixed-size records that each name a seller character (stall goods, market
// sell and gold records), with what one run does to them.
//
// A record is taken at most once in a run: by a rename, or by a character that claims its goods
// (Take). A taken record takes no part in later renames or seller lookups of the run, so a later
// character whose old name equals an earlier one's new name never captures its records.
//
// A record is carried when the character it belongs to reached the merged databases. The merged
// files hold carried records only (DropUncarried): goods and gold of a character that the run
// left out never pass to another character that moves in under the same name.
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
    taken_.clear();
    carried_.clear();
    indexed_ = false;
  }

  void Append(const Record& record) {
    records_.push_back(record);
    taken_.push_back(false);
    carried_.push_back(false);
    indexed_ = false;
  }

  // Starts a run: every record takes part in renames and lookups again, and none is carried yet.
  void BeginRun() {
    taken_.assign(records_.size(), false);
    carried_.assign(records_.size(), false);
    indexed_ = false;
  }

  // Takes every record of `seller` (byte-exact) not taken in this run; answers their positions
  // in list order.
  std::vector<size_t> Take(std::string_view seller) {
    EnsureIndex();
    std::vector<size_t> positions = by_seller_.TakeAll(seller);
    for (size_t i : positions) taken_[i] = true;
    return positions;
  }

  // Gives the record at `i` the seller `name`, cut to the field's capacity; the field's bytes
  // after the new name keep what they held.
  void SetSellerAt(size_t i, std::string_view name) { records_[i].SetSeller(name); }

  // Takes every record of `old_name` and gives it `new_name`; answers their positions.
  std::vector<size_t> Rename(std::string_view old_name, std::string_view new_name) {
    std::vector<size_t> positions = Take(old_name);
    for (size_t i : positions) SetSellerAt(i, new_name);
    return positions;
  }

  // Calls fn(Record&) for every record of `seller` (byte-exact) not taken in this run, in list
  // order. fn must not change the seller.
  template <typename Fn>
  void ForEachOfSeller(std::string_view seller, Fn&& fn) {
    EnsureIndex();
    by_seller_.ForEach(seller, [&](size_t i) { fn(records_[i]); });
  }

  void MarkCarried(size_t i) { carried_[i] = true; }
  void MarkAllCarried() { carried_.assign(records_.size(), true); }

  // Removes every record not carried in this run; answers how many went.
  int64_t DropUncarried() {
    size_t kept = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
      if (!carried_[i]) continue;
      records_[kept] = records_[i];
      taken_[kept] = taken_[i];
      ++kept;
    }
    const int64_t dropped = static_cast<int64_t>(records_.size() - kept);
    records_.resize(kept);
    taken_.resize(kept);
    carried_.assign(kept, true);
    indexed_ = false;
    return dropped;
  }

  const std::vector<Record>& records() const { return records_; }
  Record& at(size_t i) { return records_[i]; }
  size_t size() const { return records_.size(); }

 private:
  void EnsureIndex() {
    if (indexed_) return;
    by_seller_.Clear();
    for (size_t i = 0; i < records_.size(); ++i) {
      if (!taken_[i]) by_seller_.Add(records_[i].Seller(), i);
    }
    indexed_ = true;
  }

  std::vector<Record> records_;
  std::vector<bool> taken_;    // parallel to records_
  std::vector<bool> carried_;  // parallel to records_
  KeyedPositions<size_t> by_seller_;
  bool indexed_ = false;
};

}  // namespace zun
