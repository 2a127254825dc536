// The program's one pseudo-random generator: a 32-bit state that starts at 0 and is never
// seeded from the clock, so the draws repeat from one program start to the next.
#pragma once

#include <cstdint>

namespace zun {

class Random {
 public:
  // A draw below n: the state becomes state * 134775813 + 1 (mod 2^32) and the result is the
  // high 32 bits of the 64-bit product state * n.
  uint32_t Below(uint32_t n) {
    state_ = state_ * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(state_) * n) >> 32);
  }
  uint32_t state() const { return state_; }

 private:
  uint32_t state_ = 0;
};

}  // namespace zun
