// Outputs that cannot be written: every write, seek and close of an output is checked, and a
// failure ends the run with an error naming the file (exit 2 on the command line). The zunmerge
// binary runs in a child process under a file size limit, or on a full or read-only tmpfs of its
// own (skipped where mounting is not allowed). A folder in the place of an output is no earlier
// result: the run refuses the save folder before anything is deleted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;

constexpr int kRunError = 2;

class FailingDiskTest : public ::testing::Test {
 protected:
  FailingDiskTest() : sample(GenerateSample(dir / "sample", 20, 11)) {}

  // A RUN.ini whose save directory is `save` (the counters stay beside the sample).
  std::vector<std::string> MergeInto(const std::string& save) {
    return MergeArgs(sample, RunIniWith(sample, dir / "run.ini", {{"SavePath", save}}));
  }

  TestDir dir;
  Sample sample;
};

// The message a run error prints: the failing file by its full path.
void ExpectRunErrorNaming(const ChildResult& r, const std::string& path_part) {
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, kRunError) << r.err;
  EXPECT_THAT(r.err, HasSubstr("合并出错: "));
  EXPECT_THAT(r.err, HasSubstr(path_part));
}

TEST_F(FailingDiskTest, AGenerousFileSizeLimitChangesNothing) {
  ChildResult r = RunZunmerge(MergeInto(sample.save), FileSizeLimit(1ull << 30));
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

class FileSizeLimitTest : public FailingDiskTest, public ::testing::WithParamInterface<uint64_t> {};

// Below the size of the merged Zun.DB every limit stops some write of the save directory: the
// small side files at 100 bytes, the databases further up.
TEST_P(FileSizeLimitTest, AWritePastTheLimitEndsTheRun) {
  ChildResult r = RunZunmerge(MergeInto(sample.save), FileSizeLimit(GetParam()));
  ExpectRunErrorNaming(r, sample.save);
  EXPECT_THAT(r.err, HasSubstr("File too large"));
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimitTest, ::testing::Values(100, 4096, 65536, 262144));

TEST_F(FailingDiskTest, AFullDiskEndsTheRunNamingTheFile) {
  os::CreateDir(dir / "disk");
  for (const char* size : {"size=8k", "size=64k", "size=256k"}) {
    ChildResult r = RunZunmerge(MergeInto(dir / "disk/save/"), OnTmpfs(dir / "disk", size));
    if (r.exit_code == kMountUnavailable) GTEST_SKIP() << "no tmpfs can be mounted here";
    SCOPED_TRACE(size);
    ExpectRunErrorNaming(r, dir / "disk/save/");
    EXPECT_THAT(r.err, HasSubstr("No space left on device"));
  }
}

TEST_F(FailingDiskTest, AReadOnlyDiskEndsTheRunBeforeAnythingIsMerged) {
  os::CreateDir(dir / "disk");
  ChildResult r = RunZunmerge(MergeInto(dir / "disk/save/"), OnTmpfs(dir / "disk", "ro"));
  if (r.exit_code == kMountUnavailable) GTEST_SKIP() << "no tmpfs can be mounted here";
  ExpectRunErrorNaming(r, dir / "disk/save/");
  EXPECT_THAT(r.err, HasSubstr("Read-only file system"));
}

TEST_F(FailingDiskTest, ASaveDirectoryThatCannotBeCreatedEndsTheRun) {
  const std::string save = "/proc/zunmerge-e2e/";
  ExpectRunErrorNaming(RunZunmerge(MergeInto(save)), save);
  // One below a file is the operator's mistake, refused before the run.
  os::WriteWholeFile(dir / "a-file", "x");
  ChildResult r = RunZunmerge(MergeInto(dir / "a-file/save/"));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr(dir / "a-file/save/"));
}

class OutputInTheWayTest : public FailingDiskTest,
                           public ::testing::WithParamInterface<const char*> {};

// A folder where the run writes a file: no run made it, so the run refuses the save folder
// (exit 1), naming it, and deletes nothing.
TEST_P(OutputInTheWayTest, RefusesTheRunNamingTheFolder) {
  const std::string path = sample.save + GetParam();
  std::filesystem::create_directories(path);
  os::WriteWholeFile(sample.save + "Zun.DB", "earlier");
  ChildResult r = RunZunmerge(MergeInto(sample.save));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr(std::string(GetParam()) + "/"));
  EXPECT_TRUE(os::DirExists(path));
  EXPECT_EQ(os::ReadWholeFile(sample.save + "Zun.DB"), "earlier");
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputInTheWayTest,
                         ::testing::Values("Hum.DB", "ID.DB", "重名人物.txt", "重名ID.txt",
                                           "重名行会.txt", "LimitItem.txt", "BaiTan.Sell",
                                           "UserSellOff.sell", "UserSellOff.gold", "付费列表.txt",
                                           "GuildBase/GuildList.txt", "文本文件/任务.txt"),
                         [](const auto& info) { return "Output" + std::to_string(info.index); });

TEST_F(FailingDiskTest, TheCounterFileThatCannotBeWrittenRefusesTheRun) {
  // Its folder read-only: found before the run, not when the counters are written at its end.
  os::CreateDir(dir / "setup");
  ChildResult r = RunZunmerge(
      MergeArgs(sample,
                RunIniWith(sample, dir / "run.ini", {{"SetupPath", dir / "setup/!Setup.txt"}})),
      OnTmpfs(dir / "setup", "ro"));
  if (r.exit_code == kMountUnavailable) GTEST_SKIP() << "no tmpfs mount for the child here";
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr(dir / "setup/!Setup.txt"));
  EXPECT_FALSE(std::filesystem::exists(sample.save));
}

TEST_F(FailingDiskTest, ACounterFileThatIsAFolderRefusesTheRun) {
  std::filesystem::create_directories(dir / "setup/!Setup.txt");
  ChildResult r = RunZunmerge(MergeArgs(
      sample, RunIniWith(sample, dir / "run.ini", {{"SetupPath", dir / "setup/!Setup.txt"}})));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr(dir / "setup/!Setup.txt"));
  EXPECT_FALSE(std::filesystem::exists(sample.save));
}

TEST_F(FailingDiskTest, ARepairThatCannotWriteItsCopyEndsWithAnError) {
  os::CreateDir(dir / "out");
  ChildResult r = RunZunmerge({"repair", sample.dir + "primary/Zun.DB", "--out", dir / "out",
                               "--clock", "2026-12-12 12:00:00"},
                              FileSizeLimit(20000));
  EXPECT_EQ(r.exit_code, kRunError) << r.err;
  EXPECT_THAT(r.err, HasSubstr(dir / "out/"));
  EXPECT_THAT(r.err, HasSubstr("File too large"));
}

}  // namespace
}  // namespace zun::testing
