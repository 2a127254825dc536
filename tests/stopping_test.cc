// Stopping a run: Ctrl-C (SIGINT), a polite kill (SIGTERM) and a closed terminal (SIGHUP) stop
// it at its next checkpoint at any stage. It closes its files, releases its lock, writes no
// completion record, leaves the counter file and the sources as they were and exits 2. A stop
// that comes once the counter file is being replaced is too late: the run says so and completes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "e2e_support.h"
#include "merge/run_record.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kCounters = "[Setup]\r\nItemNumber=2364\r\nItemNumberEx=1073741945\r\n";

class StoppingTest : public ::testing::Test {
 protected:
  StoppingTest() : sample(GenerateSample(dir / "sample", 40, 3)) {
    os::CreateDir(dir / "counters");
    os::WriteWholeFile(setup, kCounters);
    ini = RunIniWith(sample, dir / "run.ini", {{"SavePath", save}, {"SetupPath", setup}});
  }

  TestDir dir;
  Sample sample;
  const std::string setup = dir / "counters/!Setup.txt";
  const std::string save = dir / "save/";
  std::string ini;
};

TEST_F(StoppingTest, ASignalAtAnyStageCancelsTheRunCleanly) {
  struct Case {
    int signal;
    const char* stage;
  };
  const Case cases[] = {
      {SIGINT, "开始合并主库数据..."},        {SIGTERM, "开始合并从库数据..."},
      {SIGHUP, "正在合并英雄数据,请稍后..."}, {SIGINT, "正在写入报告..."},
      {SIGTERM, "正在写入报告..."},           {SIGHUP, "正在写入磁盘..."},
      {SIGINT, "正在核对源文件..."},          {SIGTERM, "正在记录运行结果..."},
      {SIGHUP, "正在记录运行结果..."},
  };
  const Tree sources = SnapshotTree(sample.dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.stage);
    os::WriteWholeFile(setup, kCounters);
    ChildResult r = RunZunmerge(MergeArgs(sample, ini), SignalledAtStatus(c.stage, c.signal));
    EXPECT_EQ(r.signal, 0) << "ended by the signal itself";
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("合并已取消"));
    EXPECT_FALSE(os::FileExists(save + os::FolderLock::kLockFileName)) << "the lock was left";
    EXPECT_FALSE(os::FileExists(save + kRunRecordName));
    EXPECT_EQ(os::ReadWholeFile(setup), kCounters);
    EXPECT_THAT(TreeDifferences(sources, SnapshotTree(sample.dir)), IsEmpty());
  }
}

TEST_F(StoppingTest, ASignalOnceTheCounterFileIsBeingReplacedComesTooLate) {
  ChildResult r =
      RunZunmerge(MergeArgs(sample, ini), SignalledAtStatus("正在写入计数器...", SIGTERM));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("too late to cancel: the run completes"));
  EXPECT_THAT(r.out, HasSubstr("merge completed"));
  EXPECT_NE(os::ReadWholeFile(setup), kCounters);
  EXPECT_TRUE(os::FileExists(save + kRunRecordName));
  EXPECT_FALSE(os::FileExists(save + os::FolderLock::kLockFileName));
}

}  // namespace
}  // namespace zun::testing
