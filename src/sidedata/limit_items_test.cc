#include "sidedata/limit_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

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

// A rewrite taken back leaves the line as it was, divider included, and the line is found again
// in its place among the lines of its serial.
TEST(LimitItemListTest, AnUndoneRewriteIsFoundAgainInListOrder) {
  LimitItemList list;
  list.AppendLines({"77\ta", "77 b", "77 c"});
  list.BeginRun();
  std::string before_a, before_b;
  ASSERT_EQ(list.RemapLimitItemSerial(77, 1, &before_a), 0u);
  ASSERT_EQ(list.RemapLimitItemSerial(77, 2, &before_b), 1u);
  EXPECT_EQ(before_a, "77\ta");
  EXPECT_EQ(before_b, "77 b");
  list.UndoRemap(1, before_b);
  list.UndoRemap(0, before_a);
  EXPECT_EQ(list.lines(), (Lines{"77\ta", "77 b", "77 c"}));
  EXPECT_EQ(list.RemapLimitItemSerial(77, 3), 0u);
  EXPECT_EQ(list.RemapLimitItemSerial(77, 4), 1u);
  EXPECT_EQ(list.lines(), (Lines{"3 a", "4 b", "77 c"}));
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
  list.LoadReplace(testing::Files(), dir / "LimitItem.txt");
  EXPECT_EQ(list.lines(), (Lines{"10 a", "11\tb", "12 c"}));

  EXPECT_THROW(list.LoadReplace(testing::Files(), dir / "missing.txt"), Error);
  EXPECT_EQ(list.lines(), (Lines{"10 a", "11\tb", "12 c"}));

  list.RemapLimitItemSerial(11, 4);
  EXPECT_EQ(list.lines()[1], "4 b");
}

// Rewrites, undone rewrites, dropped lines and a joined list all reach the saved file exactly:
// every line with CR LF after it, whatever line ends the loaded file had.
TEST(LimitItemListTest, SaveWritesTheLinesAfterRewritesDropsAndJoins) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "LimitItem.txt", "10 a\r\nnote\r20\tb\n30 c\n\n40 d");
  LimitItemList list;
  list.LoadReplace(testing::Files(), dir / "LimitItem.txt");
  // A shorter text takes the place of the old one; a longer one, or the old text brought back
  // after it, must leave the neighbouring lines whole.
  const std::optional<size_t> undone = list.RemapLimitItemSerial(20, 2);
  ASSERT_TRUE(undone);
  EXPECT_EQ(list.line(*undone), "2 b");
  std::string before;
  const std::optional<size_t> kept = list.RemapLimitItemSerial(10, 123456, &before);
  ASSERT_TRUE(kept);
  EXPECT_EQ(before, "10 a");
  list.MarkCarried(*kept);
  list.UndoRemap(*undone, "20\tb");
  list.MarkHeld(40);
  EXPECT_EQ(list.DropUncarried(), 2);  // 20 and 30; the note and the empty line name no item

  LimitItemList other;
  other.AppendLines({"5 e"});
  list.AppendLines(other);
  EXPECT_EQ(list.size(), 5u);
  EXPECT_EQ(list.line(0), "123456 a");
  list.Save(testing::Files(), dir / "saved.txt");
  EXPECT_EQ(os::ReadWholeFile(dir / "saved.txt"), "123456 a\r\nnote\r\n\r\n40 d\r\n5 e\r\n");
}

TEST(LimitItemListTest, LoadReplaceForgetsRewritesOfTheOldContent) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "LimitItem.txt", "1 a\r\n");
  LimitItemList list;
  list.AppendLines({"1 x"});
  list.BeginRun();
  list.RemapLimitItemSerial(1, 2);
  list.LoadReplace(testing::Files(), dir / "LimitItem.txt");
  list.RemapLimitItemSerial(1, 3);
  EXPECT_EQ(list.lines(), Lines{"3 a"});
}

// A line names an item when its first field reads as a 32-bit decimal number, as a server reads
// it: leading zeros and a minus sign are allowed, anything else is not.
TEST(LimitLineSerialTest, ReadsTheFirstFieldAsAServerDoes) {
  const struct {
    const char* line;
    std::optional<int32_t> serial;
  } cases[] = {
      {"77\tx", 77},        {"007 x", 7}, {" \t-5 x", -5}, {"-0", 0}, {"2147483647 x", INT32_MAX},
      {"2147483648 x", {}}, {"+7 x", {}}, {"7x y", {}},    {"", {}},  {"note", {}},
      {"- 1", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LimitLineSerial(c.line), c.serial);
  }
}

// Lines that name an item stay only when carried: rewritten for a carried item, or held by a
// carried item whose serial stays. Lines that name no item always stay, in their order.
TEST(LimitItemListTest, DropUncarriedKeepsCarriedLinesAndLinesOfNoItem) {
  LimitItemList list;
  list.AppendLines({"5 rewritten, carried", "6 rewritten, not carried", "007 held", "7 held too",
                    "8 not held", "free text", ""});
  list.BeginRun();
  std::optional<size_t> line = list.RemapLimitItemSerial(5, 50);
  ASSERT_EQ(line, 0u);
  list.MarkCarried(*line);
  EXPECT_EQ(list.RemapLimitItemSerial(6, 60), 1u);
  EXPECT_EQ(list.RemapLimitItemSerial(9, 90), std::nullopt);
  list.MarkHeld(7);
  EXPECT_EQ(list.DropUncarried(), 2);
  EXPECT_EQ(list.lines(),
            (Lines{"50 rewritten, carried", "007 held", "7 held too", "free text", ""}));
}

}  // namespace
}  // namespace zun
