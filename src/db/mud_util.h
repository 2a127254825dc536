// MudUtil: the sorted in-memory name indexes of the database stores.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zun {

// The name comparison of the database name indexes: unsigned byte order after mapping every
// byte 'a'..'z' (0x61..0x7A) 0x20 lower, the second byte of a GBK character included; a prefix
// sorts first. Answers <0, 0, >0.
int CompareName(std::string_view a, std::string_view b);
// The key comparison of the account index: plain unsigned byte order, a prefix first.
int CompareKey(std::string_view a, std::string_view b);

struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareName(a, b) < 0; }
};

// TQuickList: an array of (name, record number), kept in ascending name order by SortNameList
// or by AddSorted alone. It may hold equal names when filled by appends; which of them a search
// meets is fixed by the exact binary search below, so the stores that read a file keep this
// array as it is.
class TQuickList {
 public:
  struct Entry {
    std::string name;
    int32_t record;
  };

  // Binary search: the position of an entry equal to name, or -1.
  int FindIndex(std::string_view name) const;
  // Inserts at the sorted position; false (and no change) when an equal name is present.
  bool AddSorted(std::string_view name, int32_t record);

  void Append(std::string name, int32_t record) { entries_.push_back({std::move(name), record}); }
  void Insert(int position, std::string name, int32_t record);
  void Exchange(int i, int j) { std::swap(entries_[i], entries_[j]); }
  const std::string& Name(int position) const { return entries_[position].name; }
  int32_t Record(int position) const { return entries_[position].record; }
  int Count() const { return static_cast<int>(entries_.size()); }
  void Clear() { entries_.clear(); }
  void Reserve(size_t n) { entries_.reserve(n); }

  bool boCaseSensitive = false;  // published, never consulted

 private:
  std::vector<Entry> entries_;
};

// The quicksort that orders a TQuickList filled by appends (not stable: which of two equal
// names comes first is fixed by this exact procedure).
void SortNameList(TQuickList& list, int first, int last);

// The name index of a store. A list loaded from a file (by scan or from an index file) keeps the
// exact TQuickList behaviour. A list that only AddSorted fills can never hold two equal names,
// so it uses a balanced tree instead: logarithmic inserts, the same answers. Positions are
// stable handles for RecordAt; in tree mode they are insertion numbers, not array places.
class NameIndex {
 public:
  void Clear();
  // Loading: plain appends, then Sort (or not, for an index file taken in file order).
  void Append(std::string name, int32_t record);
  void Sort();
  void Reserve(size_t n) { list_.Reserve(n); }

  int FindIndex(std::string_view name) const;
  bool AddSorted(std::string_view name, int32_t record);
  int32_t RecordAt(int position) const;
  int Count() const;

 private:
  bool tree_mode() const { return list_.Count() == 0 && !array_mode_; }
  bool array_mode_ = false;  // set once anything was loaded into the array
  TQuickList list_;
  std::map<std::string, int, NameLess> tree_;
  std::vector<int32_t> tree_records_;
};

// TQuickIDEntry: one character of an account in the account index.
struct TQuickIDEntry {
  std::string account;    // cut to its first 16 bytes
  std::string char_name;  // cut to its first 20 bytes
  int32_t record;         // record number in the character index file
};

// TQuickIDList: account name (compared exactly, byte for byte) -> the account's characters in
// the order they were added.
class TQuickIDList {
 public:
  using Group = std::vector<TQuickIDEntry>;
  void AddEntry(std::string_view account, std::string_view char_name, int32_t record);
  // The account's group, or nullptr.
  const Group* FindGroup(std::string_view account) const;
  int Count() const { return static_cast<int>(groups_.size()); }
  void Clear() { groups_.clear(); }

 private:
  std::map<std::string, Group, std::less<>> groups_;
};

}  // namespace zun
