// A plan of several sets in one run (RUN.ini's [Set3], [Set4], ...) against the chain of two-set
// runs it stands for: each step a separate run of the same binary, whose save folder is the next
// step's primary, with the same clock and counter file. The sets are the four servers of two
// generated samples, which share many account, character and guild names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kClock = "2026-12-12 12:00:00";
constexpr const char* kCounters = "[Setup]\r\nItemNumber=2364\r\nItemNumberEx=1073741945\r\n";
constexpr const char* kReports[] = {"重名ID.txt", "重名人物.txt", "重名行会.txt"};

// The keys of a server folder of a generated sample as a set: `prefix` "Primary", "Secondly"
// or "" (a [SetN] section).
std::string ServerKeys(const std::string& prefix, const std::string& d) {
  return prefix + "IdPath=" + d + "ID.DB\n" + prefix + "HumPath=" + d + "Hum.DB\n" + prefix +
         "ZunPath=" + d + "Zun.DB\n" + prefix + "GuildPath=" + d + "GuildBase/\n" + prefix +
         "StoraPath=" + d + "Market_Storage/\n" + prefix + "SellPath=" + d + "Market_SellOff/\n" +
         prefix + "LimitPath=" + d + "LimitItem.txt\n";
}

// A save folder read as the primary set of the next step, as docs/plans.md tells the operator.
std::string ResultKeys(const std::string& save) {
  return "PrimaryIdPath=" + save + "ID.DB\nPrimaryHumPath=" + save +
         "Hum.DB\nPrimaryZunPath=" + save + "Zun.DB\nPrimaryGuildPath=" + save +
         "GuildBase/\nPrimaryStoraPath=" + save + "无限仓库/\nPrimarySellPath=" + save +
         "\nPrimaryLimitPath=" + save + "LimitItem.txt\n";
}

// UTF-8 text with its mark: the names in these files (三区, 任务.txt, ...) read as GBK too, and
// a file without a mark that reads as two texts is refused.
std::string Marked(const std::string& text) { return "\xEF\xBB\xBF" + text; }

// The samples' three text files as pairs: `primary_folder`'s with those of `server`.
std::string TextPairsOf(const std::string& primary_folder, const std::string& server) {
  std::string lines;
  for (const char* f : {"任务.txt", "称号.txt", "备注.txt"}) {
    lines += primary_folder + f + "|<==|" + server + "text/" + f + "\n";
  }
  return lines;
}

class PlanTest : public ::testing::Test {
 protected:
  PlanTest()
      : a(GenerateSample(dir / "a", 40, 1)),
        b(GenerateSample(dir / "b", 40, 2)),
        servers{a.dir + "primary/", a.dir + "secondary/", b.dir + "primary/",
                b.dir + "secondary/"} {}

  // The [Merge] section: save folder, counter file, the first two sets' stall files, options.
  std::string MergeSection(const std::string& save, const std::string& setup,
                           const std::string& primary_stall, const std::string& secondary_stall,
                           const std::string& options) {
    return "[Merge]\nSavePath=" + save + "\nSetupPath=" + setup +
           "\nPrimaryStallPath=" + primary_stall + "\nSecondlyStallPath=" + secondary_stall + "\n" +
           options;
  }

  // The plan of the four servers, [Set3] and [Set4] named 三区 and 四区.
  std::string WritePlan(const std::string& save, const std::string& setup,
                        const std::string& options, const std::string& more = "") {
    std::string ini =
        "[Path]\n" + ServerKeys("Primary", servers[0]) + ServerKeys("Secondly", servers[1]) +
        MergeSection(save, setup, servers[0] + "BaiTan.Sell", servers[1] + "BaiTan.Sell", options);
    const char* names[] = {"三区", "四区"};
    for (int k = 2; k < 4; ++k) {
      // The set's text files join the merged ones, named by the first set's files.
      const std::string pairs = dir / ("pairs" + std::to_string(k + 1) + ".txt");
      os::WriteWholeFile(pairs, Marked(TextPairsOf(servers[0] + "text/", servers[k])));
      ini += "[Set" + std::to_string(k + 1) + "]\nName=" + names[k - 2] + "\n" +
             ServerKeys("", servers[k]) + "StallPath=" + servers[k] +
             "BaiTan.Sell\nTextPairs=" + pairs + "\n";
    }
    ini += more;
    const std::string path = dir / "plan.ini";
    os::WriteWholeFile(path, Marked(ini));
    return path;
  }

