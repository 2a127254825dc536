#include "sidedata/keyed_positions.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace zun {
namespace {

// Adds and takes mixed at random over keys that share their low bits, with the table growing
// many times: every Take answers as a queue per key would.
TEST(IntKeyedPositionsTest, HandsOutEachKeysPositionsInOrderOfAddition) {
  std::mt19937 rng(7);
  IntKeyedPositions<size_t> positions;
  std::map<int32_t, std::deque<size_t>> expected;
  auto random_key = [&] {
    const int32_t keys[] = {0, -1, 2147483647, -2147483647 - 1};
    return rng() % 10 == 0 ? keys[rng() % 4] : static_cast<int32_t>((rng() % 20000) * 1024);
  };
  for (size_t step = 0; step < 200000; ++step) {
    const int32_t key = random_key();
    if (rng() % 3 != 0) {
      positions.Add(key, step);
      expected[key].push_back(step);
      continue;
    }
    size_t got = 0;
    std::deque<size_t>& queue = expected[key];
    ASSERT_EQ(positions.Take(key, got), !queue.empty()) << "key " << key;
    if (!queue.empty()) {
      ASSERT_EQ(got, queue.front()) << "key " << key;
      queue.pop_front();
    }
  }
  positions.Clear();
  size_t got = 0;
  EXPECT_FALSE(positions.Take(0, got));
}

}  // namespace
}  // namespace zun
