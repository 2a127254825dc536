#include "sidedata/paid_list.h"

#include <gtest/gtest.h>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

struct RenameCase {
  const char* line;
  const char* old_name;
  const char* new_name;
  const char* expected;
};

class PaidRenameTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(PaidRenameTest, RewritesTheAccountField) {
  const RenameCase& c = GetParam();
  PaidList list;
  list.AppendLines({c.line});
  list.RenamePaidAccount(c.old_name, c.new_name);
  EXPECT_EQ(list.lines(), Lines{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PaidRenameTest,
    ::testing::Values(RenameCase{"abc,100", "ABC", "ABCa", "ABCa,100"},  // letter case folded
                      RenameCase{"abc", "abc", "abca", "abca,"},         // no divider: empty rest
                      RenameCase{"abc\t5,6", "abc", "x", "x,5,6"},  // tab divider becomes a comma
                      RenameCase{",,abc,,7", "abc", "x", "x,,7"},   // leading dividers skipped
                      RenameCase{"abcd,1", "abc", "x", "abcd,1"},
                      // Folding reaches the second byte of a double-byte character...
                      RenameCase{"\x81\x61,1", "\x81\x41", "x", "x,1"},
                      // ...but only for a to z.
                      RenameCase{"\xe1,1", "\xc1", "x", "\xe1,1"}));

TEST(PaidListTest, RenamesTheFirstMatchOnceAndKeepsRenamedLinesOut) {
  PaidList list;
  list.AppendLines({"bob,1", "abc,2", "ABC,3", "abca,4"});
  list.BeginRun();
  list.RenamePaidAccount("abc", "abca");
  EXPECT_EQ(list.lines(), (Lines{"bob,1", "abca,2", "ABC,3", "abca,4"}));
  // The account that was "abca" before the run, not the line just renamed.
  list.RenamePaidAccount("abca", "abcab");
  EXPECT_EQ(list.lines(), (Lines{"bob,1", "abca,2", "ABC,3", "abcab,4"}));
  list.RenamePaidAccount("ABC", "ABCb");
  list.RenamePaidAccount("abc", "zzz");  // nothing left to match
  EXPECT_EQ(list.lines(), (Lines{"bob,1", "abca,2", "ABCb,3", "abcab,4"}));

  list.BeginRun();
  list.RenamePaidAccount("abca", "q");
  EXPECT_EQ(list.lines(), (Lines{"bob,1", "q,2", "ABCb,3", "abcab,4"}));
}

TEST(PaidListTest, LoadReplaceAndAppend) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "paid.txt", "a,1\nb,2\r\n");
  PaidList list;
  list.AppendLines({"old"});
  list.LoadReplace(testing::Files(), dir / "paid.txt");
  EXPECT_THROW(list.LoadReplace(testing::Files(), dir / "missing.txt"), Error);
  list.AppendLines({"c,3"});
  list.RenamePaidAccount("C", "d");
  EXPECT_EQ(list.lines(), (Lines{"a,1", "b,2", "d,3"}));
}

}  // namespace
}  // namespace zun