  // The chain of three two-set runs by hand; answers the save folders of its steps.
  std::vector<std::string> RunChain(const std::string& setup, const std::string& options) {
    std::vector<std::string> saves;
    for (int step = 1; step <= 3; ++step) {
      const std::string save = dir / ("chain" + std::to_string(step) + "/");
      std::string ini = "[Path]\n";
      if (step == 1) {
        ini += ServerKeys("Primary", servers[0]) + ServerKeys("Secondly", servers[1]) +
               MergeSection(save, setup, servers[0] + "BaiTan.Sell", servers[1] + "BaiTan.Sell",
                            options);
      } else {
        ini += ResultKeys(saves.back()) + ServerKeys("Secondly", servers[step]) +
               MergeSection(save, setup, saves.back() + "BaiTan.Sell",
                            servers[step] + "BaiTan.Sell", options);
      }
      const std::string path = dir / ("step" + std::to_string(step) + ".ini");
      os::WriteWholeFile(path, Marked(ini));
      // Each step's primary text files are the ones the step before merged.
      const std::string pairs = dir / ("chain-pairs" + std::to_string(step) + ".txt");
      os::WriteWholeFile(
          pairs, Marked(TextPairsOf(step == 1 ? servers[0] + "text/" : saves.back() + "文本文件/",
                                    servers[step])));
      const std::vector<std::string> args = {"merge", "--settings", path,           "--clock",
                                             kClock,  "--no-sync",  "--text-pairs", pairs};
      ChildResult r = RunZunmerge(args, Deadline());
      EXPECT_EQ(r.exit_code, 0) << "step " << step << ": " << r.err;
      saves.push_back(save);
    }
    return saves;
  }

  ChildResult RunPlan(const std::string& plan) {
    return RunZunmerge({"merge", "--settings", plan, "--text-pairs", a.text_pairs, "--clock",
                        kClock, "--no-sync", "--json"},
                       Deadline());
  }

  TestDir dir;
  Sample a, b;
  std::string servers[4];
};

struct ChainCase {
  const char* name;
  const char* options;
};

class PlanEqualsChainTest : public PlanTest, public ::testing::WithParamInterface<ChainCase> {};

// Every file of the plan's result is the chain's, byte for byte; the rename lists hold every
// step's lines in step order; the counter file is the one the chain's last step wrote; no scratch
// folder is left.
TEST_P(PlanEqualsChainTest, APlanOfFourSetsIsTheChainOfThreeTwoSetRuns) {
  const std::string chain_setup = dir / "chain-setup.txt";
  const std::string plan_setup = dir / "plan-setup.txt";
  // The first set's own counters: with renumbering off its serials stay.
  const std::string counters = os::ReadWholeFile(a.setup).value();
  os::WriteWholeFile(chain_setup, counters);
  os::WriteWholeFile(plan_setup, counters);
  const std::vector<std::string> chain = RunChain(chain_setup, GetParam().options);
  const std::string save = dir / "plan/";
  ChildResult r = RunPlan(WritePlan(save, plan_setup, GetParam().options));
  ASSERT_EQ(r.exit_code, 0) << r.err;

  Tree expected = SnapshotTree(chain.back());
  Tree got = SnapshotTree(save);
  for (const char* name : kReports) {
    std::string lines;
    for (const std::string& step : chain) lines += os::ReadWholeFile(step + name).value();
    EXPECT_EQ(got[name].bytes, lines) << name;
    EXPECT_FALSE(lines.empty()) << name << ": the samples should collide";
    expected.erase(name);
    got.erase(name);
  }
  ASSERT_TRUE(expected.contains("zunmerge-run.json"));
  expected.erase("zunmerge-run.json");
  const std::string record = got["zunmerge-run.json"].bytes;
  got.erase("zunmerge-run.json");
  ASSERT_EQ(expected.size(), got.size());
  for (const auto& [path, entry] : expected) {
    ASSERT_TRUE(got.contains(path)) << path;
    EXPECT_EQ(got[path].folder, entry.folder) << path;
    EXPECT_TRUE(got[path].bytes == entry.bytes) << path << " differs";
  }
  EXPECT_EQ(os::ReadWholeFile(plan_setup), os::ReadWholeFile(chain_setup));

  const nlohmann::json j = nlohmann::json::parse(record);
  ASSERT_EQ(j.at("sets").size(), 4u);
  EXPECT_EQ(j["sets"][2]["Name"], "三区");
  EXPECT_EQ(j["sets"][3]["IdPath"], servers[3] + "ID.DB");
  EXPECT_EQ(j["settings"]["PrimaryIdPath"], servers[0] + "ID.DB");
}

