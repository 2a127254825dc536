// Positions of list entries grouped by a text key (a seller, an account, a serial text), in the
// order they were added. Each position is handed out at most once: the side lists use this to
// find the first entry of a name that was not yet rewritten in this run, and a rewritten entry
// never comes back under its old or its new name.
#pragma once

#include <cstddef>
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

}  // namespace zun
