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
  if (count == 1) return CompareName(name, entries_[0].name) == 0 ? 0 : -1;
  int lo = 0;
  int hi = count - 1;
  int mid = lo + (hi - lo) / 2;
  while (hi - lo != 1) {
    int c = CompareName(name, entries_[mid].name);
    if (c == 0) return mid;
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = lo + (hi - lo) / 2;
  }
  if (CompareName(name, entries_[lo].name) == 0) return lo;
  if (CompareName(name, entries_[hi].name) == 0) return hi;
  return -1;
}

bool TQuickList::AddSorted(std::string_view name, int32_t record) {
  int count = Count();
  if (count == 0) {
    Append(std::string(name), record);
    return true;
  }
  if (count == 1) {
    int c = CompareName(name, entries_[0].name);
    if (c == 0) return false;
    Insert(c > 0 ? 1 : 0, std::string(name), record);
    return true;
  }
  int lo = 0;
  int hi = count - 1;
  int mid = lo + (hi - lo) / 2;
  for (;;) {
    if (hi - lo == 1) {
      int c_hi = CompareName(name, entries_[hi].name);
      if (c_hi > 0) {
        Insert(hi + 1, std::string(name), record);
        return true;
      }
      int c_lo = CompareName(name, entries_[lo].name);
      if (c_hi == 0 || c_lo == 0) return false;
      Insert(c_lo > 0 ? lo + 1 : lo, std::string(name), record);
      return true;
    }
    int c = CompareName(name, entries_[mid].name);
    if (c == 0) return false;
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = lo + (hi - lo) / 2;
  }
}

void TQuickList::Insert(int position, std::string name, int32_t record) {
  entries_.insert(entries_.begin() + position, Entry{std::move(name), record});
}

// ---------------------------------------------------------------------------------------------
// SortNameList

namespace {

// One partition pass over first..last; answers the (j, i) the pass ends with: first..j and
// i..last are what is left to sort.
std::pair<int, int> Partition(TQuickList& list, int first, int last) {
  int i = first;
  int j = last;
  const std::string pivot = list.Name((first + last) / 2);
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

void NameIndex::Clear() {
  list_.Clear();
  tree_.clear();
  tree_records_.clear();
  array_mode_ = false;
}

void NameIndex::Append(std::string name, int32_t record) {
  if (!array_mode_ && !tree_.empty()) {
    // Names added one by one before a load: the tree holds exactly the sorted, duplicate-free
    // array the same AddSorted calls would have built.
    for (const auto& [tree_name, number] : tree_) list_.Append(tree_name, tree_records_[number]);
    tree_.clear();
    tree_records_.clear();
  }
  array_mode_ = true;
  list_.Append(std::move(name), record);
}

void NameIndex::Sort() {
  if (list_.Count() > 0) SortNameList(list_, 0, list_.Count() - 1);
}

int NameIndex::FindIndex(std::string_view name) const {
  if (!tree_mode()) return list_.FindIndex(name);
  auto it = tree_.find(name);
  return it == tree_.end() ? -1 : it->second;
}

bool NameIndex::AddSorted(std::string_view name, int32_t record) {
  if (!tree_mode()) return list_.AddSorted(name, record);
  auto it = tree_.lower_bound(name);
  if (it != tree_.end() && CompareName(it->first, name) == 0) return false;
  tree_.emplace_hint(it, std::string(name), static_cast<int>(tree_records_.size()));
  tree_records_.push_back(record);
  return true;
}

int32_t NameIndex::RecordAt(int position) const {
  if (position < 0 || position >= Count()) return -1;
  return tree_mode() ? tree_records_[static_cast<size_t>(position)] : list_.Record(position);
}

int NameIndex::Count() const {
  return tree_mode() ? static_cast<int>(tree_records_.size()) : list_.Count();
}

// ---------------------------------------------------------------------------------------------
// TQuickIDList

namespace {
constexpr size_t kEntryAccountCapacity = 16;
constexpr size_t kEntryCharNameCapacity = 20;
}  // namespace

// std::string orders its characters as unsigned char, which is exactly the key comparison.
void TQuickIDList::AddEntry(std::string_view account, std::string_view char_name, int32_t record) {
  TQuickIDEntry entry{std::string(CutTo(account, kEntryAccountCapacity)),
                      std::string(CutTo(char_name, kEntryCharNameCapacity)), record};
  auto it = groups_.find(account);
  if (it == groups_.end()) it = groups_.emplace(std::string(account), Group{}).first;
  it->second.push_back(std::move(entry));
}

const TQuickIDList::Group* TQuickIDList::FindGroup(std::string_view account) const {
  auto it = groups_.find(account);
  return it == groups_.end() ? nullptr : &it->second;
}

}  // namespace zun