INSTANTIATE_TEST_SUITE_P(
    Options, PlanEqualsChainTest,
    ::testing::Values(ChainCase{"Defaults", ""}, ChainCase{"RenumberingOff", "boRenumberItems=0\n"},
                      ChainCase{"EveryOptionOff",
                                "boCleanCharacters=0\nboCleanAccounts=0\nboCleanEmptyAccounts=0\n"
                                "boCleanDeletedChars=0\nboDeleteCopiedItems=0\nboRenumberItems=0\n"
                                "boCompanionEdition=0\nboMergePaidList=0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  const char* more;      // appended to the plan
  const char* expected;  // in the message
};

class PlanRefusedTest : public PlanTest, public ::testing::WithParamInterface<RefusedCase> {};

// A faulty plan is refused before anything is deleted: the earlier result in the save folder
// and the counter file stay as they were.
TEST_P(PlanRefusedTest, AFaultyPlanIsRefusedNamingWhere) {
  const std::string setup = dir / "setup.txt";
  os::WriteWholeFile(setup, kCounters);
  const std::string save = dir / "plan/";
  std::string more = GetParam().more;
  for (size_t at = more.find("@B"); at != std::string::npos; at = more.find("@B")) {
    more.replace(at, 2, servers[1]);
  }
  for (size_t at = more.find("@D"); at != std::string::npos; at = more.find("@D")) {
    more.replace(at, 2, dir / "");
  }
  os::WriteWholeFile(dir / "新.txt", "");
  os::WriteWholeFile(dir / "more-pairs.txt", Marked(TextPairsOf(servers[0] + "text/", servers[2]) +
                                                    dir / "新.txt" + "|<==|" + dir / "新.txt\n"));
  ChildResult first = RunPlan(WritePlan(save, setup, ""));
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const Tree before = SnapshotTree(save);
  const auto counters = os::ReadWholeFile(setup);

  ChildResult r = RunPlan(WritePlan(save, setup, "", more));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr(GetParam().expected));
  EXPECT_THAT(TreeDifferences(before, SnapshotTree(save)), IsEmpty());
  EXPECT_EQ(os::ReadWholeFile(setup), counters);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, PlanRefusedTest,
    ::testing::Values(RefusedCase{"UnknownKey", "[Set5]\nIdPath=x\nHumPath=y\nZunPath=z\nIdPth=w\n",
                                  "[Set5] 中没有 IdPth 这个键 (是否想写 IdPath?)"},
                      RefusedCase{"MissingKey", "[Set5]\nIdPath=x\nZunPath=z\n",
                                  "[Set5] 缺少 HumPath"},
                      RefusedCase{"Gap", "[Set6]\nIdPath=x\nHumPath=y\nZunPath=z\n", "缺少 [Set5]"},
                      RefusedCase{"SecondSetAgain",
                                  "[Set5]\nIdPath=@BID.DB\nHumPath=@BHum.DB\nZunPath=@BZun.DB\n",
                                  "和 [Set5] IdPath ("},
                      RefusedCase{"TextFilesNotPaired",
                                  "[Set5]\nIdPath=/nonexistent/ID.DB\nHumPath=/nonexistent/Hum.DB\n"
                                  "ZunPath=/nonexistent/Zun.DB\n",
                                  "[Set5] TextPairs 没有文本文件 任务.txt 的文本对"},
                      RefusedCase{"TextFilesNotMergedBefore",
                                  "[Set5]\nIdPath=/nonexistent/ID.DB\nHumPath=/nonexistent/Hum.DB\n"
                                  "ZunPath=/nonexistent/Zun.DB\nTextPairs=@Dmore-pairs.txt\n",
                                  "[Set5] TextPairs: 前面的步骤没有合并文本文件 新.txt"},
                      RefusedCase{"MissingDatabase",
                                  "[Set5]\nIdPath=/nonexistent/ID.DB\nHumPath=/nonexistent/Hum.DB\n"
                                  "ZunPath=/nonexistent/Zun.DB\nTextPairs=@Dpairs3.txt\n",
                                  "[Set5] (set 5): 数据库文件不存在: /nonexistent/ID.DB"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plan run that was killed leaves a step's scratch folder in the save folder; the next run
// takes it for part of an earlier result, removes it and completes.
TEST_F(PlanTest, AScratchFolderLeftByAKilledPlanGoesWithTheNextRun) {
  const std::string setup = dir / "setup.txt";
  os::WriteWholeFile(setup, kCounters);
  const std::string save = dir / "plan/";
  os::CreateDirs(save + "zunmerge-plan-b/GuildBase/Guilds/");
  os::WriteWholeFile(save + "zunmerge-plan-b/ID.DB", "left behind");
  os::WriteWholeFile(save + "zunmerge-plan-b/GuildBase/Guilds/x.txt", "left behind");
  os::WriteWholeFile(save + "zunmerge-run.incomplete", "zunmerge: 合并尚未完成\r\n");

  ChildResult r = RunPlan(WritePlan(save, setup, ""));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const auto& [path, entry] : SnapshotTree(save)) {
    EXPECT_FALSE(path.starts_with("zunmerge-plan")) << path;
  }
  EXPECT_TRUE(os::FileExists(save + "zunmerge-run.json"));
}

// The summary, its JSON and the report page count every set by its name, and tell for each
// renamed name the set it came from. The samples' account "abcdefghij" collides in every step.
TEST_F(PlanTest, TheReportsCountEverySetAndTellWhereEachRenamedNameCameFrom) {
  const std::string setup = dir / "setup.txt";
  os::WriteWholeFile(setup, kCounters);
  const std::string plan = WritePlan(dir / "plan/", setup, "");
  const std::string page = dir / "report.html";
  ChildResult r = RunZunmerge({"merge", "--settings", plan, "--text-pairs", a.text_pairs, "--clock",
                               kClock, "--no-sync", "--json", "--report", page},
                              Deadline());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.at("sets").size(), 4u);
  EXPECT_EQ(j["sets"][0]["name"], "主库");
  EXPECT_EQ(j["sets"][2]["name"], "三区");
  EXPECT_EQ(j["sets"][3]["step"], 3);
  EXPECT_THAT(j["sets"][0]["account_renames"], IsEmpty());
  // "abcdefghij" of every server collides in every step; each step's line is the set's.
  for (size_t set = 1; set < 4; ++set) {
    bool found = false;
    for (const auto& line : j["sets"][set]["account_renames"]) {
      found = found || line.get<std::string>().starts_with("abcdefghij <==> ");
    }
    EXPECT_TRUE(found) << j["sets"][set]["name"];
  }
  // Every list in step order: the sets' lines one after another.
  nlohmann::json joined = nlohmann::json::array();
  for (const auto& set : j["sets"]) {
    for (const auto& line : set["account_renames"]) joined.push_back(line);
  }
  EXPECT_EQ(joined, j["account_renames"]);
  int64_t read = 0;
  for (const auto& set : j["sets"]) read += set["accounts_read"].get<int64_t>();
  EXPECT_GT(read, j["sets"][0]["accounts_read"].get<int64_t>());

  const std::string html = os::ReadWholeFile(page).value();
  EXPECT_THAT(html, HasSubstr("id=\"plan-sets\""));
  EXPECT_THAT(html, HasSubstr("<td>四区</td>"));
  EXPECT_THAT(html, HasSubstr("<td>三区</td><td>2</td><td>abcdefghij</td>"));

  ChildResult text = RunZunmerge(
      {"merge", "--settings", plan, "--text-pairs", a.text_pairs, "--clock", kClock, "--no-sync"},
      Deadline());
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("  step 2: 主库 + 从库 <- 三区: "));
  EXPECT_THAT(text.out, HasSubstr("set \"四区\":\n  accounts: "));
  EXPECT_THAT(text.out, HasSubstr("  [从库] ABC <==> ABCa\n"));
}

// The dry run of a plan shows every step's summary and leaves the save folder and the counter
// file as they were.
TEST_F(PlanTest, TheDryRunOfAPlanShowsEveryStepAndWritesNothing) {
  const std::string setup = dir / "setup.txt";
  os::WriteWholeFile(setup, kCounters);
  const std::string save = dir / "plan/";
  const std::string plan = WritePlan(save, setup, "");
  ChildResult r = RunZunmerge({"merge", "--settings", plan, "--text-pairs", a.text_pairs, "--clock",
                               kClock, "--dry-run", "--scratch", dir / ""},
                              Deadline());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* step : {"  step 1: 主库 <- 从库: ", "  step 2: 主库 + 从库 <- 三区: ",
                           "  step 3: 主库 + 从库 + 三区 <- 四区: "}) {
    EXPECT_THAT(r.out, HasSubstr(step));
  }
  EXPECT_FALSE(os::DirExists(save));
  EXPECT_EQ(os::ReadWholeFile(setup), kCounters);
}

