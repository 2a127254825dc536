// The counter file is the last thing a run changes before its completion record. A run that
// fails or ends before (a full disk while the joined side files are written, a source that
// changed under it, a kill at any of its stages) leaves the counter file byte for byte as it was,
// and the sources too. Each case runs the zunmerge binary on a generated sample whose save
// directory and counter file lie outside the sample's folder, so that the whole folder is the
// sources.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "merge/run_record.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;

constexpr int kRunError = 2;
// Counters that any run of the sample replaces with others.
constexpr const char* kCounters = "[Setup]\r\nItemNumber=2364\r\nItemNumberEx=1073741945\r\n";

class CounterFileLastTest : public ::testing::Test {
 protected:
  CounterFileLastTest() : sample(GenerateSample(dir / "sample", 20, 7)) {
    os::CreateDir(dir / "counters");
    os::WriteWholeFile(setup, kCounters);
  }

  // A RUN.ini that merges into `save` with the counter file `setup`.
  std::string RunIni(const std::string& save) {
    return RunIniWith(sample, dir / "run.ini", {{"SavePath", save}, {"SetupPath", setup}});
  }

  void ExpectCountersAndSourcesAsBefore(const Tree& sources_before) {
    EXPECT_EQ(os::ReadWholeFile(setup), kCounters);
    EXPECT_THAT(TreeDifferences(sources_before, SnapshotTree(sample.dir)), ::testing::IsEmpty());
  }

  // The first file (by name) of a folder of the sample.
  std::string FirstFileIn(const std::string& folder) {
    for (const auto& [path, entry] : SnapshotTree(sample.dir + folder)) {
      if (!entry.folder) return sample.dir + folder + path;
    }
    ADD_FAILURE() << "no file in " << folder;
    return sample.dir + folder;
  }

  TestDir dir;
  Sample sample;
  const std::string setup = dir / "counters/!Setup.txt";
};

// The joined paid list is the last file a run writes before it forces its output to disk; made
// larger than every other output, it is the one that no longer fits.
TEST_F(CounterFileLastTest, AWriteFailingInTheJoinedSideFilesLeavesTheCountersAsTheyWere) {
  const std::string paid_list = sample.dir + "primary/付费列表.txt";
  std::string lines = os::ReadWholeFile(paid_list).value();
  for (int i = 0; lines.size() < (4u << 20); ++i) lines += "pad" + std::to_string(i) + ",100\r\n";
  os::WriteWholeFile(paid_list, lines);

  // What the other outputs take on a tmpfs (whole pages), from a run that completes.
  const std::string reference = dir / "reference/";
  ASSERT_EQ(RunZunmerge(MergeArgs(sample, RunIni(reference))).exit_code, 0);
  uint64_t others = 0;
  for (const auto& [path, entry] : SnapshotTree(reference)) {
    if (path != "付费列表.txt" && path != kRunRecordName)
      others += (entry.bytes.size() + 4095) / 4096 * 4096;
  }
  ASSERT_GT(others, 0u);

  struct Case {
    const char* what;
    ChildOptions options;
    std::string save;
    const char* reason;
  };
  os::CreateDir(dir / "disk");
  const Case cases[] = {
      {"a full disk", OnTmpfs(dir / "disk", "size=" + std::to_string(others / 1024 + 512) + "k"),
       dir / "disk/save/", "No space left on device"},
      {"a file size limit", FileSizeLimit(2 << 20), dir / "limited/", "File too large"},
  };
  const Tree sources = SnapshotTree(sample.dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::WriteWholeFile(setup, kCounters);
    ChildResult r = RunZunmerge(MergeArgs(sample, RunIni(c.save)), c.options);
    if (r.exit_code == kMountUnavailable) continue;  // no tmpfs can be mounted here
    EXPECT_EQ(r.exit_code, kRunError) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.save + "付费列表.txt"));
    EXPECT_THAT(r.err, HasSubstr(c.reason));
    ExpectCountersAndSourcesAsBefore(sources);
  }
}

// A game server still writing: a source file of each kind grows while the run is under way
// (once its passes are done). The run ends naming the file, and the counter file stays.
TEST_F(CounterFileLastTest, ASourceThatChangedDuringTheRunLeavesTheCountersAsTheyWere) {
  const std::string changed[] = {
      FirstFileIn("primary/Market_Storage/"), FirstFileIn("secondary/GuildBase/Guilds/"),
      sample.dir + "secondary/text/任务.txt", sample.dir + "secondary/ID.DB"};
  const std::string ini = RunIni(dir / "save/");
  for (const std::string& path : changed) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(os::FileExists(path));
    os::WriteWholeFile(setup, kCounters);
    Tree sources;
    ChildOptions options;
    options.pause_at = "正在写入报告...";
    options.at_pause = [&](pid_t) {
      os::WriteWholeFile(path, os::ReadWholeFile(path).value() + "late\r\n");
      sources = SnapshotTree(sample.dir);
    };
    ChildResult r = RunZunmerge(MergeArgs(sample, ini), options);
    EXPECT_EQ(r.exit_code, kRunError) << r.err;
    EXPECT_THAT(r.err, HasSubstr("源文件在运行期间被改动: " + path));
    EXPECT_FALSE(os::FileExists(dir / "save/" + kRunRecordName));
    ASSERT_FALSE(sources.empty()) << "the run never paused";
    ExpectCountersAndSourcesAsBefore(sources);
  }
}

