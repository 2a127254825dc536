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
#include <utility>
#include <vector>

#include "db/mud_util.h"
#include "util/name_arena.h"

namespace zun {

template <typename Pos>
class KeyedPositions {
 public:
  void Clear() {
    text_.Clear();
    keys_.clear();
    entries_.clear();
    slots_.Clear();
  }
  // Positions of one key must be added in the order in which searches are to find them.
  void Add(std::string_view key, Pos pos) {
    const uint32_t hash = ByteHash(key);
    int number = FindKey(key, hash);
    if (number < 0) {
      number = static_cast<int>(keys_.size());
      keys_.push_back({text_.Add(key), 0, 0});
      slots_.Insert(hash, number);
    }
    Key& k = keys_[static_cast<size_t>(number)];
    const uint32_t entry = static_cast<uint32_t>(entries_.size()) + 1;
    entries_.push_back({pos, 0});
    if (k.first == 0) {
      k.first = entry;  // the key is new, or every earlier position was handed out
    } else {
      entries_[k.last - 1].next = entry;
    }
    k.last = entry;
  }
  // The first position of `key` not handed out yet, or nullptr; valid until the next Add.
  const Pos* Peek(std::string_view key) const {
    const uint32_t first = First(key);
    return first == 0 ? nullptr : &entries_[first - 1].pos;
  }
  // Hands out the position Peek() answers; false when there is none.
  bool Take(std::string_view key, Pos& pos) {
    const int number = FindKey(key, ByteHash(key));
    if (number < 0 || keys_[static_cast<size_t>(number)].first == 0) return false;
    Key& k = keys_[static_cast<size_t>(number)];
    const Entry& entry = entries_[k.first - 1];
    pos = entry.pos;
    k.first = entry.next;
    return true;
  }
  // Hands out every remaining position of `key`, in order.
  std::vector<Pos> TakeAll(std::string_view key) {
    std::vector<Pos> out;
    const int number = FindKey(key, ByteHash(key));
    if (number < 0) return out;
    Key& k = keys_[static_cast<size_t>(number)];
    for (uint32_t e = k.first; e != 0; e = entries_[e - 1].next) out.push_back(entries_[e - 1].pos);
    k.first = 0;
    return out;
  }
  // Calls fn(pos) for every remaining position of `key`, in order, without handing them out.
  template <typename Fn>
  void ForEach(std::string_view key, Fn&& fn) const {
    for (uint32_t e = First(key); e != 0; e = entries_[e - 1].next) fn(entries_[e - 1].pos);
  }

 private:
  // A list holds a key per seller, account or guild member, most with one or two positions: the
  // keys' bytes live in one block and their positions in chains through one array, some twenty
  // bytes per key and per position besides the key's bytes.
  struct Key {
    NameArena::Ref text;
    uint32_t first;  // the first entry not handed out, or 0
    uint32_t last;   // the last entry added
  };
  // Entry numbers count from 1; 0 is "none".
  struct Entry {
    Pos pos;
    uint32_t next;  // the key's next entry
  };

  int FindKey(std::string_view key, uint32_t hash) const {
    return slots_.Find(hash, [&](int number) {
      return text_.Get(keys_[static_cast<size_t>(number)].text) == key;
    });
  }
  uint32_t First(std::string_view key) const {
    const int number = FindKey(key, ByteHash(key));
    return number < 0 ? 0 : keys_[static_cast<size_t>(number)].first;
  }

  NameArena text_;
  std::vector<Key> keys_;
  std::vector<Entry> entries_;
  HashSlots slots_;  // key numbers by their hash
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
  // Room for `n` positions under as many keys, so that a table filled to a known size is allocated
  // once and no larger than it needs.
  void Reserve(size_t n) {
    size_t size = 16;
    while (n * 4 > size * 3) size *= 2;
    if (size > slots_.size()) Grow(size);
    entries_.reserve(n);
  }

  // Positions of one key must be added in the order in which searches are to find them.
  void Add(int32_t key, Pos pos) {
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow(slots_.empty() ? 16 : slots_.size() * 2);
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

  // `size`: a power of two, 16 or more.
  void Grow(size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    shift_ = 64 - std::countr_zero(slots_.size());
    present_.assign(slots_.size() * 4 / 64, 0);
    for (const Slot& slot : old) {
      if (slot.last == 0) continue;
      MarkPresent(slot.key);
      Find(slot.key) = slot;
    }
  }

  // A power of two in size (16 or more), at most three quarters in use: most searches end at the
  // bit map, and the rest find their key in a probe or two.
  std::vector<Slot> slots_;
  std::vector<uint64_t> present_;  // the bit map, slots_.size() * 4 bits
  int shift_ = 64;                 // 64 - log2(slots_.size())
  std::vector<Entry> entries_;
  size_t used_ = 0;
};

}  // namespace zun
