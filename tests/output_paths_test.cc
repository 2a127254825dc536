// Every path the program writes (a report, the counter file, the save directory, repair's and
// the sample's output folders, a dry run's scratch folder) is a regular file or folder or
// absent, and names something: a FIFO, a device, a link to one, a folder where a file is
// written, a folder below a file, an empty path, a report where the next run would find it, a
// counter file that is the save directory or a second name of a source file, are refused
// (exit 1; 2 for verify, whose 1 means findings) before anything is written or deleted. The
// whole temporary tree (both source sets, the counter file, the earlier result, a folder
// outside) is compared byte for byte, with modification times, before and after each refusal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "util/settings_text.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

bool IsFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

class OutputPathsTest : public ::testing::Test {
 protected:
  OutputPathsTest() : sample(GenerateSample(dir / "w/sample", 12, 5)) {
    fs::create_directories(dir / "w/out/folder");
    os::WriteWholeFile(dir / "w/out/bait.txt", "bait");
    EXPECT_EQ(::mkfifo(fifo().c_str(), 0600), 0);
    EXPECT_EQ(::symlink(fifo().c_str(), (dir / "w/out/to-fifo").c_str()), 0);
    // An earlier result: a refused run leaves it as it was.
    ChildResult first = RunZunmerge(MergeArgs(sample, sample.run_ini));
    EXPECT_EQ(first.exit_code, 0) << first.err;
    before = SnapshotTree(dir.path());
  }

  std::string fifo() const { return dir / "w/out/fifo"; }
  std::string P(const std::string& name) const { return sample.dir + "primary/" + name; }

  // A copy of the sample's RUN.ini with the given [Merge] keys set, outside the compared tree.
  std::string RunIni(const std::vector<std::pair<std::string, std::string>>& keys,
                     const std::string& name = "run2.ini") {
    std::string content = os::ReadWholeFile(sample.run_ini).value();
    for (const auto& [key, value] : keys) content = UpdateIniContent(content, "Merge", key, value);
    os::WriteWholeFile(inis / name, content);
    return inis / name;
  }

  std::vector<std::string> Merge(const std::string& run_ini,
                                 const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args = MergeArgs(sample, run_ini);
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Whether the run was refused and left the whole tree (sources, counter file, earlier result,
  // the FIFO) as it was.
  void ExpectRefusedUntouched(const ChildResult& r, int exit_code, const std::string& message,
                              const std::string& what) {
    EXPECT_EQ(r.signal, 0) << what;
    EXPECT_EQ(r.exit_code, exit_code) << what << "\n" << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr(message)) << what;
    EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty()) << what;
    EXPECT_TRUE(IsFifo(fifo())) << what;
  }

  TestDir dir;
  TestDir inis;
  Sample sample;
  Tree before;
};

// A report that cannot be a regular file written whole, or that would land where the next run
// finds it, is refused before the merge (a dry run and verify alike) starts.
TEST_F(OutputPathsTest, ReportPathsThatCannotTakeTheReportAreRefusedFirst) {
  const struct {
    std::string report, message;
  } cases[] = {
      {fifo(), "不是普通文件"},
      {dir / "w/out/to-fifo", "不是普通文件"},
      {dir / "w/out/folder", "是一个文件夹"},
      {dir / "w/out/folder/", "是一个文件夹"},
      {dir / "w/out/missing/report.html", "所在的目录不存在"},
      {sample.save + "report.html", "报告文件不能位于保存目录中"},
      {sample.save + "GuildBase/report.html", "保存目录"},
  };
  for (const auto& c : cases) {
    ExpectRefusedUntouched(RunZunmerge(Merge(sample.run_ini, {"--report", c.report}), Deadline()),
                           1, c.message, "merge --report " + c.report);
    ExpectRefusedUntouched(
        RunZunmerge(Merge(sample.run_ini, {"--dry-run", "--report", c.report}), Deadline()), 1,
        c.message, "merge --dry-run --report " + c.report);
  }
  for (const auto& c : {cases[0], cases[1], cases[2], cases[4]}) {
    ExpectRefusedUntouched(RunZunmerge({"verify", sample.save, "--report", c.report}, Deadline()),
                           2, c.message, "verify --report " + c.report);
  }
}

