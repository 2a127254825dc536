#include "db/serial_counters.h"

#include <limits>
#include <string>

#include "util/error.h"

namespace zun {

int32_t SerialCounters::Draw(int32_t& counter, const char* name) {
  if (counter == std::numeric_limits<int32_t>::max()) {
    throw Error(std::string("物品ID计数器 ") + name +
                " 已达到上限 2147483647, 无法继续分配新的物品ID");
  }
  return counter++;
}

int32_t SerialCounters::DrawForItem(int32_t old_serial) {
  return old_serial >= kBoundary ? Draw(ItemNumberEx, "ItemNumberEx")
                                 : Draw(ItemNumber, "ItemNumber");
}

int32_t SerialCounters::DrawForMarket(int32_t old_serial) {
  return old_serial > kBoundary ? Draw(ItemNumberEx, "ItemNumberEx")
                                : Draw(ItemNumber, "ItemNumber");
}

}  // namespace zun
