// A merge killed with SIGKILL at every stage of its run. At each kill point:
// - the kill really ended a running process (a run that had already finished is no pass), and
//   the points are counted;
// - `verify` calls the killed folder incomplete, both in a fresh save directory and where the
//   killed run was a rerun over the result of an earlier completed run;
// - a rerun with the same fixed clock writes a save directory byte for byte that of a run that
//   was never interrupted, with the same completion record of files.
// Both with renumbering on and off. The late points stop the run at a status it shows (the
// command line's ZUNMERGE_PAUSE_AT), the others are conditions on the save directory that the
// run passes long before its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "e2e_support.h"
#include "merge/run_record.h"
#include "testing/test_dir.h"
#include "util/lock_record.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;

int64_t FileSize(const std::string& path) {
  auto stamp = os::StampFile(path);
  return stamp ? stamp->size : -1;
}

// The bytes of every file below a save directory (modification times differ from run to run),
// the completion record aside: it names the run's own paths. Its list of files is compared
// through RecordedFiles.
std::map<std::string, std::string> Contents(const std::string& save) {
  std::map<std::string, std::string> out;
  for (const auto& [path, entry] : SnapshotTree(save)) {
    if (path != kRunRecordName) out[path] = entry.folder ? "/" : entry.bytes;
  }
  return out;
}

std::string RecordedFiles(const std::string& save) {
  auto text = os::ReadWholeFile(save + kRunRecordName);
  if (!text) return "<no record>";
  return nlohmann::json::parse(*text)["files"].dump();
}

struct KillPoint {
  const char* what;
  std::string status;  // the run stops at this status and is killed there; or
  // the run is killed once this holds of the save directory, given the merged Zun.DB that was
  // there before the run (nullopt when none).
  std::function<bool(const std::string& save, const std::optional<os::FileStamp>& old_zun)> reached;
};

class InterruptedRunTest : public ::testing::Test {
 protected:
  InterruptedRunTest() : sample(GenerateSample(dir / "sample", 300, 5)) {}

  // A merge into `save` with counters of its own; answers the RUN.ini.
  std::string RunIni(const std::string& name, const std::string& save, bool renumber) {
    const std::string setup = dir / (name + "-setup.txt");
    os::WriteWholeFile(setup, os::ReadWholeFile(sample.setup).value());
    return RunIniWith(
        sample, dir / (name + ".ini"),
        {{"SavePath", save}, {"SetupPath", setup}, {"boRenumberItems", renumber ? "1" : "0"}});
  }

  // Runs the merge of `ini` into `save` and kills it at `point`; true when the kill ended a
  // running process.
  bool KillAt(const KillPoint& point, const std::string& ini, const std::string& save) {
    const auto old_zun = os::StampFile(save + "Zun.DB");
    ChildResult killed =
        RunZunmerge(MergeArgs(sample, ini),
                    point.status.empty() ? KilledWhen([&] { return point.reached(save, old_zun); })
                                         : KilledAtStatus(point.status));
    EXPECT_EQ(killed.signal, SIGKILL)
        << "the run was not killed while it ran: exit " << killed.exit_code << " " << killed.err;
    return killed.signal == SIGKILL;
  }

  void ExpectIncomplete(const std::string& save) {
    ChildResult v = RunZunmerge({"verify", save});
    EXPECT_EQ(v.exit_code, 1) << v.out.substr(0, 600) << v.err;
    EXPECT_THAT(v.out.substr(0, 600), HasSubstr("run-incomplete"));
  }

  // The record is there and matches every file (what the audit finds in the contents is the
  // sample's own affair).
  void ExpectProvenComplete(const std::string& save) {
    ChildResult v = RunZunmerge({"verify", save});
    EXPECT_THAT(v.out.substr(0, 600), HasSubstr("completion record: zunmerge"));
    for (const char* kind : {"run-incomplete", "file-changed", "file-not-recorded"}) {
      EXPECT_EQ(v.out.find(kind), std::string::npos) << kind << " in " << save;
    }
  }

