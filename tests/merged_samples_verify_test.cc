// Merges of generated servers of several sizes, with and without renumbering the primary set,
// pass the audit of their result: no serial is held twice, no time-limited line names an item
// that no one holds, and no stall goods or market record belongs to a seller who is no character.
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

}  // namespace
}  // namespace zun::testing
