// A merge killed with SIGKILL at several points of its run, then run again with the same fixed
// clock: the second run's save directory must be byte for byte that of a run that was never
// interrupted. The kill points are conditions on the save directory (a file appears, the merged
// Zun.DB reaches a size), not times; a kill that comes after the run ended is harmless and the
// check still holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::testing {
namespace {

int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The bytes of every file below a save directory (modification times differ from run to run).
std::map<std::string, std::string> Contents(const std::string& save) {
  std::map<std::string, std::string> out;
  for (const auto& [path, entry] : SnapshotTree(save)) out[path] = entry.folder ? "/" : entry.bytes;
  return out;
}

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

  void ExpectRerunMatchesAnUninterruptedRun(bool renumber) {
    const std::string reference = dir / "reference/";
    ChildResult r = RunZunmerge(MergeArgs(sample, RunIni("reference", reference, renumber)));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto want = Contents(reference);
    const int64_t zun_size = FileSize(reference + "Zun.DB");
    ASSERT_GT(zun_size, 1 << 20);

    struct KillPoint {
      const char* what;
      std::function<bool(const std::string& save)> reached;
    };
    const KillPoint points[] = {
        {"at once", [](const std::string&) { return true; }},
        {"merged Zun.DB created",
         [](const std::string& save) { return FileSize(save + "Zun.DB") >= 0; }},
        {"a third of Zun.DB written",
         [&](const std::string& save) { return FileSize(save + "Zun.DB") >= zun_size / 3; }},
        {"Zun.DB complete",
         [&](const std::string& save) { return FileSize(save + "Zun.DB") >= zun_size; }},
        {"reports written",
         [](const std::string& save) { return FileSize(save + "重名行会.txt") >= 0; }},
    };
    int n = 0;
    for (const KillPoint& point : points) {
      SCOPED_TRACE(point.what);
      const std::string name = "run" + std::to_string(n++);
      const std::string save = dir / (name + "/");
      const std::string setup = dir / (name + "-setup.txt");
      const std::string ini = RunIni(name, save, renumber);
      ChildResult killed =
          RunZunmerge(MergeArgs(sample, ini), KilledWhen([&] { return point.reached(save); }));
      ASSERT_TRUE(killed.signal == SIGKILL || killed.exit_code == 0) << killed.err;
      if (!renumber && os::ReadWholeFile(setup) != os::ReadWholeFile(sample.setup)) {
        // The killed run got past its counter write (see below): the rerun starts from the
        // advanced counters by design.
        continue;
      }
      ChildResult again = RunZunmerge(MergeArgs(sample, ini));
      ASSERT_EQ(again.exit_code, 0) << again.err;
      const auto got = Contents(save);
      ASSERT_EQ(got.size(), want.size());
      for (const auto& [path, bytes] : want) {
        auto it = got.find(path);
        ASSERT_NE(it, got.end()) << path << " is missing";
        EXPECT_TRUE(it->second == bytes) << path << " differs from the uninterrupted run";
      }
    }
  }

  TestDir dir;
  Sample sample;
};

TEST_F(InterruptedRunTest, ARerunAfterAKillEqualsAnUninterruptedRun) {
  ExpectRerunMatchesAnUninterruptedRun(/*renumber=*/true);
}

// With renumbering off the counters come from the counter file, which a run rewrites with the
// collision reports, before the merged databases reach their full size and before the joined
// time-limited, stall and paid lists are written. A kill before that write leaves the file as it
// was and the rerun must equal an uninterrupted run; a kill after it makes the rerun start from
// the advanced counters, so its serials differ (though they never repeat one).
TEST_F(InterruptedRunTest, ARerunReadingTheCountersEqualsAnUninterruptedRun) {
  ExpectRerunMatchesAnUninterruptedRun(/*renumber=*/false);
}

}  // namespace
}  // namespace zun::testing
