#include "db/serial_counters.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "util/error.h"

namespace zun {
namespace {

constexpr int32_t kBoundary = SerialCounters::kBoundary;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct DrawCase {
  const char* title;
  int32_t item_number, item_number_ex;
  bool market;                    // DrawForMarket, else DrawForItem
  int32_t old_serial;             // picks the counter
  int32_t drawn;                  // the serial handed out, or
  const char* refused = nullptr;  // the counter named by the refusal
};

// Each counter hands out values of its own range only: a draw that would reach the other range
// (or wrap around) ends the run naming the counter, and leaves the counter where it stood.
TEST(SerialCountersTest, EachCounterHandsOutOnlyItsOwnRange) {
  const DrawCase cases[] = {
      {"first draws", 0, kBoundary, false, 5, 0},
      {"Ex first draw", 0, kBoundary, false, kBoundary, kBoundary},
      {"ItemNumber's last value", kBoundary - 1, kBoundary, false, 5, kBoundary - 1},
      {"ItemNumber at the boundary", kBoundary, kBoundary + 9, false, 5, 0, "ItemNumber"},
      {"ItemNumber past the boundary", 2000000000, kBoundary, false, -3, 0, "ItemNumber"},
      {"market boundary value draws ItemNumber", kBoundary, kBoundary + 9, true, kBoundary, 0,
       "ItemNumber"},
      {"ItemNumberEx's last value", 0, kMax - 1, false, kBoundary + 1, kMax - 1},
      {"ItemNumberEx spent", 0, kMax, false, kBoundary + 1, 0, "ItemNumberEx"},
      {"ItemNumberEx below the boundary", 0, 7, false, kMax, 0, "ItemNumberEx"},
      {"market Ex below the boundary", 0, kBoundary - 1, true, kBoundary + 1, 0, "ItemNumberEx"},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.title);
    SerialCounters counters;
    counters.ItemNumber = c.item_number;
    counters.ItemNumberEx = c.item_number_ex;
    auto draw = [&] {
      return c.market ? counters.DrawForMarket(c.old_serial) : counters.DrawForItem(c.old_serial);
    };
    if (c.refused == nullptr) {
      EXPECT_EQ(draw(), c.drawn);
      continue;
    }
    try {
      draw();
      ADD_FAILURE() << "the draw was not refused";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(c.refused) + " "), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(counters.ItemNumber, c.item_number);
    EXPECT_EQ(counters.ItemNumberEx, c.item_number_ex);
  }
}

}  // namespace
}  // namespace zun
