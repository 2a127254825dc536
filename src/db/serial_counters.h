// The two run-wide item serial counters. ItemNumber serves serials below the boundary
// 1073741823, ItemNumberEx those from it up. They start at 0 and 1073741823 once per program
// start and are never reset by a run.
#pragma once

#include <cstdint>

namespace zun {

class SerialCounters {
 public:
  static constexpr int32_t kBoundary = 1073741823;  // 0x3FFFFFFF

  int32_t ItemNumber = 0;
  int32_t ItemNumberEx = kBoundary;

  // The rule for character items, stall goods and storage items: an old serial at or above the
  // boundary draws from ItemNumberEx, any other (negative ones included) from ItemNumber.
  int32_t DrawForItem(int32_t old_serial);
  // The rule for market sell-off records: only a serial above the boundary draws from
  // ItemNumberEx; the boundary value itself draws from ItemNumber.
  int32_t DrawForMarket(int32_t old_serial);

 private:
  // Hands out the counter's value and advances it; throws zun::Error when it would pass
  // 2147483647.
  static int32_t Draw(int32_t& counter, const char* name);
};

}  // namespace zun
