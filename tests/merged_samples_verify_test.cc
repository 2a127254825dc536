// Merges of generated servers of several sizes, with and without renumbering the primary set,
// pass the audit of their result: no serial is held twice, no time-limited line names an item
// that no one holds, and no stall goods or market record belongs to a seller who is no character.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::testing {
namespace {

TEST(MergedSamplesVerifyTest, EveryMergeOfGeneratedServersPassesTheAudit) {
  for (int accounts : {1, 9, 80, 600, 2500}) {
    TestDir dir;
    const Sample sample = GenerateSample(dir / "sample", accounts, /*seed=*/accounts);
    const std::string counters = os::ReadWholeFile(sample.setup).value();
    for (const char* renumber : {"1", "0"}) {
      SCOPED_TRACE(std::to_string(accounts) + " accounts, boRenumberItems=" + renumber);
      const std::string run = dir / (std::string("run") + renumber);
      os::CreateDir(run);
      // Each run starts from the generated counters.
      os::WriteWholeFile(run + "/!Setup.txt", counters);
      const std::string save = run + "/merged/";
      const std::string ini = RunIniWith(
          sample, run + "/run.ini",
          {{"SavePath", save}, {"SetupPath", run + "/!Setup.txt"}, {"boRenumberItems", renumber}});
      ChildResult merge = RunZunmerge(MergeArgs(sample, ini));
      ASSERT_EQ(merge.exit_code, 0) << merge.err;
      ChildResult verify = RunZunmerge({"verify", save});
      EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
    }
  }
}

// Without renumbering the secondary set's serials continue from the counter file. A stale one,
// behind the primary set's serials, would give thousands of secondary items serials that
// primary items hold: the run and its dry run refuse it before anything is deleted.
TEST(MergedSamplesVerifyTest, AStaleCounterFileWithoutRenumberingIsRefused) {
  TestDir dir;
  const Sample sample = GenerateSample(dir / "sample", 80, /*seed=*/80);
  const std::string stale = dir / "stale.txt";
  os::WriteWholeFile(stale, "[Setup]\r\nItemNumber=100\r\n");
  const std::string save = dir / "merged/";
  os::CreateDir(save);
  os::WriteWholeFile(save + "ID.DB", "an earlier result");
  os::WriteWholeFile(save + "zunmerge-run.incomplete", "");  // a run's mark
  const std::string ini =
      RunIniWith(sample, dir / "run.ini",
                 {{"SavePath", save}, {"SetupPath", stale}, {"boRenumberItems", "0"}});
  const Tree before = SnapshotTree(dir.path());
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "run");
    std::vector<std::string> args = MergeArgs(sample, ini);
    if (dry) args.push_back("--dry-run");
    ChildResult r = RunZunmerge(args);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr("物品ID计数器 ItemNumber = 100 (计数器文件 " + stale +
                                            ") 不大于主库已有的物品ID "));
    EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), ::testing::IsEmpty());
  }
}

// Thousands of findings of one cause read as one group: the kind, its count and a few examples;
// the verdict comes last. --all lists every one.
TEST(MergedSamplesVerifyTest, TextOutputGroupsFindingsByKind) {
  TestDir dir;
  const Sample sample = GenerateSample(dir / "sample", 40, 3);
  // Counters at 0: every serial of the set is one the counter file would hand out again.
  os::WriteWholeFile(dir / "zero.txt", "[Setup]\r\nItemNumber=0\r\nItemNumberEx=0\r\n");
  auto lines_of_kind = [](const std::string& out) {
    int n = 0;
    for (size_t at = 0;
         (at = out.find("\n    serial-not-below-counter: ", at)) != std::string::npos; ++at) {
      ++n;
    }
    return n;
  };
  ChildResult grouped =
      RunZunmerge({"verify", sample.dir + "primary", "--setup", dir / "zero.txt"});
  ASSERT_EQ(grouped.exit_code, 1) << grouped.err;
  const std::string heading = "\n  serial-not-below-counter: ";
  const size_t at = grouped.out.find(heading);
  ASSERT_NE(at, std::string::npos) << grouped.out;
  const long total = std::stol(grouped.out.substr(at + heading.size()));
  EXPECT_GT(total, 100);
  EXPECT_EQ(lines_of_kind(grouped.out), 5);
  EXPECT_NE(grouped.out.find(std::to_string(total - 5) + " more; --all lists every one"),
            std::string::npos);
  EXPECT_TRUE(grouped.out.ends_with(" findings\n")) << grouped.out;

  ChildResult all =
      RunZunmerge({"verify", sample.dir + "primary", "--setup", dir / "zero.txt", "--all"});
  ASSERT_EQ(all.exit_code, 1) << all.err;
  EXPECT_EQ(lines_of_kind(all.out), total);
}

}  // namespace
}  // namespace zun::testing
