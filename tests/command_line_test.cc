// The exit codes of `zunmerge merge` as the README states them: 1 for an operator input error
// (nothing deleted), 2 for a run that was interrupted, 0 for a completed run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e_support.h"
#include "merge/run_record.h"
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

// Moved characters whose names cannot name a file (a device, a separator, "..") keep their
// records; their storage files are not carried, and every view of the run names them. So do the
// guilds of such names: they keep their list lines, without member and settings files.
TEST_F(CommandLineTest, StorageFilesOfNamesThatCannotNameAFileAreCountedAndNamed) {
  using ::testing::HasSubstr;
  ChildResult gen = RunZunmerge(
      {"gen", "--out", dir / "s", "--accounts", "20", "--seed", "2", "--awkward-names"});
  ASSERT_EQ(gen.exit_code, 0) << gen.err;
  const std::vector<std::string> merge = {"merge",     "--settings", dir / "s/run.ini",
                                          "--no-sync", "--clock",    "2026-12-12 12:00:00"};

  ChildResult text = RunZunmerge(merge);
  ASSERT_EQ(text.exit_code, 0) << text.err;
  const std::string line =
      "storage files not carried: the name cannot name a file: 7 (aux, Con.x, a:b, x?y, CONIN$, "
      "conout$.x, COM1)";
  EXPECT_THAT(text.out, HasSubstr("secondary set:"));
  EXPECT_THAT(text.out.substr(text.out.find("secondary set:")), HasSubstr(line));
  // The primary set has none of them: its summary says nothing of it.
  EXPECT_EQ(text.out.find("storage files not carried"), text.out.find(line));
  const std::string guild_line =
      "guild member and settings files not carried: the name cannot name a file: 3 (aux, a:b, "
      "CONIN$)";
  EXPECT_THAT(text.out.substr(text.out.find("secondary set:")), HasSubstr(guild_line));
  EXPECT_EQ(text.out.find("guild member and settings files not carried"),
            text.out.find(guild_line));
  // The completion record's summary keeps them too.
  const auto record = ReadRunRecord(dir / "s/merged/");
  ASSERT_TRUE(record);
  const nlohmann::json summary = nlohmann::json::parse(record->summary);
  EXPECT_EQ(summary["primary"]["storage_files_unnamable"]["count"], 0);
  EXPECT_EQ(summary["secondary"]["storage_files_unnamable"]["count"], 7);
  EXPECT_EQ(summary["secondary"]["storage_files_unnamable"]["names"],
            nlohmann::json({"aux", "Con.x", "a:b", "x?y", "CONIN$", "conout$.x", "COM1"}));
  EXPECT_EQ(summary["primary"]["guild_files_unnamable"]["count"], 0);
  EXPECT_EQ(summary["secondary"]["guild_files_unnamable"]["names"],
            nlohmann::json({"aux", "a:b", "CONIN$"}));

  std::vector<std::string> json_args = merge;
  json_args.push_back("--json");
  ChildResult json = RunZunmerge(json_args);
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const nlohmann::json j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["primary"]["storage_files_unnamable"]["count"], 0);
  EXPECT_EQ(j["secondary"]["storage_files_unnamable"]["count"], 7);
  EXPECT_EQ(j["secondary"]["storage_files_unnamable"]["names"][4], "CONIN$");
  EXPECT_EQ(j["secondary"]["guild_files_unnamable"]["count"], 3);

  std::vector<std::string> dry = merge;
  dry.insert(dry.end(), {"--dry-run", "--scratch", dir.path(), "--report", dir / "r.html"});
  ChildResult d = RunZunmerge(dry);
  ASSERT_EQ(d.exit_code, 0) << d.err;
  EXPECT_THAT(d.out, HasSubstr(line));
  const std::string page = os::ReadWholeFile(dir / "r.html").value_or("");
  EXPECT_THAT(page, HasSubstr("id=\"storage-unnamable\""));
  EXPECT_THAT(page, HasSubstr("<li>secondary <code>conout$.x</code></li>"));
  ASSERT_THAT(page, HasSubstr("id=\"guild-unnamable\""));
  EXPECT_THAT(page.substr(page.find("id=\"guild-unnamable\"")),
              HasSubstr("<li>secondary <code>aux</code></li><li>secondary <code>a:b</code></li>"
                        "<li>secondary <code>CONIN$</code></li></ul>"));
}

}  // namespace
}  // namespace zun::testing
