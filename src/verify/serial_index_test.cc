#include "verify/serial_index.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/error.h"

namespace zun {
namespace {

std::string Where(const SerialIndex::Location& l) {
  return fmt::format("{}:{}:{}", l.holder, l.record, l.slot);
}

TEST(SerialIndexTest, DuplicatesNameTheFirstHolderInNumberingOrder) {
  SerialIndex index;
  const size_t characters = index.BeginHolder(3, 107);
  const size_t empty = index.BeginHolder(0, 1);  // a file without records takes no ids
  const size_t market = index.BeginHolder(2, 1);
  EXPECT_EQ(empty, 1u);
  // Added out of order: the report follows the numbering, not the order of adding.
  index.Add(-5, market, 1, 0);
  index.Add(42, market, 0, 0);
  index.Add(42, characters, 2, 106);
  index.Add(-5, characters, 0, 0);
  index.Add(42, characters, 1, 3);
  index.Add(2147483647, characters, 2, 0);
  index.Finish();

  std::vector<std::string> seen;
  index.ForEachDuplicate([&](int32_t serial, const auto& first, const auto& other) {
    seen.push_back(fmt::format("{} {} {}", serial, Where(first), Where(other)));
  });
  // Negative serials sort below positive ones.
  EXPECT_THAT(seen, ::testing::ElementsAre("-5 0:0:0 2:1:0", "42 0:1:3 0:2:106", "42 0:1:3 2:0:0"));
  EXPECT_TRUE(index.Contains(-5));
  EXPECT_TRUE(index.Contains(2147483647));
  EXPECT_FALSE(index.Contains(43));
  EXPECT_FALSE(index.Contains(-2147483647 - 1));
  EXPECT_EQ(index.size(), 6u);
}

TEST(SerialIndexTest, RefusesMoreIdsThanItCanName) {
  SerialIndex index;
  index.BeginHolder(int64_t{1} << 31, 2);  // exactly 2^32 ids: the whole space
  EXPECT_THROW(index.BeginHolder(1, 1), Error);
  EXPECT_NO_THROW(index.BeginHolder(0, 1));
}

}  // namespace
}  // namespace zun
