// Positions of list entries grouped by a text key (a seller, an account, a guild member), in the
// order they were added. Each position is handed out at most once: the side lists use this to
// find the first entry of a name that was not yet rewritten in this run, and a rewritten entry
// never comes back under its old or its new name.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zun {

template <typename Pos>
class KeyedPositions {
 public:
  void Clear() { map_.clear(); }

  // Positions of one key must be added in the order in which searches are to find them.
  void Add(std::string_view key, Pos pos) {
    auto it = map_.find(key);
    if (it == map_.end()) it = map_.emplace(std::string(key), Queue{}).first;
    it->second.positions.push_back(pos);
  }

  // The first position of `key` not handed out yet, or nullptr.
  const Pos* Peek(std::string_view key) const {
    auto it = map_.find(key);
    if (it == map_.end() || it->second.next == it->second.positions.size()) return nullptr;
    return &it->second.positions[it->second.next];
  }

  // Hands out the position Peek() answers; false when there is none.
  bool Take(std::string_view key, Pos& pos) {
    auto it = map_.find(key);
    if (it == map_.end() || it->second.next == it->second.positions.size()) return false;
    pos = it->second.positions[it->second.next++];
    return true;
  }

  // Hands out every remaining position of `key`, in order.
  std::vector<Pos> TakeAll(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return {};
    std::vector<Pos> out(
        it->second.positions.begin() + static_cast<std::ptrdiff_t>(it->second.next),
        it->second.positions.end());
    map_.erase(it);
    return out;
  }

  // Calls fn(pos) for every remaining position of `key`, in order, without handing them out.
  template <typename Fn>
  void ForEach(std::string_view key, Fn&& fn) const {
    auto it = map_.find(key);
    if (it == map_.end()) return;
    for (size_t i = it->second.next; i < it->second.positions.size(); ++i) {
      fn(it->second.positions[i]);
    }
  }

 private:
  struct Queue {
    std::vector<Pos> positions;
    size_t next = 0;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Queue, Hash, std::equal_to<>> map_;
};

// The same for 32-bit integer keys (item serials), where most searches find nothing: a search
// is one probe in a flat table instead of a text hash and a string comparison, and most searches
// for an absent key end at a bit map of the keys, small enough to stay in the processor's cache.
template <typename Pos>
class IntKeyedPositions {
 public:
  void Clear() {
    slots_.clear();
    present_.clear();
    entries_.clear();
    used_ = 0;
    shift_ = 64;
  }

  // Positions of one key must be added in the order in which searches are to find them.
  void Add(int32_t key, Pos pos) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    MarkPresent(key);
    Slot& slot = Find(key);
    const uint32_t entry = static_cast<uint32_t>(entries_.size()) + 1;
    entries_.push_back({pos, 0});
    if (slot.last == 0) {
      ++used_;
      slot.key = key;
      slot.first = entry;
    } else if (slot.first == 0) {
      slot.first = entry;  // every earlier position was handed out
    } else {
      entries_[slot.last - 1].next = entry;
    }
    slot.last = entry;
  }

  // Hands out the first position of `key` not handed out yet; false when there is none.
  bool Take(int32_t key, Pos& pos) {
    if (slots_.empty() || !MaybePresent(key)) return false;
    Slot& slot = Find(key);
    if (slot.first == 0) return false;
    const Entry& entry = entries_[slot.first - 1];
    pos = entry.pos;
    slot.first = entry.next;
    return true;
  }

  // Starts fetching into the processor's cache what a later Take(key) reads first. It changes
  // nothing: a caller that knows a batch of keys before it takes them lets their memory waits
  // overlap instead of paying one after another, which matters once the tables outgrow the caches.
  void Prefetch(int32_t key) const {
    if (slots_.empty()) return;
    const uint64_t spread = Spread(key);
    const uint64_t bit = spread >> (shift_ - 2);
    __builtin_prefetch(&present_[bit >> 6]);
    __builtin_prefetch(&slots_[static_cast<size_t>(spread >> shift_)]);
  }

 private:
  // Entry numbers count from 1; 0 is "none".
  struct Slot {
    int32_t key = 0;
    uint32_t first = 0;  // the first entry not handed out
    uint32_t last = 0;   // the last entry added; 0 marks an unused slot
  };
  struct Entry {
    Pos pos;
    uint32_t next;  // the key's next entry
  };

  // Fibonacci hashing: the top bits of the product spread keys that share their low bits.
  static uint64_t Spread(int32_t key) {
    return static_cast<uint64_t>(static_cast<uint32_t>(key)) * 0x9E3779B97F4A7C15ull;
  }

  // The bit map has four bits per slot: the slot's bits of the hash and two more.
  void MarkPresent(int32_t key) {
    const uint64_t bit = Spread(key) >> (shift_ - 2);
    present_[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  bool MaybePresent(int32_t key) const {
    const uint64_t bit = Spread(key) >> (shift_ - 2);
    return (present_[bit >> 6] >> (bit & 63)) & 1;
  }

  // The slot of `key`, or the unused slot where it belongs. The table is never full.
  Slot& Find(int32_t key) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(Spread(key) >> shift_);
    while (slots_[i].last != 0 && slots_[i].key != key) i = (i + 1) & mask;
    return slots_[i];
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    shift_ = 64 - std::countr_zero(slots_.size());
    present_.assign(slots_.size() * 4 / 64, 0);
    for (const Slot& slot : old) {
      if (slot.last == 0) continue;
      MarkPresent(slot.key);
      Find(slot.key) = slot;
    }
  }

  std::vector<Slot> slots_;        // a power of two in size (16 or more), at most half in use
  std::vector<uint64_t> present_;  // the bit map, slots_.size() * 4 bits
  int shift_ = 64;                 // 64 - log2(slots_.size())
  std::vector<Entry> entries_;
  size_t used_ = 0;
};

}  // namespace zun
