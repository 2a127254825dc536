// One file under two names. The two sets may not share a source however it is spelled (another
// spelling of the path, a symbolic link, a hard link, a paid list beside both account
// databases), and no output may land on another output or on the operator's own files (the
// settings file, the text-pair file, the files the run writes in its save directory). Each such
// run is refused with exit 1 before anything is deleted: the whole temporary tree, the previous
// result and the counter file included, and the settings files are byte for byte as before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/ini_file.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

struct Key {
  std::string section, key, value;
};

class OneFileTwoNamesTest : public ::testing::Test {
 protected:
  OneFileTwoNamesTest() : sample(GenerateSample(dir / "w/sample", 12, 5)) {
    fs::create_directories(dir / "w/links");
    // A previous result, and a counter file written by it.
    ChildResult first = RunZunmerge(MergeArgs(sample, sample.run_ini));
    EXPECT_EQ(first.exit_code, 0) << first.err;
  }

  std::string P(const std::string& name) const { return sample.dir + "primary/" + name; }
  std::string S(const std::string& name) const { return sample.dir + "secondary/" + name; }

  // A copy of the sample's RUN.ini with the given keys set, outside the compared tree; each
  // under a name of its own unless `name` gives one. With the UTF-8 mark: a path such as
  // 无限仓库/ reads as GBK too.
  std::string RunIni(const std::vector<Key>& keys, std::string name = "") {
    if (name.empty()) name = "run" + std::to_string(++ini_count) + ".ini";
    std::string content = os::ReadWholeFile(sample.run_ini).value();
    for (const Key& k : keys) content = UpdateIniContent(content, k.section, k.key, k.value);
    os::WriteWholeFile(inis / name, "\xEF\xBB\xBF" + content);
    return inis / name;
  }

  // Runs zunmerge and expects a refusal naming `says`, with nothing changed anywhere: the
  // sample tree (sources, previous result, counter file) and the settings files.
  void ExpectRefused(const std::vector<std::string>& args, const std::vector<std::string>& says) {
    const Tree before = SnapshotTree(dir.path());
    const Tree settings_before = SnapshotTree(inis.path());
    ChildResult r = RunZunmerge(args, Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    for (const std::string& text : says) EXPECT_THAT(r.err, HasSubstr(text));
    EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());
    EXPECT_THAT(TreeDifferences(settings_before, SnapshotTree(inis.path())), IsEmpty());
  }

  TestDir dir;
  TestDir inis;
  Sample sample;
  int ini_count = 0;
};

