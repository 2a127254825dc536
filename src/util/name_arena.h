// Names, each stored once in one growing block of bytes and handed around as an 8-byte
// reference: millions of characters cost their names' bytes, not a string object each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace zun {

class NameArena {
 public:
  struct Ref {
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  // Throws zun::Error when the names of the data set pass 4 GiB.
  Ref Add(std::string_view name) {
    if (name.size() > UINT32_MAX - bytes_.size()) throw Error("数据过大: 名字总长超过 4 GiB");
    Ref ref{static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(name.size())};
    bytes_.append(name);
    return ref;
  }

  // Valid until the next Add.
  std::string_view Get(Ref ref) const {
    return std::string_view(bytes_).substr(ref.offset, ref.size);
  }

  // Puts `name` in the place of ref's bytes when it is no longer than they are, and makes ref
  // refer to it; false (and no change) when it is longer. For owners whose every Ref has bytes
  // of its own: no other Ref sees the change.
  bool Overwrite(Ref& ref, std::string_view name) {
    if (name.size() > ref.size) return false;
    std::char_traits<char>::move(bytes_.data() + ref.offset, name.data(), name.size());
    ref.size = static_cast<uint32_t>(name.size());
    return true;
  }

  void Clear() { bytes_.clear(); }
  // Room for `n` bytes of names in all, so that a block filled to a known size is allocated once.
  void Reserve(size_t n) { bytes_.reserve(n); }

 private:
  std::string bytes_;
};

}  // namespace zun
