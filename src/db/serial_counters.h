// The two run-wide item serial counters. ItemNumber serves serials below the boundary
// 1073741823, ItemNumberEx those from it up. Every run starts them afresh at 0 and 1073741823, or
// at the values of the counter file when the primary set keeps its serials.
//
// Each counter hands out only values of its own range: ItemNumber below the boundary, ItemNumberEx
// from it up to 2147483646. A draw outside it would hand out a serial of the other range (one
// the primary set may hold) or wrap around, so it throws zun::Error naming the counter instead,
// which ends the run before the counter file is replaced.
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
  int32_t DrawFromItemNumber();
  int32_t DrawFromItemNumberEx();
  // Hands out the counter's value and advances it; throws zun::Error when the value lies outside
  // [first, last].
  static int32_t Draw(int32_t& counter, const char* name, int32_t first, int32_t last);
};

}  // namespace zun