TEST_F(OneFileTwoNamesTest, ASourceOfBothSetsIsRefusedHoweverItIsSpelled) {
  ASSERT_EQ(::symlink(P("Hum.DB").c_str(), (dir / "w/links/Hum.DB").c_str()), 0);
  ASSERT_EQ(::link(P("Zun.DB").c_str(), (dir / "w/links/Zun.DB").c_str()), 0);
  ASSERT_EQ(::link(P("BaiTan.Sell").c_str(), (dir / "w/links/BaiTan.Sell").c_str()), 0);
  // The secondary account database beside the primary one: both read the one paid list there.
  fs::copy_file(S("ID.DB"), P("ID-secondary.DB"));
  struct Case {
    const char* name;
    Key key;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"spelled the same",
       {"Path", "SecondlyZunPath", P("Zun.DB")},
       {"主库和存库不能相同(Zun.DB)"}},
      {"through ..",
       {"Path", "SecondlyZunPath", P("../primary/Zun.DB")},
       {"PrimaryZunPath", "SecondlyZunPath", "同一个文件"}},
      {"double separator",
       {"Path", "SecondlyIdPath", P("/ID.DB")},
       {"PrimaryIdPath", "SecondlyIdPath", "同一个文件"}},
      {"symbolic link",
       {"Path", "SecondlyHumPath", dir / "w/links/Hum.DB"},
       {"PrimaryHumPath", "SecondlyHumPath"}},
      {"hard link",
       {"Path", "SecondlyZunPath", dir / "w/links/Zun.DB"},
       {"PrimaryZunPath", "SecondlyZunPath"}},
      {"guild folder through .",
       {"Path", "SecondlyGuildPath", P("./GuildBase/")},
       {"PrimaryGuildPath", "SecondlyGuildPath", "同一个文件夹"}},
      {"market folder through .",
       {"Path", "SecondlySellPath", P("./Market_SellOff/")},
       {"PrimarySellPath", "SecondlySellPath", "同一个文件夹"}},
      {"storage folder without its separator",
       {"Path", "SecondlyStoraPath", P("Market_Storage")},
       {"PrimaryStoraPath", "SecondlyStoraPath"}},
      {"time-limited list through ..",
       {"Path", "SecondlyLimitPath", S("../primary/LimitItem.txt")},
       {"PrimaryLimitPath", "SecondlyLimitPath"}},
      {"stall file by a hard link",
       {"Merge", "SecondlyStallPath", dir / "w/links/BaiTan.Sell"},
       {"PrimaryStallPath", "SecondlyStallPath"}},
      {"both account databases in one folder with a paid list",
       {"Path", "SecondlyIdPath", P("ID-secondary.DB")},
       {"PrimaryIdPath 旁的付费列表.txt", "SecondlyIdPath 旁的付费列表.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(MergeArgs(sample, RunIni({c.key})), c.says);
  }
}

TEST_F(OneFileTwoNamesTest, TwoAccountDatabasesMayShareAFolderThatHoldsNoPaidList) {
  // Nothing there is read for both sets: the run goes ahead.
  fs::create_directories(dir / "w/ids");
  fs::copy_file(P("ID.DB"), dir / "w/ids/ID.DB");
  fs::copy_file(S("ID.DB"), dir / "w/ids/ID2.DB");
  ChildResult r =
      RunZunmerge(MergeArgs(sample, RunIni({{"Path", "PrimaryIdPath", dir / "w/ids/ID.DB"},
                                            {"Path", "SecondlyIdPath", dir / "w/ids/ID2.DB"}})),
                  Deadline());
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(OneFileTwoNamesTest, NoOutputIsAnotherOutputOrTheOperatorsOwnFile) {
  const std::string save = sample.save;
  // The operator's files: the settings file of the run, and a text-pair file kept beside it.
  const std::string run_ini = RunIni({});
  const std::string pairs = inis / "text-pairs.txt";
  fs::copy_file(sample.text_pairs, pairs);
  auto merge = [&](const std::string& ini) {
    return std::vector<std::string>{"merge",   "--settings",         ini, "--text-pairs", pairs,
                                    "--clock", "2026-12-12 12:00:00"};
  };
  auto with_report = [&](const std::string& report) {
    std::vector<std::string> args = merge(run_ini);
    args.insert(args.end(), {"--report", report});
    return args;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"report over the merged ID.DB", with_report(save + "ID.DB"), "合并写入保存目录"},
      {"report over the completion record", with_report(save + "zunmerge-run.json"),
       "合并写入保存目录"},
      {"report over a guild file, spelled with .", with_report(save + "./GuildBase/GuildList.txt"),
       "合并写入保存目录"},
      {"report over the lock file", with_report(save + "zunmerge.lock"), "合并写入保存目录"},
      {"report over the settings file", with_report(run_ini), "设置文件或文本对文件"},
      {"report over the text-pair file", with_report(pairs), "设置文件或文本对文件"},
      {"counter file is the merged time-limited list",
       merge(RunIni({{"Merge", "SetupPath", save + "LimitItem.txt"}})), "合并写入保存目录"},
      {"counter file is the merged ID.DB", merge(RunIni({{"Merge", "SetupPath", save + "ID.DB"}})),
       "合并写入保存目录"},
      {"counter file below a merged folder",
       merge(RunIni({{"Merge", "SetupPath", save + "无限仓库/!Setup.txt"}})), "合并写入保存目录"},
      {"counter file is the text-pair file", merge(RunIni({{"Merge", "SetupPath", pairs}})),
       "设置文件或文本对文件"},
      {"counter file is the settings file itself",
       merge(RunIni({{"Merge", "SetupPath", inis / "self.ini"}}, "self.ini")),
       "设置文件或文本对文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(c.args, {c.says});
  }
}

}  // namespace
}  // namespace zun::testing
