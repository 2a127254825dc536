#include "util/large_pages.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

TEST(LargePagesTest, TheTunableIsAddedUnlessAlreadySet) {
  const struct {
    const char* current;
    std::optional<std::string> wanted;
  } cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      // The operator's own value stands, whatever it is; a restarted program finds its own.
      {"glibc.malloc.hugetlb=0", std::nullopt},
      {"glibc.malloc.hugetlb=1", std::nullopt},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
      // Only the whole name counts.
      {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
      {"xglibc.malloc.hugetlb=1", "xglibc.malloc.hugetlb=1:glibc.malloc.hugetlb=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TunablesAskingForLargePages(c.current), c.wanted)
        << (c.current != nullptr ? c.current : "(unset)");
  }
}

}  // namespace
}  // namespace zun
