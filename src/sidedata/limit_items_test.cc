#include "sidedata/limit_items.h"

#include <gtest/gtest.h>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

struct RemapCase {
  const char* line;
  int32_t old_serial;
  int32_t new_serial;
  const char* expected;
};

class LimitRemapTest : public ::testing::TestWithParam<RemapCase> {};

TEST_P(LimitRemapTest, RewritesFirstFieldOnly) {
  const RemapCase& c = GetParam();
  LimitItemList list;
  list.AppendLines({c.line});
  list.RemapLimitItemSerial(c.old_serial, c.new_serial);
  EXPECT_EQ(list.lines(), Lines{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LimitRemapTest,
    ::testing::Values(RemapCase{"77\t2010-09-01", 77, 500, "500 2010-09-01"},  // tab to blank
                      RemapCase{"1001 x y", 1001, 7, "7 x y"},
                      RemapCase{"077 x", 77, 500, "077 x"},  // leading zero: no match
                      RemapCase{"77", 77, 500, "500 "},      // no rest: one blank remains
                      RemapCase{" \t77  x", 77, 5, "5  x"},  // leading dividers skipped
                      RemapCase{"-3 x", -3, 9, "9 x"}, RemapCase{"3 x", -3, 9, "3 x"},
                      RemapCase{"770 x", 77, 5, "770 x"}, RemapCase{"", 0, 5, ""},
                      // Only the exact decimal text of the serial matches.
                      RemapCase{"0 x", 0, 5, "5 x"}, RemapCase{"-0 x", 0, 5, "-0 x"},
                      RemapCase{"+77 x", 77, 5, "+77 x"}, RemapCase{"77x y", 77, 5, "77x y"},
                      RemapCase{"2147483647 x", 2147483647, 1, "1 x"},
                      RemapCase{"-2147483648 x", -2147483647 - 1, 1, "1 x"},
                      RemapCase{"4294967373 x", 77, 5, "4294967373 x"},  // 77 + 2^32
                      RemapCase{"-", 0, 5, "-"}));

TEST(LimitItemListTest, RewritesOnlyTheFirstMatchingLine) {
  LimitItemList list;
  list.AppendLines({"8 a", "77 b", "77 c"});
  list.RemapLimitItemSerial(77, 1);
  EXPECT_EQ(list.lines(), (Lines{"8 a", "1 b", "77 c"}));
  list.RemapLimitItemSerial(77, 2);
  EXPECT_EQ(list.lines(), (Lines{"8 a", "1 b", "2 c"}));
  list.RemapLimitItemSerial(77, 3);
  EXPECT_EQ(list.lines(), (Lines{"8 a", "1 b", "2 c"}));
}

TEST(LimitItemListTest, RewrittenLinesTakeNoPartInLaterSearchesOfTheRun) {
  LimitItemList list;
  list.AppendLines({"5 first", "7 second"});
  list.BeginRun();
  list.RemapLimitItemSerial(5, 7);  // "5 first" now reads "7 first"
  list.RemapLimitItemSerial(7, 9);  // must find the item 7's own line, not the rewritten one
  EXPECT_EQ(list.lines(), (Lines{"7 first", "9 second"}));

  // A new run searches every line again.
  list.BeginRun();
  list.RemapLimitItemSerial(7, 1);
  EXPECT_EQ(list.lines(), (Lines{"1 first", "9 second"}));
}

TEST(LimitItemListTest, AppendedLinesTakePartInSearches) {
  LimitItemList list;
  list.AppendLines({"1 a"});
  list.RemapLimitItemSerial(1, 2);
  list.AppendLines({"1 b", "3 c"});
  list.RemapLimitItemSerial(1, 4);
  list.RemapLimitItemSerial(3, 5);
  EXPECT_EQ(list.lines(), (Lines{"2 a", "4 b", "5 c"}));
}

TEST(LimitItemListTest, LoadReplaceTakesTheFileAndKeepsTheListWhenUnreadable) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "LimitItem.txt", "10 a\r\n11\tb\n12 c");
  LimitItemList list;
  list.AppendLines({"old"});
  list.LoadReplace(dir / "LimitItem.txt");
  EXPECT_EQ(list.lines(), (Lines{"10 a", "11\tb", "12 c"}));

  EXPECT_THROW(list.LoadReplace(dir / "missing.txt"), Error);
  EXPECT_EQ(list.lines(), (Lines{"10 a", "11\tb", "12 c"}));

  list.RemapLimitItemSerial(11, 4);
  EXPECT_EQ(list.lines()[1], "4 b");
}

TEST(LimitItemListTest, LoadReplaceForgetsRewritesOfTheOldContent) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "LimitItem.txt", "1 a\r\n");
  LimitItemList list;
  list.AppendLines({"1 x"});
  list.BeginRun();
  list.RemapLimitItemSerial(1, 2);
  list.LoadReplace(dir / "LimitItem.txt");
  list.RemapLimitItemSerial(1, 3);
  EXPECT_EQ(list.lines(), Lines{"3 a"});
}

}  // namespace
}  // namespace zun
