#include "db/mud_util.h"

#include <algorithm>
#include <utility>

#include "util/counted_string.h"

namespace zun {

namespace {

// 'a'..'z' become 'A'..'Z'; every other byte, the trail byte of a GBK character included, stays.
inline unsigned char FoldCase(unsigned char c) {
  return (c >= 0x61 && c <= 0x7A) ? static_cast<unsigned char>(c - 0x20) : c;
}

inline int CompareLength(size_t a, size_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

int CompareName(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = FoldCase(static_cast<unsigned char>(a[i]));
    unsigned char cb = FoldCase(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return CompareLength(a.size(), b.size());
}

int CompareKey(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return CompareLength(a.size(), b.size());
}

// ---------------------------------------------------------------------------------------------
// TQuickList

int TQuickList::FindIndex(std::string_view name) const {
  int count = Count();
  if (count == 0) return -1;
  if (count == 1) return CompareName(name, Name(0)) == 0 ? 0 : -1;
  int lo = 0;
  int hi = count - 1;
  int mid = lo + (hi - lo) / 2;
  while (hi - lo != 1) {
    int c = CompareName(name, Name(mid));
    if (c == 0) return mid;
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = lo + (hi - lo) / 2;
  }
  if (CompareName(name, Name(lo)) == 0) return lo;
  if (CompareName(name, Name(hi)) == 0) return hi;
  return -1;
}

bool TQuickList::AddSorted(std::string_view name, int32_t record) {
  int count = Count();
  if (count == 0) {
    Append(name, record);
    return true;
  }
  if (count == 1) {
    int c = CompareName(name, Name(0));
    if (c == 0) return false;
    Insert(c > 0 ? 1 : 0, name, record);
    return true;
  }
  int lo = 0;
  int hi = count - 1;
  int mid = lo + (hi - lo) / 2;
  for (;;) {
    if (hi - lo == 1) {
      int c_hi = CompareName(name, Name(hi));
      if (c_hi > 0) {
        Insert(hi + 1, name, record);
        return true;
      }
      int c_lo = CompareName(name, Name(lo));
      if (c_hi == 0 || c_lo == 0) return false;
      Insert(c_lo > 0 ? lo + 1 : lo, name, record);
      return true;
    }
    int c = CompareName(name, Name(mid));
    if (c == 0) return false;
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = lo + (hi - lo) / 2;
  }
}

void TQuickList::Insert(int position, std::string_view name, int32_t record) {
  entries_.insert(entries_.begin() + position, Entry{names_.Add(name), record});
}

// ---------------------------------------------------------------------------------------------
// SortNameList

namespace {

// One partition pass over first..last; answers the (j, i) the pass ends with: first..j and
// i..last are what is left to sort.
std::pair<int, int> Partition(TQuickList& list, int first, int last) {
  int i = first;
  int j = last;
  const std::string pivot(list.Name((first + last) / 2));
  do {
    while (CompareName(list.Name(i), pivot) < 0) ++i;
    while (CompareName(list.Name(j), pivot) > 0) --j;
    if (i <= j) {
      list.Exchange(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  return {j, i};
}

}  // namespace

// The two ranges a pass leaves are disjoint and each is sorted using only its own entries, so
// the order in which they are sorted does not change the result. Recursing into the smaller one
// and looping on the larger one keeps the stack depth logarithmic whatever the input.
void SortNameList(TQuickList& list, int first, int last) {
  if (list.Count() == 0) return;
  for (;;) {
    auto [j, i] = Partition(list, first, last);
    bool left = first < j;
    bool right = i < last;
    if (left && right) {
      if (j - first < last - i) {
        SortNameList(list, first, j);
        first = i;
      } else {
        SortNameList(list, i, last);
        last = j;
      }
    } else if (left) {
      last = j;
    } else if (right) {
      first = i;
    } else {
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// NameIndex

namespace {

// A hash that names equal under CompareName share: FNV-1a over the case-folded bytes.
uint32_t NameHash(std::string_view name) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (char c : name) {
    h ^= FoldCase(static_cast<unsigned char>(c));
    h *= 0x100000001B3ull;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

size_t HashSlots::Insert(uint32_t hash, int number) {
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow(slots_.empty() ? 64 : slots_.size() * 2);
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (static_cast<uint64_t>(hash) << 32) | (static_cast<uint32_t>(number) + 1u);
  ++used_;
  return i;
}

void HashSlots::Replace(size_t slot, int number) {
  slots_[slot] = (slots_[slot] & 0xFFFFFFFF00000000ull) | (static_cast<uint32_t>(number) + 1u);
}

void HashSlots::Reserve(size_t n) {
  size_t size = 64;
  while (n * 4 > size * 3) size *= 2;
  if (size > slots_.size()) Grow(size);
}

void HashSlots::Grow(size_t size) {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(size, 0);
  const size_t mask = slots_.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    size_t i = static_cast<uint32_t>(slot >> 32) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void NameIndex::Clear() {
  list_.Clear();
  added_.Clear();
  table_.Clear();
  array_mode_ = false;
  list_table_state_ = ListTable::kStale;
  list_table_.Clear();
}

void NameIndex::Append(std::string_view name, int32_t record) {
  if (!array_mode_ && added_.Count() > 0) {
    // Names added one by one before a load: in name order they are exactly the sorted,
    // duplicate-free array the same AddSorted calls would have built.
    std::vector<int> order(static_cast<size_t>(added_.Count()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return CompareName(added_.Name(a), added_.Name(b)) < 0; });
    for (int i : order) list_.Append(added_.Name(i), added_.Record(i));
    added_.Clear();
    table_.Clear();
  }
  array_mode_ = true;
  list_table_state_ = ListTable::kStale;
  list_.Append(name, record);
}

void NameIndex::Sort() {
  if (list_.Count() > 0) SortNameList(list_, 0, list_.Count() - 1);
  list_table_state_ = ListTable::kStale;
}

void NameIndex::BuildListTable() const {
  list_table_.Clear();
  list_table_state_ = ListTable::kUnusable;
  // The search table answers as the binary search only on a list in order (on one out of order
  // the binary search may miss a name it holds), and only when the list fits its numbers.
  if (list_.Count() >= kHeldTwice) return;
  for (int i = 1; i < list_.Count(); ++i) {
    if (CompareName(list_.Name(i - 1), list_.Name(i)) > 0) return;
  }
  list_table_.Reserve(static_cast<size_t>(list_.Count()));
  // In order, equal names stand side by side.
  size_t first_slot = 0;
  int first = 0;
  for (int i = 0; i < list_.Count(); ++i) {
    if (i > 0 && CompareName(list_.Name(first), list_.Name(i)) == 0) {
      list_table_.Replace(first_slot, first + kHeldTwice);
      continue;
    }
    first = i;
    first_slot = list_table_.Insert(NameHash(list_.Name(i)), i);
  }
  list_table_state_ = ListTable::kBuilt;
}

int NameIndex::FindIndex(std::string_view name) const {
  if (hash_mode()) {
    return table_.Find(NameHash(name),
                       [&](int number) { return CompareName(added_.Name(number), name) == 0; });
  }
  if (list_table_state_ == ListTable::kStale) BuildListTable();
  if (list_table_state_ == ListTable::kBuilt) {
    const int number = list_table_.Find(
        NameHash(name), [&](int n) { return CompareName(list_.Name(n % kHeldTwice), name) == 0; });
    // A name the list holds once is found wherever the search goes; one it holds more than once
    // is found where the search path meets it first.
    if (number < kHeldTwice) return number;
  }
  return list_.FindIndex(name);
}

bool NameIndex::AddSorted(std::string_view name, int32_t record) {
  if (!hash_mode()) {
    if (!list_.AddSorted(name, record)) return false;
    // The insert moved the positions after it.
    list_table_state_ = ListTable::kUnusable;
    list_table_.Clear();
    return true;
  }
  const uint32_t hash = NameHash(name);
  auto matches = [&](int number) { return CompareName(added_.Name(number), name) == 0; };
  if (table_.Find(hash, matches) >= 0) return false;
  table_.Insert(hash, added_.Count());
  added_.Append(name, record);
  return true;
}

int32_t NameIndex::RecordAt(int position) const {
  if (position < 0 || position >= Count()) return -1;
  return hash_mode() ? added_.Record(position) : list_.Record(position);
}

int NameIndex::Count() const { return hash_mode() ? added_.Count() : list_.Count(); }

// ---------------------------------------------------------------------------------------------
// TQuickIDList

namespace {
constexpr size_t kEntryAccountCapacity = 16;
constexpr size_t kEntryCharNameCapacity = 20;
}  // namespace

void TQuickIDList::Clear() {
  text_.Clear();
  characters_.clear();
  accounts_.clear();
  slots_.Clear();
}

// Keys are equal exactly when the key comparison calls them equal: byte for byte.
int TQuickIDList::FindAccount(std::string_view key, uint32_t hash) const {
  return slots_.Find(hash, [&](int number) { return Key(accounts_[number]) == key; });
}

void TQuickIDList::AddEntry(std::string_view account, std::string_view char_name, int32_t record) {
  // Equal keys have equal letter-case-blind hashes too.
  const uint32_t hash = NameHash(account);
  int number = FindAccount(account, hash);
  if (number < 0) {
    number = static_cast<int>(accounts_.size());
    accounts_.push_back({text_.Add(account), -1, -1});
    slots_.Insert(hash, number);
  }
  const std::string_view name = CutTo(char_name, kEntryCharNameCapacity);
  const int32_t character = static_cast<int32_t>(characters_.size());
  characters_.push_back({text_.Add(name), record, -1});
  Account& group = accounts_[static_cast<size_t>(number)];
  if (group.last < 0) {
    group.first = character;
  } else {
    characters_[static_cast<size_t>(group.last)].next = character;
  }
  group.last = character;
}

TQuickIDList::Group TQuickIDList::FindGroup(std::string_view account) const {
  Group group;
  const int number = FindAccount(account, NameHash(account));
  if (number < 0) return group;
  const Account& a = accounts_[static_cast<size_t>(number)];
  const std::string_view cut_account = CutTo(Key(a), kEntryAccountCapacity);
  for (int32_t c = a.first; c >= 0; c = characters_[static_cast<size_t>(c)].next) {
    const Character& character = characters_[static_cast<size_t>(c)];
    group.push_back(
        {std::string(cut_account), std::string(text_.Get(character.name)), character.record});
  }
  return group;
}

}  // namespace zun