// verify audits a set of a plan by its number, as a source set; a number past the plan's sets is
// trouble.
TEST_F(PlanTest, VerifyAuditsASetOfAPlanByItsNumber) {
  const std::string plan = WritePlan(dir / "plan/", dir / "setup.txt", "");
  ChildResult third = RunZunmerge({"verify", "--settings", plan, "--set", "3"}, Deadline());
  EXPECT_THAT(third.out, HasSubstr(servers[2] + "Zun.DB"));
  EXPECT_THAT(third.out, ::testing::Not(HasSubstr(servers[1] + "Zun.DB")));
  ChildResult beyond = RunZunmerge({"verify", "--settings", plan, "--set", "5"}, Deadline());
  EXPECT_EQ(beyond.exit_code, 2);
  EXPECT_THAT(beyond.err, HasSubstr("没有第 5 个集合"));
}

// `gen --sets N` writes N servers and a plan of them, which merges into a result that verify
// passes and knows for a plan's; a RUN.ini without set sections stays a two-set run, with no plan
// in its summary or completion record.
TEST_F(PlanTest, GenWritesAPlanThatMergesAndTwoSetsStayATwoSetRun) {
  const std::string out = dir / "g/";
  ChildResult gen = RunZunmerge({"gen", "--out", out, "--sets", "5", "--accounts", "30"});
  ASSERT_EQ(gen.exit_code, 0) << gen.err;
  EXPECT_THAT(gen.out, HasSubstr("wrote 5 sets: "));
  ChildResult merge =
      RunZunmerge({"merge", "--settings", out + "run.ini", "--text-pairs", out + "text-pairs.txt",
                   "--clock", kClock, "--no-sync", "--json"},
                  Deadline());
  ASSERT_EQ(merge.exit_code, 0) << merge.err;
  EXPECT_EQ(nlohmann::json::parse(merge.out).at("sets").size(), 5u);
  ChildResult verify = RunZunmerge({"verify", out + "merged/"}, Deadline());
  EXPECT_EQ(verify.exit_code, 0) << verify.out;
  EXPECT_THAT(
      verify.out,
      HasSubstr("a plan of 5 sets, merged in this order: 主库, 从库, set 3, set 4, set 5\n"));

  ChildResult two = RunZunmerge({"merge", "--settings", a.run_ini, "--text-pairs", a.text_pairs,
                                 "--clock", kClock, "--no-sync", "--json"},
                                Deadline());
  ASSERT_EQ(two.exit_code, 0) << two.err;
  EXPECT_FALSE(nlohmann::json::parse(two.out).contains("sets"));
  const nlohmann::json record =
      nlohmann::json::parse(os::ReadWholeFile(a.save + "zunmerge-run.json").value());
  EXPECT_FALSE(record.contains("sets"));
}