  void ExpectEveryKillPointProven(bool renumber) {
    const std::string reference = dir / "reference/";
    ChildResult r = RunZunmerge(MergeArgs(sample, RunIni("reference", reference, renumber)));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto want = Contents(reference);
    const std::string want_files = RecordedFiles(reference);
    const int64_t zun_size = FileSize(reference + "Zun.DB");
    ASSERT_GT(zun_size, 1 << 20);

    const KillPoint points[] = {
        // Until the earlier record is removed the folder is still the earlier, proven result.
        {"save directory locked, earlier record removed", "",
         [](const std::string& save, const auto&) {
           // A lock file caught before its holder wrote who it is counts as held for a while.
           auto lock = os::ReadWholeFile(save + os::FolderLock::kLockFileName);
           return lock && os::ParseLockRecord(*lock) && !os::FileExists(save + kRunRecordName);
         }},
        {"primary pass begun", "开始合并主库数据...", {}},
        {"a third of the new Zun.DB written", "",
         [&](const std::string& save, const std::optional<os::FileStamp>& old_zun) {
           auto now = os::StampFile(save + "Zun.DB");
           return now && now != old_zun && now->size >= zun_size / 3;
         }},
        {"secondary pass begun", "开始合并从库数据...", {}},
        {"databases complete, no report yet", "正在写入报告...", {}},
        {"reports and side files written, not yet forced to disk", "正在写入磁盘...", {}},
        {"everything on disk and checked, the counter file not yet replaced",
         "正在写入计数器...",
         {}},
    };
    int killed_points = 0;
    int n = 0;
    for (const KillPoint& point : points) {
      SCOPED_TRACE(point.what);
      const std::string name = "run" + std::to_string(n++);
      const std::string save = dir / (name + "/");
      const std::string setup = dir / (name + "-setup.txt");
      const std::string ini = RunIni(name, save, renumber);
      if (!KillAt(point, ini, save)) continue;
      ExpectIncomplete(save);
      EXPECT_EQ(os::ReadWholeFile(setup), os::ReadWholeFile(sample.setup))
          << "the killed run changed the counter file";

      // A rerun over the result of a completed run, killed at the same point.
      const std::string over = dir / (name + "-over/");
      const std::string over_ini = RunIni(name + "-over", over, renumber);
      ASSERT_EQ(RunZunmerge(MergeArgs(sample, over_ini)).exit_code, 0);
      if (!KillAt(point, over_ini, over)) continue;
      ExpectIncomplete(over);
      ++killed_points;

      ChildResult again = RunZunmerge(MergeArgs(sample, ini));
      ASSERT_EQ(again.exit_code, 0) << again.err;
      ExpectProvenComplete(save);
      const auto got = Contents(save);
      EXPECT_EQ(got.size(), want.size());
      for (const auto& [path, bytes] : want) {
        auto it = got.find(path);
        ASSERT_NE(it, got.end()) << path << " is missing";
        EXPECT_TRUE(it->second == bytes) << path << " differs from the uninterrupted run";
      }
      EXPECT_EQ(RecordedFiles(save), want_files);
    }
    EXPECT_EQ(killed_points, static_cast<int>(std::size(points)));
  }

  TestDir dir;
  Sample sample;
};

TEST_F(InterruptedRunTest, EveryKillPointWithRenumbering) {
  ExpectEveryKillPointProven(/*renumber=*/true);
}

// With renumbering off the counters come from the counter file, which a run replaces only as its
// last change before the completion record: a kill at any point leaves the file as it was, and
// the rerun starts from the same counters as an uninterrupted run.
TEST_F(InterruptedRunTest, EveryKillPointReadingTheCounters) {
  ExpectEveryKillPointProven(/*renumber=*/false);
}

}  // namespace
}  // namespace zun::testing