// The last writes of a run are its report, its completion record and the counter file. Each
// can meet a full disk; whichever does, the run ends with exit 2, the counter file as it was and
// no completion record: the record waits, written and forced to disk, beside its place until the
// counter file is replaced, and the report is written before either.
TEST_F(CounterFileLastTest, AFullDiskAtAnyOfTheLastWritesLeavesTheCountersAsTheyWere) {
  // What the outputs other than the record take on a tmpfs (whole pages), from a run that
  // completes; the lock file and the mark of a run under way take a page each meanwhile.
  const std::string reference = dir / "reference/";
  ASSERT_EQ(RunZunmerge(MergeArgs(sample, RunIni(reference))).exit_code, 0);
  uint64_t outputs = 2 * 4096;
  for (const auto& [path, entry] : SnapshotTree(reference)) {
    if (path != kRunRecordName) outputs += (entry.bytes.size() + 4095) / 4096 * 4096;
  }
  struct Case {
    const char* what;
    std::string disk;     // the folder a tmpfs is mounted at for the run
    std::string options;  // its mount options
    std::string save, report;
    const char* named;          // the file the message names
    std::string counters = "";  // another counter file than `setup`, on the tmpfs
  };
  const Case cases[] = {
      {"the report", dir / "report-disk", "size=4k", dir / "save/", dir / "report-disk/r.html",
       "r.html"},
      {"the completion record", dir / "save-disk", "size=" + std::to_string(outputs / 1024) + "k",
       dir / "save-disk/save/", "", kRunRecordName},
      // No room for one more file: the counter file's temporary file cannot be made.
      {"the counter file", dir / "counter-disk", "size=4k,nr_inodes=1", dir / "save/", "",
       "!Setup.txt", dir / "counter-disk/!Setup.txt"},
  };
  const Tree sources = SnapshotTree(sample.dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::CreateDir(c.disk);
    os::WriteWholeFile(setup, kCounters);
    const std::string ini = c.counters.empty()
                                ? RunIni(c.save)
                                : RunIniWith(sample, dir / "run.ini",
                                             {{"SavePath", c.save}, {"SetupPath", c.counters}});
    std::vector<std::string> args = MergeArgs(sample, ini);
    if (!c.report.empty()) args.insert(args.end(), {"--report", c.report});
    ChildResult r = RunZunmerge(args, OnTmpfs(c.disk, c.options));
    if (r.exit_code == kMountUnavailable) continue;  // no tmpfs can be mounted here
    EXPECT_EQ(r.exit_code, kRunError) << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.named));
    EXPECT_THAT(r.err, HasSubstr("No space left on device"));
    EXPECT_FALSE(os::FileExists(c.save + kRunRecordName));
    ExpectCountersAndSourcesAsBefore(sources);
  }
}

// With the primary set keeping its serials, the secondary's items draw from the counter file's
// counters. A counter that runs out of its range partway (ItemNumber into the values from
// 1073741823 up, which the primary set holds; ItemNumberEx past 2147483647) ends the run at
// that draw, naming the counter, in the real run and in the dry run alike; the counter file
// stays as it was.
TEST_F(CounterFileLastTest, ACounterThatRunsOutOfItsRangeEndsTheRunAtThatDraw) {
  struct Case {
    const char* counters;
    const char* counter;
  };
  const Case cases[] = {
      {"[Setup]\r\nItemNumber=1073741818\r\nItemNumberEx=2000000000\r\n", "ItemNumber"},
      {"[Setup]\r\nItemNumber=1000000000\r\nItemNumberEx=2147483644\r\n", "ItemNumberEx"},
  };
  const Tree sources = SnapshotTree(sample.dir);
  const std::string ini =
      RunIniWith(sample, dir / "run.ini",
                 {{"SavePath", dir / "save/"}, {"SetupPath", setup}, {"boRenumberItems", "0"}});
  for (const Case& c : cases) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::string(c.counter) + (dry ? " (dry run)" : ""));
      os::WriteWholeFile(setup, c.counters);
      std::vector<std::string> args = MergeArgs(sample, ini);
      if (dry) args.insert(args.end(), {"--dry-run", "--scratch", dir / ""});
      ChildResult r = RunZunmerge(args, Deadline());
      EXPECT_EQ(r.exit_code, kRunError) << r.out << r.err;
      EXPECT_THAT(r.err, HasSubstr(std::string("物品ID计数器 ") + c.counter + " "));
      EXPECT_EQ(os::ReadWholeFile(setup), c.counters);
      EXPECT_FALSE(os::FileExists(dir / "save/" + kRunRecordName));
      EXPECT_THAT(TreeDifferences(sources, SnapshotTree(sample.dir)), ::testing::IsEmpty());
    }
  }
}

// A kill at each stage, up to the moment the counter file is about to be replaced.
TEST_F(CounterFileLastTest, AKillAtAnyStageLeavesTheCountersAsTheyWere) {
  const char* const stages[] = {
      "开始合并主库数据...", "开始合并从库数据...", "正在合并英雄数据,请稍后...",
      "正在写入报告...",     "正在写入磁盘...",     "正在核对源文件...",
      "正在记录运行结果...", "正在写入计数器..."};
  const Tree sources = SnapshotTree(sample.dir);
  const std::string save = dir / "save/";
  const std::string ini = RunIni(save);
  for (const char* stage : stages) {
    SCOPED_TRACE(stage);
    os::WriteWholeFile(setup, kCounters);
    ChildResult r = RunZunmerge(MergeArgs(sample, ini), KilledAtStatus(stage));
    EXPECT_EQ(r.signal, SIGKILL) << "the run was not killed while it ran: exit " << r.exit_code;
    EXPECT_FALSE(os::FileExists(save + kRunRecordName));
    ExpectCountersAndSourcesAsBefore(sources);
  }
  // The same run left alone replaces the counter file.
  ASSERT_EQ(RunZunmerge(MergeArgs(sample, ini)).exit_code, 0);
  EXPECT_NE(os::ReadWholeFile(setup), kCounters);
}

}  // namespace
}  // namespace zun::testing
