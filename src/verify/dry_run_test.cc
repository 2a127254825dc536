/*
 * Tests DryRunMerge on a fixture with two source sets, guild folders, a counter file and the
 * leftovers of an earlier run in the save folder. The first test runs a dry merge on its own
 * engine and checks that the save folder, the setup folder and the scratch parent are as before.
 * It then runs the real merge on the fixture's engine and compares counters, item numbers, renames
 * and the written paths mapped back by RealPath. The other tests check that a rejection comes
 * before any scratch folder exists, and that a missing counter file stays missing while the path
 * mappings still hold.
 */
#include "verify/dry_run.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/merge_fixture.h"
#include "testing/test_dir.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::testing {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// Every file and folder below `folder`, with the bytes of each file.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // Keys are full paths in a sorted map, so two snapshots are equal only when the same files and
  // folders exist with the same bytes. A folder is marked "<folder>" and a file that cannot be
  // read "<unreadable>", so both still count.
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    out[path] =
        entry.is_directory() ? "<folder>" : os::ReadWholeFile(path).value_or("<unreadable>");
  }
  return out;
}

std::string Counts(const SetStats& s) {
  // All 21 counters of one side go into one line, so a mismatch prints every counter of both runs
  // at once.
  return fmt::format("{} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {}",
                     s.accounts_counted, s.accounts_read, s.accounts_written, s.accounts_renamed,
                     s.accounts_login_age, s.accounts_no_characters, s.accounts_refused,
                     s.characters_read, s.characters_moved, s.characters_renamed,
                     s.characters_deleted, s.characters_age_level, s.characters_unreadable,
                     s.characters_refused, s.duplicate_items, s.serials_drawn, s.storage_files,
                     s.stall_goods_left_out, s.sell_records_left_out, s.gold_records_left_out,
                     s.limit_lines_left_out);
}

class DryRunTest : public MergeFixture {
 protected:
  DryRunTest() {
    for (const char* d :
         {"p/GuildBase", "p/GuildBase/Guilds", "s/GuildBase", "s/GuildBase/Guilds", "scratch"}) {
      os::CreateDir(dir / d);
    }
    settings.PrimaryGuildPath = dir / "p/GuildBase/";
    settings.SecondlyGuildPath = dir / "s/GuildBase/";
    SaveLines(testing::Files(), dir / "p/GuildBase/GuildList.txt", {"Alpha"});
    SaveLines(testing::Files(), dir / "p/GuildBase/Guilds/Alpha.txt", {"+Bob"});
    SaveLines(testing::Files(), dir / "s/GuildBase/GuildList.txt", {"Alpha", "Beta"});
    SaveLines(testing::Files(), dir / "s/GuildBase/Guilds/Alpha.txt", {"+Bob", "+Cleo"});
    SaveLines(testing::Files(), dir / "s/GuildBase/Guilds/Beta.txt", {"+Dan"});

    Account(primary, "pa");
    Character(primary, "pa", "Bob").Item(ItemGroup::kWornItems, 0).SetItemKind(1);
    Account(secondary, "sa");
    Character(secondary, "sa", "Bob").Item(ItemGroup::kWornItems, 0).SetItemKind(1);
    Character(secondary, "sa", "Cleo");
    Account(secondary, "sb");
    Character(secondary, "sb", "Dan", /*level=*/1, /*created_days_ago=*/500);  // dropped
    Account(secondary, "PA");                                                  // collides with "pa"

    // The counters come from the counter file, which holds more than the two keys.
    settings.boRenumberItems = false;
    // ItemNumber sits in the second section of a CRLF file, and the first test expects the run to
    // start at 50 from it.
    os::WriteWholeFile(settings.SetupPath, "[Other]\r\nx=1\r\n[Setup]\r\nItemNumber=50\r\n");

    // What an earlier run left in the save directory: the real run removes it before it
    // writes, so the dry run does as if it were not there.
    os::WriteWholeFile(settings.SavePath + "Hum.DB", "old database");
    os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
    os::CreateDir(settings.SavePath + "GuildBase");
    SaveLines(testing::Files(), settings.SavePath + "GuildBase/GuildList.txt", {"Old"});
    os::CreateDir(settings.SavePath + "文本文件");
    os::WriteWholeFile(settings.SavePath + "文本文件/old.txt", "old\r\n");
    WriteSets();
  }
};

