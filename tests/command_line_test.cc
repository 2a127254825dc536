// The exit codes of `zunmerge merge` as the README states them: 1 for an operator input error
// (nothing deleted), 2 for a run that was interrupted, 0 for a completed run.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::testing {
namespace {

class CommandLineTest : public ::testing::Test {
 protected:
  TestDir dir;
};

TEST_F(CommandLineTest, InputErrorsExitWithOneAndDeleteNothing) {
  const Sample sample = GenerateSample(dir / "sample", 3, 5);
  os::CreateDir(sample.save);
  os::WriteWholeFile(sample.save + "ID.DB", "an earlier result");
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> merge_keys;
  } cases[] = {
      {"option outside 0/1", {{"boRenumberItems", "2"}}},
      {"number outside its range", {{"nCleanCharDays", "0"}}},
      {"empty save directory", {{"SavePath", ""}}},
      {"counter file in a missing folder", {{"SetupPath", dir / "nowhere/!Setup.txt"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ini = RunIniWith(sample, dir / "run.ini", c.merge_keys);
    ChildResult r = RunZunmerge(MergeArgs(sample, ini));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(os::ReadWholeFile(sample.save + "ID.DB").value_or(""), "an earlier result");
  }
  // A word the command line does not know is an input error too.
  EXPECT_EQ(RunZunmerge({"verify", "--settings", sample.run_ini, "--set", "third"}).exit_code, 1);
}

TEST_F(CommandLineTest, AnInterruptedRunExitsWithTwo) {
  const Sample sample = GenerateSample(dir / "sample", 3000, 7);
  ChildOptions interrupt;
  // Ctrl-C once the merged databases exist, that is once the passes are about to start.
  interrupt.kill_when = [&] { return os::FileExists(sample.save + "Hum.DB"); };
  interrupt.kill_signal = SIGINT;
  ChildResult r = RunZunmerge(MergeArgs(sample, sample.run_ini), interrupt);
  EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("合并已取消"), std::string::npos) << r.err;
  // No reports: a cancelled run ends without them.
  EXPECT_FALSE(os::FileExists(sample.save + "重名人物.txt"));
}

}  // namespace
}  // namespace zun::testing