// A device node of the test's own (never the system's /dev/null): the report's check refuses it
// without opening it.
TEST_F(OutputPathsTest, ADeviceAsReportIsRefusedAndStaysADevice) {
  const std::string device = dir / "w/out/null";
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod is not allowed here";
  }
  before = SnapshotTree(dir.path());
  for (const std::vector<std::string>& args :
       {Merge(sample.run_ini, {"--report", device}),
        Merge(sample.run_ini, {"--dry-run", "--report", device})}) {
    ExpectRefusedUntouched(RunZunmerge(args, Deadline()), 1, "不是普通文件", args.back());
  }
  ExpectRefusedUntouched(RunZunmerge({"verify", sample.save, "--report", device}, Deadline()), 2,
                         "不是普通文件", "verify");
  struct stat st;
  ASSERT_EQ(::lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A report that can be written replaces the file by a rename: a second name of the old file
// keeps the old bytes.
TEST_F(OutputPathsTest, TheReportReplacesAnOldOneByARename) {
  const std::string report = dir / "w/out/report.html";
  os::WriteWholeFile(report, "old");
  ASSERT_EQ(::link(report.c_str(), (dir / "w/out/old.html").c_str()), 0);
  ChildResult r = RunZunmerge(Merge(sample.run_ini, {"--report", report}), Deadline());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(os::ReadWholeFile(report).value(), HasSubstr("html"));
  EXPECT_EQ(os::ReadWholeFile(dir / "w/out/old.html").value(), "old");
  EXPECT_FALSE(os::FileExists(report + ".zunmerge-tmp"));
}

// The save directory and the counter file as the settings name them.
TEST_F(OutputPathsTest, SaveAndCounterPathsThatCannotBeWrittenAreRefusedFirst) {
  const std::string fresh = sample.dir + "fresh";
  // A storage file and a guild member file of the primary set, for second names of them.
  auto a_file_in = [](const std::string& folder) {
    std::string found;
    for (const os::DirEntry& e : os::ListDir(folder).value_or(std::vector<os::DirEntry>{})) {
      if (e.kind == os::DirEntry::Kind::kFile) found = folder + e.name;
    }
    return found;
  };
  const std::string storage_file = a_file_in(P("Market_Storage/"));
  const std::string member_file = a_file_in(P("GuildBase/Guilds/"));
  ASSERT_FALSE(storage_file.empty());
  ASSERT_FALSE(member_file.empty());
  fs::create_directories(inis / "links");
  ASSERT_EQ(::link(storage_file.c_str(), (inis / "links/storage.txt").c_str()), 0);
  ASSERT_EQ(::link(member_file.c_str(), (inis / "links/member.txt").c_str()), 0);
  const struct {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string message;
  } cases[] = {
      // The counter file where the save directory, not there yet, is to be created.
      {{{"SavePath", fresh + "/"}, {"SetupPath", fresh}}, "!Setup.txt不能是保存目录"},
      {{{"SavePath", fresh + "/sub/"}, {"SetupPath", fresh}}, "!Setup.txt不能是保存目录"},
      // A save directory below a plain file.
      {{{"SavePath", dir / "w/out/bait.txt/save/"}}, "不能建在一个文件之下"},
      {{{"SavePath", fifo() + "/save/"}}, "不能建在一个特殊文件之下"},
      // The counter file as a second name of a file the run reads from a source side folder.
      {{{"SetupPath", inis / "links/storage.txt"}}, "硬链接"},
      {{{"SetupPath", inis / "links/member.txt"}}, "硬链接"},
      {{{"SetupPath", dir / "w/out/to-fifo"}}, "!Setup.txt不是普通文件"},
  };
  for (const auto& c : cases) {
    const std::string ini = RunIni(c.keys);
    for (bool dry : {false, true}) {
      ExpectRefusedUntouched(RunZunmerge(Merge(ini, dry ? std::vector<std::string>{"--dry-run"}
                                                        : std::vector<std::string>{}),
                                         Deadline()),
                             1, c.message, c.keys.front().second + (dry ? " (dry run)" : ""));
    }
  }
}

// A counter folder the run cannot write in, found before anything is deleted: a read-only file
// system, which refuses root too.
TEST_F(OutputPathsTest, ACounterFolderThatCannotBeWrittenIsRefusedFirst) {
  fs::create_directories(dir / "w/ro");
  const std::string ini =
      RunIni({{"SetupPath", dir / "w/ro/!Setup.txt"}, {"boRenumberItems", "1"}});
  before = SnapshotTree(dir.path());
  ChildResult r = RunZunmerge(Merge(ini), OnTmpfs(dir / "w/ro", "ro"));
  if (r.exit_code == kMountUnavailable) GTEST_SKIP() << "no mount namespace here";
  ExpectRefusedUntouched(r, 1, "所在的目录不能写入", "read-only counter folder");
}

// A side file named in the settings that cannot be read is found before the earlier result is
// deleted. Root reads a file of any mode: the case needs an ordinary user.
TEST_F(OutputPathsTest, AnUnreadableSideFileIsRefusedFirst) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000";
  for (const std::string& file : {P("LimitItem.txt"), P("BaiTan.Sell")}) {
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    before = SnapshotTree(dir.path());
    ExpectRefusedUntouched(RunZunmerge(Merge(sample.run_ini), Deadline()), 1, "无法读取源文件",
                           file);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  }
}