TEST_F(DryRunTest, ChangesNothingAndReportsWhatTheRealRunThenDoes) {
  const auto save_before = Snapshot(settings.SavePath);
  const auto setup_before = Snapshot(dir / "setup");

  // The dry run gets its own engine, host and clock, so the fixture's engine is still unused for
  // the real run that follows.
  FixedClock dry_clock{Now()};
  RecordingHost dry_host;
  TMergeEngine dry_engine{dry_host, dry_clock};
  std::vector<std::string> dry_files;
  {
    DryRunMerge dry(dir / "scratch");
    ASSERT_EQ(dry.Start(dry_engine, settings), TMergeEngine::Outcome::kCompleted);
    EXPECT_TRUE(os::FileExists(dry.scratch_settings().SavePath + "Zun.DB"));
    // RealPath needs the live object's scratch paths, so the written files are mapped inside the
    // block.
    for (const auto& f : dry_engine.stats().files_written) dry_files.push_back(dry.RealPath(f));
  }
  EXPECT_EQ(Snapshot(settings.SavePath), save_before);
  EXPECT_EQ(Snapshot(dir / "setup"), setup_before);
  EXPECT_THAT(Snapshot(dir / "scratch"), IsEmpty());

  // The real run, on the same settings and after the dry one, must change the save folder that the
  // dry run left as it was.
  ASSERT_EQ(engine.StartMerge(settings), TMergeEngine::Outcome::kCompleted);
  EXPECT_NE(Snapshot(settings.SavePath), save_before);
  const MergeStats& real = engine.stats();
  const MergeStats& dry = dry_engine.stats();
  EXPECT_EQ(Counts(dry.primary), Counts(real.primary));
  EXPECT_EQ(Counts(dry.secondary), Counts(real.secondary));
  // 50 comes from the counter file, since the fixture turns renumbering off.
  EXPECT_EQ(dry.item_number_start, 50);
  EXPECT_EQ(dry.item_number_start, real.item_number_start);
  EXPECT_EQ(dry.item_number_end, real.item_number_end);
  EXPECT_EQ(dry.item_number_ex_end, real.item_number_ex_end);
  EXPECT_EQ(dry.companion_links_updated, real.companion_links_updated);
  EXPECT_EQ(dry_engine.AccountRenames(), engine.AccountRenames());
  EXPECT_EQ(dry_engine.CharacterRenames(), engine.CharacterRenames());
  EXPECT_EQ(dry_engine.GuildRenames(), engine.GuildRenames());
  // Mapped back, the dry run's written files match the real ones path for path and in order.
  EXPECT_EQ(dry_files, real.files_written);
  // The run did meet what the save directory and the counter file hold.
  EXPECT_THAT(engine.AccountRenames(), SizeIs(1));
  EXPECT_THAT(engine.CharacterRenames(), SizeIs(1));
  EXPECT_THAT(engine.GuildRenames(), SizeIs(1));
  EXPECT_EQ(real.secondary.characters_age_level, 1);
}

TEST_F(DryRunTest, ARejectedRunMakesNoScratchFolder) {
  // A save folder inside a source's folder is rejected by the path checks, which run before any
  // scratch folder is made, so folder() stays empty and one error reaches the host.
  settings.SavePath = dir / "p/";  // the folder of a source database
  DryRunMerge dry(dir / "scratch");
  EXPECT_EQ(dry.Start(engine, settings), TMergeEngine::Outcome::kRejected);
  EXPECT_THAT(host.errors, SizeIs(1));
  EXPECT_EQ(dry.folder(), "");
  EXPECT_THAT(Snapshot(dir / "scratch"), IsEmpty());
}

TEST_F(DryRunTest, AMissingCounterFileStaysMissing) {
  os::DeleteFile(settings.SetupPath);
  {
    DryRunMerge dry(dir / "scratch");
    // Without renumbering the counters must come from the file: rejected as the real run is.
    EXPECT_EQ(dry.Start(engine, settings), TMergeEngine::Outcome::kRejected);
    EXPECT_THAT(host.errors, ::testing::ElementsAre("无法找到!Setup.txt"));
  }
  settings.boRenumberItems = true;
  {
    DryRunMerge dry(dir / "scratch");
    ASSERT_EQ(dry.Start(engine, settings), TMergeEngine::Outcome::kCompleted);
    EXPECT_EQ(dry.RealPath(dry.scratch_settings().SetupPath), settings.SetupPath);
    EXPECT_EQ(dry.RealPath(dry.scratch_settings().SavePath + "GuildBase/GuildList.txt"),
              settings.SavePath + "GuildBase/GuildList.txt");
    EXPECT_EQ(dry.RealPath("/elsewhere/x"), "/elsewhere/x");
    EXPECT_EQ(dry.RealPathsIn("held by " + dry.scratch_settings().SavePath + "Zun.DB and " +
                              dry.scratch_settings().SavePath + "BaiTan.Sell, counters in " +
                              dry.scratch_settings().SetupPath),
              "held by " + settings.SavePath + "Zun.DB and " + settings.SavePath +
                  "BaiTan.Sell, counters in " + settings.SetupPath);
  }
  // The real counter file is still absent: whatever the run made of it stayed in the scratch
  // folder.
  EXPECT_FALSE(os::FileExists(settings.SetupPath));
}

}  // namespace
}  // namespace zun::testing
