#include "util/near_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NearNameTest, CountsEditsSwapsAndIgnoresLetterCase) {
  const struct {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"PrimaryGuidPath", "PrimaryGuildPath", 1},   // a letter left out
      {"PrimaryGiuldPath", "PrimaryGuildPath", 1},  // two neighbours swapped
      {"primaryguildpath", "PrimaryGuildPath", 0},  // letter case
      {"StoragePath", "StoraPath", 2},
      {"SavPth", "SavePath", 2},
      {"", "Name", 4},
      {"IdPath", "HumPath", 3},
      {"\xE8\xB7\xAF", "\xE8\xB7\xAF", 0},  // other bytes compare exactly
      {"\xE8\xB7\xAF", "\xE8\xB7\xA0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(NameEditDistance(c.a, c.b), c.distance);
    EXPECT_EQ(NameEditDistance(c.b, c.a), c.distance);
  }
}

TEST(NearNameTest, SuggestsOnlyNamesThatAreNear) {
  const std::vector<std::string_view> keys = {
      "PrimaryStoraPath", "PrimarySellPath", "SecondlyStoraPath", "Name", "IdPath", "ZunPath"};
  EXPECT_THAT(NearestNames("PrimaryStoraPth", keys), ElementsAre("PrimaryStoraPath"));
  EXPECT_THAT(NearestNames("PrimarySelPath", keys), ElementsAre("PrimarySellPath"));
  // Short names take one edit only.
  EXPECT_THAT(NearestNames("Nme", keys), ElementsAre("Name"));
  EXPECT_THAT(NearestNames("Nm", keys), IsEmpty());
  EXPECT_THAT(NearestNames("HumPath", keys), IsEmpty());
  EXPECT_THAT(NearestNames("Something", keys), IsEmpty());
  // A name that is known but for its letter case is no mistake to suggest for.
  EXPECT_THAT(NearestNames("name", keys), IsEmpty());
  // Names equally near are all offered.
  EXPECT_THAT(NearestNames("xdPath", {"IdPath", "ZdPath"}), ElementsAre("IdPath", "ZdPath"));
}

}  // namespace
}  // namespace zun