// A dry run's scratch folder: never made inside a source folder or the save directory, never a
// FIFO, and the message names the scratch folder.
TEST_F(OutputPathsTest, ScratchFoldersThatCannotHoldTheDryRunAreRefusedByName) {
  const struct {
    std::string scratch, message;
  } cases[] = {
      {sample.dir + "primary", "临时目录 (--scratch)不能位于源数据目录中"},
      {P("Market_Storage"), "临时目录 (--scratch)不能位于源数据目录中"},
      {sample.save, "临时目录 (--scratch)不能位于保存目录中"},
      {fifo(), "临时目录 (--scratch)不是文件夹"},
      {dir / "w/out/bait.txt", "临时目录 (--scratch)不是文件夹"},
      {dir / "w/out/missing", "临时目录 (--scratch)不存在"},
  };
  for (const auto& c : cases) {
    ExpectRefusedUntouched(
        RunZunmerge(Merge(sample.run_ini, {"--dry-run", "--scratch", c.scratch}), Deadline()), 1,
        c.message, c.scratch);
  }
}

// An empty path names nothing: every command refuses it as an input error, and nothing aborts.
TEST_F(OutputPathsTest, EmptyPathsAreInputErrors) {
  const struct {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"gen", "--out", ""}, 1},
      {{"demo", "--out", ""}, 1},
      {{"merge", "--settings", ""}, 1},
      {Merge(sample.run_ini, {"--report", ""}), 1},
      {Merge(sample.run_ini, {"--dry-run", "--scratch", ""}), 1},
      {{"merge", "--settings", sample.run_ini, "--text-pairs", ""}, 1},
      {Merge(RunIni({{"SetupPath", ""}}, "no-setup.ini")), 1},
      {Merge(RunIni({{"SavePath", ""}}, "no-save.ini")), 1},
      {Merge(RunIni({{"SetupPath", ""}}, "no-setup-dry.ini"), {"--dry-run"}), 1},
      {{"repair", P("Zun.DB"), "--out", ""}, 1},
      {{"repair", ""}, 1},
      {{"verify", ""}, 2},
      {{"verify", sample.save, "--report", ""}, 2},
      {{"verify", sample.save, "--setup", ""}, 2},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    ExpectRefusedUntouched(RunZunmerge(c.args, Deadline()), c.exit_code, "", what);
  }
}

// The other outputs: the sample's folder, repair's folder and its two files.
TEST_F(OutputPathsTest, SampleAndRepairOutputsThatAreSpecialFilesAreRefused) {
  fs::create_directories(dir / "w/out/repair");
  ASSERT_EQ(::mkfifo((dir / "w/out/repair/Zun.db").c_str(), 0600), 0);
  before = SnapshotTree(dir.path());
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"gen", "--out", fifo()}, "样本目录不是文件夹"},
      {{"demo", "--out", dir / "w/out/to-fifo"}, "样本目录不是文件夹"},
      {{"gen", "--out", dir / "w/out/bait.txt/sample"}, "不能建在一个文件之下"},
      {{"repair", P("Zun.DB"), "--out", fifo()}, "输出目录不是文件夹"},
      {{"repair", P("Zun.DB"), "--out", dir / "w/out/repair"}, "输出文件不是普通文件"},
  };
  for (const auto& c : cases) {
    ExpectRefusedUntouched(RunZunmerge(c.args, Deadline()), 1, c.message, c.args.back());
  }
  EXPECT_TRUE(IsFifo(dir / "w/out/repair/Zun.db"));
}

// Messages that say what is wrong: a file given as verify's folder, and repair into the folder
// a merge holds locked.
TEST_F(OutputPathsTest, MessagesNameWhatIsWrong) {
  ChildResult r = RunZunmerge({"verify", P("ID.DB")}, Deadline());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_THAT(r.err, HasSubstr("是一个文件, 不是目录"));

  fs::create_directories(dir / "w/out/locked");
  {
    auto lock = os::FolderLock::TryLock(dir / "w/out/locked/");
    ASSERT_TRUE(lock);
    before = SnapshotTree(dir.path());
    r = RunZunmerge({"repair", P("Zun.DB"), "--out", dir / "w/out/locked"}, Deadline());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_THAT(r.err, HasSubstr("被另一个正在运行的合并或修复锁定"));
    EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());
  }
}

}  // namespace
}  // namespace zun::testing
