#include "db/serial_counters.h"

#include <limits>
#include <string>

#include "util/error.h"

namespace zun {

int32_t SerialCounters::Draw(int32_t& counter, const char* name, int32_t first, int32_t last) {
  // A value outside the counter's range belongs to the other counter's items, or to nobody: it
  // may already be held, so the run ends at this draw instead of handing it out twice.
  if (counter < first || counter > last) {
    throw Error(std::string("物品ID计数器 ") + name + " 的值 " + std::to_string(counter) +
                " 超出了它能分配的范围 " + std::to_string(first) + " 到 " + std::to_string(last) +
                ", 无法继续分配新的物品ID (请检查计数器文件中的 " + name + ")");
  }
  return counter++;
}

int32_t SerialCounters::DrawFromItemNumber() {
  return Draw(ItemNumber, "ItemNumber", std::numeric_limits<int32_t>::min(), kBoundary - 1);
}

int32_t SerialCounters::DrawFromItemNumberEx() {
  // The counter itself may stand at 2147483647 after its last draw; it never passes it.
  return Draw(ItemNumberEx, "ItemNumberEx", kBoundary, std::numeric_limits<int32_t>::max() - 1);
}

int32_t SerialCounters::DrawForItem(int32_t old_serial) {
  return old_serial >= kBoundary ? DrawFromItemNumberEx() : DrawFromItemNumber();
}

int32_t SerialCounters::DrawForMarket(int32_t old_serial) {
  return old_serial > kBoundary ? DrawFromItemNumberEx() : DrawFromItemNumber();
}

}  // namespace zun
