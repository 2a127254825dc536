#include "sidedata/keyed_positions.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zun {
namespace {

void CheckQueuesPerKey(IntKeyedPositions<size_t>& positions);

// Adds and takes mixed at random over keys that share their low bits, with the table growing
// many times, from nothing, past a room reserved too small and within one reserved large enough
// (also after a Clear): every Take answers as a queue per key would.
TEST(IntKeyedPositionsTest, HandsOutEachKeysPositionsInOrderOfAddition) {
  IntKeyedPositions<size_t> positions;
  for (size_t reserved : {0, 1000, 140000, 1000}) {
    SCOPED_TRACE(reserved);
    positions.Clear();
    positions.Reserve(reserved);
    CheckQueuesPerKey(positions);
  }
}

void CheckQueuesPerKey(IntKeyedPositions<size_t>& positions) {
  std::mt19937 rng(7);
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
  for (auto& [key, queue] : expected) {
    size_t got = 0;
    for (size_t position : queue) {
      ASSERT_TRUE(positions.Take(key, got)) << "key " << key;
      ASSERT_EQ(got, position) << "key " << key;
    }
    ASSERT_FALSE(positions.Take(key, got)) << "key " << key;
  }
  positions.Clear();
  size_t got = 0;
  EXPECT_FALSE(positions.Take(0, got));
}

// Adds, peeks, takes, takes all and walks mixed at random over keys of which some differ only
// in letter case or are prefixes of others (and the empty key), also after a Clear: every answer
// is the one a queue per key would give, and a key taken empty takes positions again.
TEST(KeyedPositionsTest, HandsOutEachKeysPositionsInOrderOfAddition) {
  std::mt19937 rng(11);
  KeyedPositions<size_t> positions;
  for (int round = 0; round < 2; ++round) {
    positions.Clear();
    std::map<std::string, std::deque<size_t>> expected;
    auto random_key = [&] {
      const char* fixed[] = {"", "a", "A", "ab", "abc", "\xC4\xE3"};
      return rng() % 10 == 0 ? std::string(fixed[rng() % 6]) : "key" + std::to_string(rng() % 5000);
    };
    for (size_t step = 0; step < 60000; ++step) {
      const std::string key = random_key();
      std::deque<size_t>& queue = expected[key];
      const unsigned what = rng() % 12;
      if (what < 7) {
        positions.Add(key, step);
        queue.push_back(step);
      } else if (what < 9) {
        const size_t* peeked = positions.Peek(key);
        ASSERT_EQ(peeked != nullptr, !queue.empty()) << key;
        if (peeked) {
          ASSERT_EQ(*peeked, queue.front()) << key;
        }
        size_t got = 0;
        ASSERT_EQ(positions.Take(key, got), !queue.empty()) << key;
        if (!queue.empty()) {
          ASSERT_EQ(got, queue.front()) << key;
          queue.pop_front();
        }
      } else if (what < 11) {
        std::vector<size_t> walked;
        positions.ForEach(key, [&](size_t p) { walked.push_back(p); });
        ASSERT_EQ(walked, std::vector<size_t>(queue.begin(), queue.end())) << key;
      } else {
        ASSERT_EQ(positions.TakeAll(key), std::vector<size_t>(queue.begin(), queue.end())) << key;
        queue.clear();
        EXPECT_EQ(positions.Peek(key), nullptr) << key;
      }
    }
  }
}

}  // namespace
}  // namespace zun