// A stop asked for in a later step cancels the whole run: no completion record, no lock, the
// counter file as it was; a killed one leaves the counter file as it was too.
TEST_F(PlanTest, AStopInALaterStepCancelsTheWholeRun) {
  const std::string setup = dir / "setup.txt";
  os::WriteWholeFile(setup, kCounters);
  const std::string save = dir / "plan/";
  const std::vector<std::string> args = {"merge",        "--settings", WritePlan(save, setup, ""),
                                         "--text-pairs", a.text_pairs, "--clock",
                                         kClock,         "--no-sync"};
  ChildResult stopped = RunZunmerge(args, SignalledAtStatus("第 3 步: 合并 四区...", SIGINT));
  EXPECT_EQ(stopped.exit_code, 2) << stopped.err;
  EXPECT_THAT(stopped.err, HasSubstr("合并已取消"));
  EXPECT_FALSE(os::FileExists(save + "zunmerge-run.json"));
  EXPECT_FALSE(os::FileExists(save + "zunmerge.lock"));
  EXPECT_TRUE(os::FileExists(save + "zunmerge-run.incomplete"));
  EXPECT_EQ(os::ReadWholeFile(setup), kCounters);

  ChildResult killed = RunZunmerge(args, KilledAtStatus("第 2 步: 合并 三区..."));
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_FALSE(os::FileExists(save + "zunmerge-run.json"));
  EXPECT_EQ(os::ReadWholeFile(setup), kCounters);
}

