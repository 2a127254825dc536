// The bytes of a record or file that differ from the bytes it was made from: runs stored one
// after the other as offset, length (each kWidth bytes, little-endian) and the run's bytes, in
// order of offset. The held results of a plan keep what they changed this way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zun {

template <size_t kWidth>
class ByteRuns {
 public:
  // Runs closer than this many equal bytes are stored as one: the gap costs no more than the
  // next run's head would.
  static constexpr size_t kHead = 2 * kWidth;

  // Appends the runs where `bytes` differs from `base` (n bytes each) to `out`; n must fit in
  // kWidth bytes.
  static void AppendDiff(const uint8_t* base, const uint8_t* bytes, size_t n,
                         std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < n) {
      while (i + 8 <= n && SameWord(base + i, bytes + i)) i += 8;
      while (i < n && base[i] == bytes[i]) ++i;
      if (i >= n) break;
      const size_t start = i;
      size_t end = i + 1;
      for (size_t j = end; j < n && j - end < kHead; ++j) {
        if (base[j] != bytes[j]) end = j + 1;
      }
      Put(out, start);
      Put(out, end - start);
      out.insert(out.end(), bytes + start, bytes + end);
      i = end;
    }
  }

  // Applies the runs (`size` bytes of them) that fall into [from, from + n) to `out`, which holds
  // those n bytes.
  static void Apply(const uint8_t* runs, size_t size, size_t from, size_t n, uint8_t* out) {
    const uint8_t* p = runs;
    const uint8_t* end = runs + size;
    const size_t to = from + n;
    while (p < end) {
      const size_t at = Get(p);
      const size_t len = Get(p + kWidth);
      const uint8_t* bytes = p + kHead;
      p = bytes + len;
      if (at >= to) break;
      const size_t lo = std::max(at, from);
      const size_t hi = std::min(at + len, to);
      if (lo < hi) std::memcpy(out + (lo - from), bytes + (lo - at), hi - lo);
    }
  }

 private:
  static bool SameWord(const uint8_t* a, const uint8_t* b) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return x == y;
  }
  static void Put(std::vector<uint8_t>& out, size_t v) {
    for (size_t k = 0; k < kWidth; ++k) out.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xff));
  }
  static size_t Get(const uint8_t* p) {
    size_t v = 0;
    for (size_t k = 0; k < kWidth; ++k) v |= static_cast<size_t>(p[k]) << (8 * k);
    return v;
  }
};

}  // namespace zun
