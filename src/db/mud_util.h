// MudUtil: the sorted in-memory name indexes of the database stores.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/name_arena.h"

namespace zun {

// The name comparison of the database name indexes: unsigned byte order after mapping every
// byte 'a'..'z' (0x61..0x7A) 0x20 lower, the second byte of a GBK character included; a prefix
// sorts first. Answers <0, 0, >0.
int CompareName(std::string_view a, std::string_view b);
// The key comparison of the account index: plain unsigned byte order, a prefix first.
int CompareKey(std::string_view a, std::string_view b);
// The text with the bytes 'A'..'Z' lowered, byte by byte (the second byte of a GBK character
// too); servers file characters under their account name so lowered.
std::string AsciiLower(std::string_view text);

struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareName(a, b) < 0; }
};

// A 32-bit hash of keys that are equal byte for byte, for HashSlots.
inline uint32_t ByteHash(std::string_view key) {
  const uint64_t h = std::hash<std::string_view>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Open addressing over numbers below 2^31, keyed by a 32-bit hash. A slot is
// (hash << 32) | (number + 1); 0 is free. What makes a stored number the one sought is the
// owner's: the name indexes compare names blind to letter case, the account index byte for byte.
class HashSlots {
 public:
  // Empties the table and gives back its memory.
  void Clear() {
    std::vector<uint64_t>().swap(slots_);
    used_ = 0;
  }
  // The number stored under `hash` for which `matches(number)` holds, or -1.
  template <typename Matches>
  int Find(uint32_t hash, Matches&& matches) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return -1;
      if (static_cast<uint32_t>(slot >> 32) != hash) continue;
      const int number = static_cast<int>(static_cast<uint32_t>(slot) - 1);
      if (matches(number)) return number;
    }
  }
  // Stores `number` under `hash` (the caller knows that no matching number is stored); answers
  // the slot, for Replace.
  size_t Insert(uint32_t hash, int number);
  void Replace(size_t slot, int number);
  // Room for `n` numbers, so that a table filled to a known size is allocated once and no larger
  // than it needs.
  void Reserve(size_t n);

 private:
  // `size`: a power of two.
  void Grow(size_t size);
  // A power of two in size, at most three quarters in use: a slot holds its number's hash, so a
  // probe that meets another name's slot costs no name comparison.
  std::vector<uint64_t> slots_;
  size_t used_ = 0;
};

// TQuickList: an array of (name, record number), kept in ascending name order by SortNameList
// or by AddSorted alone. It may hold equal names when filled by appends; which of them a search
// meets is fixed by the exact binary search below, so the stores that read a file keep this
// array as it is.
class TQuickList {
 public:
  // Binary search: the position of an entry equal to name, or -1.
  int FindIndex(std::string_view name) const;
  // Inserts at the sorted position; false (and no change) when an equal name is present.
  bool AddSorted(std::string_view name, int32_t record);

  void Append(std::string_view name, int32_t record) {
    entries_.push_back({names_.Add(name), record});
  }
  void Insert(int position, std::string_view name, int32_t record);
  void Exchange(int i, int j) { std::swap(entries_[i], entries_[j]); }
  // Valid until the next Append, Insert or AddSorted.
  std::string_view Name(int position) const { return names_.Get(entries_[position].name); }
  int32_t Record(int position) const { return entries_[position].record; }
  int Count() const { return static_cast<int>(entries_.size()); }
  void Clear() {
    entries_.clear();
    names_.Clear();
  }
  void Reserve(size_t n) { entries_.reserve(n); }

  // Part of the name list's published shape (the account index of the character index database
  // is the case-sensitive one); no comparison consults it, and it is kept as the format has it.
  bool boCaseSensitive = false;

 private:
  // The names' bytes live in names_: a dozen bytes per entry besides them.
  struct Entry {
    NameArena::Ref name;
    int32_t record;
  };
  std::vector<Entry> entries_;
  NameArena names_;
};

// The quicksort that orders a TQuickList filled by appends (not stable: which of two equal
// names comes first is fixed by this exact procedure).
void SortNameList(TQuickList& list, int first, int last);

// The name index of a store. A list loaded from a file (by scan or from an index file) keeps the
// exact TQuickList behaviour. A list that only AddSorted fills can never hold two equal names,
// so it uses a hash table instead: constant-time inserts and searches, the same answers.
// Positions are stable handles for RecordAt; in hash mode they are insertion numbers, not array
// places. A loaded list that is in order and not changed since answers searches through a hash
// table too, which gives the binary search's answer wherever that answer does not depend on the
// path of the search (a name held once, or not at all).
class NameIndex {
 public:
  void Clear();
  // Loading: plain appends, then Sort (or not, for an index file taken in file order).
  void Append(std::string_view name, int32_t record);
  void Sort();
  void Reserve(size_t n) { list_.Reserve(n); }

  int FindIndex(std::string_view name) const;
  bool AddSorted(std::string_view name, int32_t record);
  int32_t RecordAt(int position) const;
  int Count() const;

 private:
  bool hash_mode() const { return list_.Count() == 0 && !array_mode_; }
  // Builds the search table of a loaded list, when the list is in order.
  void BuildListTable() const;

  bool array_mode_ = false;  // set once anything was loaded into the array
  TQuickList list_;

  // Hash mode: the names in order of addition, found through table_ by their number here.
  TQuickList added_;
  HashSlots table_;

  // Array mode: per distinct name, the position of its first entry, with kHeldTwice added when
  // the list holds the name more than once. Built at the first search after loading (when the
  // list is in order); unusable after an insert until the next load.
  static constexpr int kHeldTwice = 1 << 30;
  enum class ListTable { kStale, kBuilt, kUnusable };
  mutable ListTable list_table_state_ = ListTable::kStale;
  mutable HashSlots list_table_;
};

// TQuickIDEntry: one character of an account in the account index.
struct TQuickIDEntry {
  std::string account;    // cut to its first 16 bytes
  std::string char_name;  // cut to its first 20 bytes
  int32_t record;         // record number in the character index file
};

// TQuickIDList: account name (compared exactly, byte for byte) -> the account's characters in
// the order they were added. A server holds a few characters per account and hundreds of
// thousands of accounts, so keys and names live in one shared text and the groups are chains
// through one array: a few dozen bytes per character, no allocation of its own.
class TQuickIDList {
 public:
  using Group = std::vector<TQuickIDEntry>;
  void AddEntry(std::string_view account, std::string_view char_name, int32_t record);
  // The account's characters in order of addition; empty when the account has none.
  Group FindGroup(std::string_view account) const;
  int Count() const { return static_cast<int>(accounts_.size()); }
  void Clear();

 private:
  struct Character {
    NameArena::Ref name;
    int32_t record;
    int32_t next;  // the account's next character, or -1
  };
  struct Account {
    NameArena::Ref key;
    int32_t first;
    int32_t last;
  };

  std::string_view Key(const Account& a) const { return text_.Get(a.key); }
  // The number of the account with this key, or -1.
  int FindAccount(std::string_view key, uint32_t hash) const;

  NameArena text_;
  std::vector<Character> characters_;
  std::vector<Account> accounts_;
  HashSlots slots_;  // account numbers by their key's hash
};

}  // namespace zun