// The HTML report is never written among a further set's sources.
TEST_F(PlanTest, AReportIsNeverWrittenAmongAFurtherSetsSources) {
  const std::string page = servers[3] + "report.html";
  ChildResult r = RunZunmerge({"merge", "--settings", WritePlan(dir / "plan/", dir / "s.txt", ""),
                               "--clock", kClock, "--no-sync", "--report", page},
                              Deadline());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("[Set4]"));
  EXPECT_THAT(r.err, HasSubstr("输出文件不能位于源数据目录中"));
  EXPECT_FALSE(os::FileExists(page));
}

// A set's text-pair file is read as the settings file is: without its mark, its names read as
// two texts and the run is refused before anything is written, unless the operator says which.
TEST_F(PlanTest, ASetsTextPairsWithoutTheirMarkAreReadAsTheOperatorSays) {
  const std::string setup = dir / "setup.txt";
  os::WriteWholeFile(setup, kCounters);
  const std::string save = dir / "plan/";
  const std::string plan = WritePlan(save, setup, "");
  const std::string pairs = dir / "pairs3.txt";
  os::WriteWholeFile(pairs, TextPairsOf(servers[0] + "text/", servers[2]));
  const Tree before = SnapshotTree(dir.path());

  ChildResult refused = RunPlan(plan);
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_THAT(refused.err, HasSubstr(pairs + ": 第 1 行按 UTF-8 读作 \"" + servers[0]));
  EXPECT_THAT(refused.err, HasSubstr("--settings-encoding"));
  EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());

  ChildResult r = RunZunmerge({"merge", "--settings", plan, "--text-pairs", a.text_pairs, "--clock",
                               kClock, "--no-sync", "--settings-encoding", "utf-8"},
                              Deadline());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(os::FileExists(save + "文本文件/任务.txt"));
}

// A set's name holding control characters is shown escaped, as every other text from the
// settings is: on the terminal it could retitle the window or move the cursor.
TEST_F(PlanTest, SetNamesAreShownWithTheirControlCharactersEscaped) {
  const std::string setup = dir / "setup.txt";
  os::WriteWholeFile(setup, kCounters);
  const std::string plan = WritePlan(dir / "plan/", setup, "");
  std::string ini = os::ReadWholeFile(plan).value();
  ini.replace(ini.find("Name=三区"), 11, "Name=\x1B]0;owned\x07三区");
  os::WriteWholeFile(plan, ini);
  const std::string page = dir / "report.html";
  ChildResult r = RunZunmerge({"merge", "--settings", plan, "--text-pairs", a.text_pairs, "--clock",
                               kClock, "--dry-run", "--scratch", dir / "", "--report", page},
                              Deadline());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("<- \\x1B]0;owned\\x07三区: "));
  EXPECT_THAT(r.out, HasSubstr("set \"\\x1B]0;owned\\x07三区\""));
  const std::string report = os::ReadWholeFile(page).value_or("");
  EXPECT_THAT(report, HasSubstr("\\x1B]0;owned\\x07三区"));
  for (const std::string& text : {r.out, r.err, report}) {
    EXPECT_EQ(text.find_first_of("\x1B\x07"), std::string::npos);
  }
}

}  // namespace
}  // namespace zun::testing
