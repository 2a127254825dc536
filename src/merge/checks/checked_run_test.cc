// The checked run: one walk of the checks from the run's inputs, read once, to the value the run
// goes by.
#include "merge/checks/checked_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "merge/output_names.h"
#include "testing/merge_fixture.h"
#include "testing/test_dir.h"
#include "util/error.h"

namespace zun::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class CheckedRunTest : public MergeFixture {
 protected:
  std::variant<CheckedRun, std::string> Check(CheckScope scope = CheckScope::kAll) {
    const CheckProgress progress{[this](const std::string& text) { statuses.push_back(text); },
                                 [this] { ++checkpoints; }, host};
    return CheckRun(RunInputs(settings, {}, {}), progress, scope);
  }
  std::vector<std::string> statuses;
  int checkpoints = 0;
};

// The value holds what the run goes by: the settings normalised, the counters as the counter
// file gives them, the earlier result in the save folder, and the side paths that are not there
// with what their absence leaves out.
TEST_F(CheckedRunTest, HoldsWhatTheRunGoesBy) {
  settings.boRenumberItems = false;
  settings.PrimaryGuildPath = dir / "p/GuildBse";  // mistyped: not there
  Account(primary, "pa");
  Character(primary, "pa", "Bob");
  WriteSets();
  os::WriteWholeFile(settings.SetupPath,
                     "[Setup]\r\nItemNumber=500\r\nItemNumberEx=1073741900\r\n");
  os::WriteWholeFile(settings.SavePath + kRunRecordName, "{}");
  os::WriteWholeFile(settings.SavePath + "Hum.DB", "");

  std::variant<CheckedRun, std::string> checked = Check();
  ASSERT_TRUE(std::holds_alternative<CheckedRun>(checked)) << std::get<std::string>(checked);
  const CheckedRun& run = std::get<CheckedRun>(checked);
  EXPECT_EQ(run.inputs.settings().PrimaryGuildPath, os::WithSeparator(dir / "p/GuildBse"));
  EXPECT_EQ(run.counters.ItemNumber, 500);
  EXPECT_EQ(run.counters.ItemNumberEx, 1073741900);
  EXPECT_THAT(run.save_folder.files, UnorderedElementsAre(kRunRecordName, "Hum.DB"));
  ASSERT_EQ(run.missing_side_paths.size(), 1u);
  EXPECT_EQ(run.missing_side_paths[0].setting, "PrimaryGuildPath");
  EXPECT_EQ(run.missing_side_paths[0].also_left_out, "两个库的行会都不会被合并");
  EXPECT_THAT(statuses, ElementsAre("正在检查源文件...", "正在检查路径...", "正在检查保存目录...",
                                    "正在分析原始数据...", "正在读取主库的物品ID..."));
  EXPECT_GT(checkpoints, 0);
}

// The walk of the paths stops before the counters: a dry run checks the real counter file's
// counters on its copy, in the scratch run. A scratch run's walk takes the sources as checked
// and still refuses what is wrong with its save folder.
TEST_F(CheckedRunTest, ThePathsWalkLeavesTheCountersAndTheOutputsWalkTheSources) {
  settings.boRenumberItems = false;  // and no counter file: the counters refuse
  WriteSets();
  std::variant<CheckedRun, std::string> paths = Check(CheckScope::kPaths);
  ASSERT_TRUE(std::holds_alternative<CheckedRun>(paths)) << std::get<std::string>(paths);
  std::variant<CheckedRun, std::string> all = Check();
  ASSERT_TRUE(std::holds_alternative<std::string>(all));
  EXPECT_EQ(std::get<std::string>(all), "无法找到!Setup.txt");

  os::WriteWholeFile(settings.SetupPath, "[Setup]\r\nItemNumber=500\r\n");
  os::DeleteFile(settings.SecondlyZunPath);
  os::WriteWholeFile(settings.SavePath + "notes.txt", "mine");
  std::variant<CheckedRun, std::string> outputs = Check(CheckScope::kOutputs);
  ASSERT_TRUE(std::holds_alternative<std::string>(outputs));
  EXPECT_THAT(std::get<std::string>(outputs),
              ::testing::StartsWith("保存目录中有不是合并写入的文件"));
}

// A further set's text pairs are read once: the checks of the run, of its report and its
// snapshot of the sources all see what the first read found, and a file that cannot be read
// refuses with the same message every time it is asked for. A dry run's scratch inputs keep them
// and move the save folder and the counter file of every pair.
TEST(RunInputsTest, AFurtherSetsTextPairsAreReadOnce) {
  TestDir dir;
  TMergeSettings s;
  s.PrimaryIdPath = dir / "p/ID.DB";
  s.SecondlyIdPath = dir / "s/ID.DB";
  s.SavePath = dir / "save";
  s.SetupPath = dir / "!Setup.txt";
  SourceSet third;
  third.Name = "three";
  third.IdPath = dir / "t/ID.DB";
  third.GuildPath = dir / "t/GuildBase";
  third.TextPairsPath = dir / "pairs3.txt";
  s.MoreSets = {third};
  os::WriteWholeFile(third.TextPairsPath, "a.txt|<==|b.txt\r\n");

  const RunInputs inputs(s, {}, {});
  EXPECT_THAT(inputs.Further(2).pairs.primary, ElementsAre("a.txt"));
  os::WriteWholeFile(third.TextPairsPath, "c.txt|<==|d.txt\r\n");
  EXPECT_THAT(inputs.Further(2).pairs.primary, ElementsAre("a.txt"));
  // The step's pair: the first set with the further one, folder paths normalised.
  EXPECT_EQ(inputs.Further(2).settings.PrimaryIdPath, s.PrimaryIdPath);
  EXPECT_EQ(inputs.Further(2).settings.SecondlyIdPath, third.IdPath);
  EXPECT_EQ(inputs.Further(2).settings.SecondlyGuildPath, os::WithSeparator(third.GuildPath));

  const RunInputs scratch = inputs.WithOutputs(dir / "scratch/", dir / "scratch/!Setup.txt");
  EXPECT_EQ(scratch.settings().SavePath, dir / "scratch/");
  EXPECT_EQ(scratch.first().settings.SetupPath, dir / "scratch/!Setup.txt");
  EXPECT_EQ(scratch.Further(2).settings.SavePath, dir / "scratch/");
  EXPECT_THAT(scratch.Further(2).pairs.primary, ElementsAre("a.txt"));

  s.MoreSets[0].TextPairsPath = dir / "none.txt";
  const RunInputs missing(s, {}, {});
  std::string first, second;
  try {
    missing.Further(2);
  } catch (const Error& e) {
    first = e.what();
  }
  os::WriteWholeFile(dir / "none.txt", "a.txt|<==|b.txt\r\n");
  try {
    missing.Further(2);
  } catch (const Error& e) {
    second = e.what();
  }
  EXPECT_EQ(first, "[Set3] TextPairs: 找不到文本设置文件: " + dir / "none.txt");
  EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace zun::testing
