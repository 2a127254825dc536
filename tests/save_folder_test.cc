// A save folder holds one result. A run finds there nothing, or only what earlier runs of zunmerge
// wrote (with or without their completion record), and removes all of that before it writes; a
// folder holding anything else, a file-system root and the home folder are refused before
// anything is deleted. `gen` treats its sample folder the same way. `verify` calls a save folder
// whose run did not complete an incomplete merge, whatever the run got to write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/storage_file.h"
#include "e2e_support.h"
#include "merge/run_record.h"
#include "merge/run_settings.h"
#include "testing/merge_fixture.h"
#include "testing/test_dir.h"
#include "util/lock_record.h"
#include "util/os.h"
#include "util/text_file.h"
#include "verify/data_set.h"
#include "verify/dry_run.h"
#include "verify/verify.h"

namespace zun::testing {
namespace {

using Outcome = TMergeEngine::Outcome;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A storage file of one item with this serial.
std::string StorageOf(int32_t serial) {
  std::string content(StorageFileLayout::kCountSize + StorageFileLayout::kRecordSize, '\0');
  content[0] = 1;
  StorageItem(content, 0).SetSerial(serial);
  StorageItem(content, 0).SetItemKind(7);
  return content;
}

// An item with this serial in a slot of the record.
void PutItem(TCharDataRecord& r, ItemGroup group, int slot, int32_t serial) {
  r.Item(group, slot).SetSerial(serial);
  r.Item(group, slot).SetItemKind(1);
}

class SaveFolderTest : public MergeFixture {
 public:
  const TestDir& folder() const { return dir; }

  SaveFolderTest() {
    os::CreateDir(dir / "p/storage");
    settings.PrimaryStoraPath = dir / "p/storage/";
    Account(primary, "pa");
    PutItem(Character(primary, "pa", "Ba"), ItemGroup::kBagItems, 0, 5);
    Account(secondary, "sa");
    PutItem(Character(secondary, "sa", "Cy"), ItemGroup::kBagItems, 0, 6);
    WriteSets();
  }

  // Runs the merge of another data set into `save` (its own sources below dir/other/): a primary
  // "Ba" with a storage file, a guild and a text file, none of which the fixture's sets have.
  void MergeAnotherDataSet(const std::string& save) {
    TMergeSettings other = settings;
    const std::string o = dir / "other/";
    for (const char* d : {"", "p", "s", "p/storage", "p/guild", "p/guild/Guilds"}) {
      os::CreateDir(o + d);
    }
    other.PrimaryIdPath = o + "p/ID.DB";
    other.PrimaryHumPath = o + "p/Hum.DB";
    other.PrimaryZunPath = o + "p/Zun.DB";
    other.SecondlyIdPath = o + "s/ID.DB";
    other.SecondlyHumPath = o + "s/Hum.DB";
    other.SecondlyZunPath = o + "s/Zun.DB";
    other.PrimaryStoraPath = o + "p/storage/";
    other.PrimaryGuildPath = o + "p/guild/";
    other.SavePath = save;
    other.SetupPath = o + "!Setup.txt";
    WriteIdDb(other.PrimaryIdPath, {MakeAccount("oa", DaysAgo(1))});
    WriteHumDb(other.PrimaryHumPath, {MakeCharIndex("Ba", "oa", DaysAgo(10))});
    WriteZunDb(other.PrimaryZunPath, {MakeCharData("Ba", "oa", 50)});
    WriteIdDb(other.SecondlyIdPath, {});
    WriteHumDb(other.SecondlyHumPath, {});
    WriteZunDb(other.SecondlyZunPath, {});
    // Its serial stands far above the counters of the fixture's run.
    os::WriteWholeFile(other.PrimaryStoraPath + "Ba.DB", StorageOf(900000));
    SaveLines(testing::Files(), other.PrimaryGuildPath + "GuildList.txt", {"Old"});
    SaveLines(testing::Files(), other.PrimaryGuildPath + "Guilds/Old.txt", {"+Ba"});
    os::WriteWholeFile(o + "p/old.txt", "Ba\r\n");
    RecordingHost h;
    FixedClock c{Now()};
    TMergeEngine e(h, c);
    e.set_durable(false);
    e.text_pairs() = TextPairs{{o + "p/old.txt"}, {o + "p/old.txt"}};
    ASSERT_EQ(e.StartMerge(other), Outcome::kCompleted) << ::testing::PrintToString(h.errors);
    ASSERT_TRUE(os::FileExists(save + "无限仓库/Ba.DB"));
    ASSERT_TRUE(os::FileExists(save + kRunRecordName));
  }

  // Every file and folder of the sources (the counter file's folder left out: a run writes it).
  Tree Sources() const {
    return Without(Without(Without(SnapshotTree(dir.path()), "save/"), "other/"), "setup/");
  }
};

struct ContentsCase {
  const char* what;
  std::function<void(SaveFolderTest&, const std::string& save)> fill;
  // Empty: the run completes, and none of `gone` is left. Otherwise the run is refused with a
  // message holding each of `names`, and the save folder is as it was.
  std::vector<std::string> names;
  std::vector<std::string> gone;
};

void Write(const std::string& path, const std::string& content = "x") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  os::WriteWholeFile(path, content);
}

TEST_F(SaveFolderTest, WhatTheSaveFolderHoldsDecidesTheRun) {
  const ContentsCase cases[] = {
      {"empty", [](SaveFolderTest&, const std::string&) {}, {}, {}},
      {"earlier complete merge of another data set, with its record",
       [](SaveFolderTest& t, const std::string& save) { t.MergeAnotherDataSet(save); },
       {},
       {"无限仓库/Ba.DB", "GuildBase/Guilds/Old.txt", "GuildBase/GuildList.txt",
        "文本文件/old.txt"}},
      {"earlier run that left no record (cancelled or killed)",
       [](SaveFolderTest&, const std::string& save) {
         // The lock of a process that ended long ago (no process has such an id).
         Write(save + "zunmerge.lock", os::LockRecordText({os::lock_platform::HostName(), 999999999,
                                                           1, os::lock_platform::SystemName()}));
         for (const char* f :
              {"zunmerge-run.incomplete", "Zun.DB", "重名ID.txt", "zunmerge-run.json.zunmerge-tmp",
               "无限仓库/Ba.DB", "GuildBase/GuildList.txt", "GuildBase/Guilds/Old.txt",
               "GuildBase/Guilds/Old.ini", "文本文件/old.txt"}) {
           Write(save + f, "earlier");
         }
       },
       {},
       {"无限仓库/Ba.DB", "zunmerge-run.json.zunmerge-tmp", "GuildBase/GuildList.txt",
        "GuildBase/Guilds/Old.ini", "文本文件/old.txt", "zunmerge-run.incomplete",
        "zunmerge.lock"}},
      {"another server's databases, no mark of a run (a backup picked by mistake)",
       [](SaveFolderTest&, const std::string& save) {
         for (const char* f : {"ID.DB", "Hum.DB", "Zun.DB"}) Write(save + f, "backup");
       },
       {"保存目录不是空的, 也不是合并的结果", "Hum.DB", "ID.DB", "Zun.DB"},
       {}},
      {"a server's databases and side files, no mark of a run",
       [](SaveFolderTest&, const std::string& save) {
         for (const char* f : {"ID.DB", "Hum.DB", "Zun.DB", "付费列表.txt", "LimitItem.txt",
                               "BaiTan.Sell", "GuildBase/GuildList.txt"}) {
           Write(save + f, "backup");
         }
       },
       {"保存目录不是空的, 也不是合并的结果", "BaiTan.Sell"},
       {}},
      {"an earlier result's files with the mark of a run under way",
       [](SaveFolderTest&, const std::string& save) {
         for (const char* f : {"zunmerge-run.incomplete", "ID.DB", "Zun.DB"}) Write(save + f);
       },
       {},
       {"zunmerge-run.incomplete"}},
      {"a file of the operator's",
       [](SaveFolderTest&, const std::string& save) {
         Write(save + "Zun.DB", "earlier");
         Write(save + "notes.txt");
       },
       {"notes.txt"},
       {}},
      {"an index file beside a database (no run writes one)",
       [](SaveFolderTest&, const std::string& save) { Write(save + "ID.DB.idx"); },
       {"ID.DB.idx"},
       {}},
      {"a folder no run makes",
       [](SaveFolderTest&, const std::string& save) { Write(save + "backup/ID.DB"); },
       {"backup/"},
       {}},
      {"an empty folder no run makes",
       [](SaveFolderTest&, const std::string& save) {
         std::filesystem::create_directories(save + "new");
       },
       {"new/"},
       {}},
      {"a file of another name in a folder a run fills",
       [](SaveFolderTest&, const std::string& save) {
         Write(save + "GuildBase/Guilds/Old.txt");
         Write(save + "GuildBase/readme.md");
         Write(save + "无限仓库/Ba.bak");
       },
       {"GuildBase/readme.md", "无限仓库/Ba.bak"},
       {}},
      {"a link at a name a run writes, leading out of the folder",
       [](SaveFolderTest& t, const std::string& save) {
         Write(t.folder() / "outside.DB", "not the run's");
         std::filesystem::create_directories(save + "无限仓库");
         ASSERT_EQ(
             ::symlink((t.folder() / "outside.DB").c_str(), (save + "无限仓库/Ba.DB").c_str()), 0);
       },
       {"无限仓库/Ba.DB"},
       {}},
      {"a link at the top",
       [](SaveFolderTest& t, const std::string& save) {
         Write(t.folder() / "outside.DB", "not the run's");
         ASSERT_EQ(::symlink((t.folder() / "outside.DB").c_str(), (save + "Hum.DB").c_str()), 0);
       },
       {"Hum.DB"},
       {}},
      {"names with a backslash, which lead out of the folder where \\ separates (wine)",
       [](SaveFolderTest& t, const std::string& save) {
         t.MergeAnotherDataSet(save);
         Write(t.folder() / "outside.DB", "not the run's");
         // From save/N/无限仓库/ the name leads to the file beside save/.
         Write(save + "无限仓库/..\\..\\..\\outside.DB", "odd");
         Write(save + "GuildBase\\GuildList.txt", "odd");
       },
       {"..\\..\\..\\outside.DB", "GuildBase\\GuildList.txt"},
       {}},
      {"many files: the first five are named, and how many there are",
       [](SaveFolderTest&, const std::string& save) {
         for (char c = 'a'; c <= 'g'; ++c) Write(save + c + ".txt");
       },
       {"a.txt, b.txt, c.txt, d.txt, e.txt ... (共 7 个)"},
       {}},
  };
  int n = 0;
  for (const ContentsCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMergeSettings s = settings;
    s.SavePath = dir / ("save/" + std::to_string(n++) + "/");
    std::filesystem::create_directories(s.SavePath);
    c.fill(*this, s.SavePath);
    if (HasFatalFailure()) return;
    const Tree sources = Sources();
    const Tree before = SnapshotTree(s.SavePath);
    const Tree counters = SnapshotTree(dir / "setup");
    RecordingHost h;
    TMergeEngine e(h, clock);
    e.set_durable(false);
    const Outcome outcome = e.StartMerge(s);
    EXPECT_THAT(TreeDifferences(sources, Sources()), IsEmpty());
    if (c.names.empty()) {
      ASSERT_EQ(outcome, Outcome::kCompleted) << ::testing::PrintToString(h.errors);
      for (const std::string& f : c.gone) {
        EXPECT_EQ(os::TypeOf(s.SavePath + f, os::Links::kDoNotFollow), os::EntryType::kMissing)
            << f;
      }
      // Every file there is the run's, as its record says, and the result is sound.
      DataSetPaths paths = DataSetFromSettings(s, SettingsSet::kSave);
      NullHost quiet;
      VerifyResult r = VerifyDataSet(paths, quiet);
      EXPECT_EQ(r.finding_count(), 0)
          << (r.findings.empty() ? "" : r.findings[0].file + ": " + r.findings[0].detail);
      std::vector<std::string> present;
      for (const auto& [path, entry] : SnapshotTree(s.SavePath)) {
        if (!entry.folder) present.push_back(path);
      }
      std::vector<std::string> recorded = {kRunRecordName};
      for (const RunRecordFile& f : r.run_record->files) recorded.push_back(f.path);
      EXPECT_THAT(present, ::testing::UnorderedElementsAreArray(recorded));
    } else {
      EXPECT_EQ(outcome, Outcome::kRejected);
      ASSERT_EQ(h.errors.size(), 1u);
      EXPECT_THAT(h.errors[0], HasSubstr(s.SavePath));
      for (const std::string& name : c.names) EXPECT_THAT(h.errors[0], HasSubstr(name));
      EXPECT_THAT(TreeDifferences(before, SnapshotTree(s.SavePath)), IsEmpty());
      EXPECT_THAT(TreeDifferences(counters, SnapshotTree(dir / "setup")), IsEmpty());
      if (os::FileExists(dir / "outside.DB")) {
        EXPECT_EQ(os::ReadWholeFile(dir / "outside.DB").value(), "not the run's");
      }
    }
  }
}

// The stale storage file of an earlier merge's "Ba" would have become the new "Ba"'s storage.
TEST_F(SaveFolderTest, AnEarlierMergeOfAnotherDataSetLeavesNothingInTheResult) {
  MergeAnotherDataSet(settings.SavePath);
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  EXPECT_FALSE(os::FileExists(settings.SavePath + "无限仓库/Ba.DB"));
  EXPECT_FALSE(os::DirExists(settings.SavePath + "GuildBase"));
  EXPECT_FALSE(os::DirExists(settings.SavePath + "文本文件/old.txt"));
  NullHost quiet;
  EXPECT_EQ(VerifyDataSet(DataSetFromSettings(settings, SettingsSet::kSave), quiet).finding_count(),
            0);
}

// The counter file may lie in the save folder: it is the run's to rewrite, never an earlier
// result's to remove.
TEST_F(SaveFolderTest, TheCounterFileInTheSaveFolderStays) {
  settings.SetupPath = settings.SavePath + "!Setup.txt";
  os::WriteWholeFile(settings.SetupPath, "[Setup]\r\nItemNumber=100\r\n");
  settings.boRenumberItems = false;
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  RecordingHost h;
  TMergeEngine again(h, clock);
  ASSERT_EQ(again.StartMerge(settings), Outcome::kCompleted) << ::testing::PrintToString(h.errors);
  EXPECT_THAT(os::ReadWholeFile(settings.SetupPath).value(), HasSubstr("ItemNumber=10"));
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(SaveFolderTest, TheRootAndTheHomeFolderAreRefused) {
  os::CreateDir(dir / "home");
  ScopedEnv home("HOME", dir / "home");
  const std::pair<std::string, std::string> cases[] = {
      {"/", "根目录"},
      {dir / "save/../../../../../../../../../../", "根目录"},
      {dir / "home/", "主目录"},
      {dir / "save/../home/", "主目录"},
  };
  const Tree before = SnapshotTree(dir.path());
  for (const auto& [save, words] : cases) {
    TMergeSettings s = settings;
    s.SavePath = save;
    RecordingHost h;
    TMergeEngine e(h, clock);
    EXPECT_EQ(e.StartMerge(s), Outcome::kRejected) << save;
    ASSERT_EQ(h.errors.size(), 1u) << save;
    EXPECT_THAT(h.errors[0], HasSubstr(words)) << save;
  }
  EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());
}

// The dry run refuses what the real run refuses, with the same words, and makes nothing.
TEST_F(SaveFolderTest, TheDryRunRefusesTheSameFolder) {
  os::WriteWholeFile(settings.SavePath + "notes.txt", "");
  engine.StartMerge(settings);
  ASSERT_EQ(host.errors.size(), 1u);
  os::CreateDir(dir / "scratch");
  RecordingHost h;
  TMergeEngine e(h, clock);
  DryRunMerge dry(dir / "scratch");
  EXPECT_EQ(dry.Start(e, settings), Outcome::kRejected);
  EXPECT_EQ(h.errors, host.errors);
  EXPECT_THAT(SnapshotTree(dir / "scratch"), IsEmpty());
}

// ---- Through the command line -----------------------------------------------------------------

class SaveFolderCommandTest : public SaveFolderTest {
 protected:
  std::string RunIni(const TMergeSettings& s) {
    const std::string path = dir / "run.ini";
    os::WriteWholeFile(path, FormatRunSettings(s));
    return path;
  }
};

TEST_F(SaveFolderCommandTest, MergeAndItsDryRunRefuseAForeignFileWithExitOne) {
  os::WriteWholeFile(settings.SavePath + "ID.DB", "earlier");
  os::WriteWholeFile(settings.SavePath + "mine.txt", "");
  const std::string ini = RunIni(settings);
  const Tree before = SnapshotTree(dir.path());
  for (std::vector<std::string> args :
       {std::vector<std::string>{"merge", "--settings", ini, "--no-sync"},
        std::vector<std::string>{"merge", "--settings", ini, "--dry-run"}}) {
    ChildResult r = RunZunmerge(args);
    EXPECT_EQ(r.exit_code, 1) << args.back() << r.err;
    EXPECT_THAT(r.err, HasSubstr("mine.txt")) << args.back();
  }
  EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());
}

TEST_F(SaveFolderCommandTest, GenWritesOnlyIntoAnEarlierSample) {
  const std::string out = dir / "sample/";
  ASSERT_EQ(RunZunmerge({"gen", "--out", out, "--accounts", "20"}).exit_code, 0);
  // An earlier sample, with a merge of it (as `demo` leaves it) and a file of its storage that
  // the next sample does not write: accepted, and the stale file goes.
  ASSERT_EQ(RunZunmerge({"merge", "--settings", out + "run.ini", "--no-sync"}).exit_code, 0);
  os::WriteWholeFile(out + "primary/Market_Storage/Stale.DB", StorageOf(5));
  ChildResult again = RunZunmerge({"gen", "--out", out, "--accounts", "20"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_FALSE(os::FileExists(out + "primary/Market_Storage/Stale.DB"));
  EXPECT_TRUE(os::FileExists(out + "primary/ID.DB"));

  // Anything else: refused, nothing written.
  const std::pair<std::string, std::function<void(const std::string&)>> cases[] = {
      {"notes.txt",
       [](const std::string& target) { os::WriteWholeFile(target + "notes.txt", ""); }},
      {"primary/extra/",
       [](const std::string& target) { os::CreateDir(target + "primary/extra"); }},
      // A folder of servers' files that gen did not mark (a backup with a sample's layout).
      {"zunmerge-sample.txt",
       [](const std::string& target) { os::DeleteFile(target + "zunmerge-sample.txt"); }},
  };
  int n = 0;
  for (const auto& [foreign, add] : cases) {
    SCOPED_TRACE(foreign);
    const std::string target = dir / ("other" + std::to_string(n++) + "/");
    ASSERT_EQ(RunZunmerge({"gen", "--out", target, "--accounts", "20"}).exit_code, 0);
    add(target);
    const Tree before = SnapshotTree(target);
    for (const char* command : {"gen", "demo"}) {
      ChildResult r = RunZunmerge({command, "--out", target, "--accounts", "20"});
      EXPECT_EQ(r.exit_code, 1) << command << r.err;
      EXPECT_THAT(r.err, HasSubstr(foreign)) << command;
    }
    EXPECT_THAT(TreeDifferences(before, SnapshotTree(target)), IsEmpty());
  }
}

// After a run that did not complete, the save folder is an incomplete merge, whatever that run
// got to write: the verdict comes first, the data is not audited, and the exit is 1.
TEST_F(SaveFolderCommandTest, VerifyCallsAnUnfinishedSaveFolderAnIncompleteMerge) {
  for (int i = 0; i < 20; ++i) {
    Account(primary, "p" + std::to_string(i));
    Character(primary, "p" + std::to_string(i), "P" + std::to_string(i));
  }
  settings.PrimaryStoraPath.clear();
  WriteSets();
  RecordingHost stopping;
  stopping.terminate_after_steps = 1;
  TMergeEngine cancelled(stopping, clock);
  ASSERT_EQ(cancelled.StartMerge(settings), Outcome::kCancelled);
  const std::string& save = settings.SavePath;

  const std::pair<const char*, std::function<void()>> cases[] = {
      {"as the cancelled run left it", [] {}},
      {"the mark of the run gone, its lock file left (killed)",
       [&] {
         os::DeleteFile(save + "zunmerge-run.incomplete");
         os::WriteWholeFile(save + "zunmerge.lock", "");
       }},
      {"only one collision report",
       [&] {
         os::DeleteFile(save + "zunmerge.lock");
         os::WriteWholeFile(save + "重名人物.txt", "");
       }},
      {"only its storage folder",
       [&] {
         os::DeleteFile(save + "重名人物.txt");
         os::CreateDir(save + "无限仓库");
       }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    change();
    ChildResult v = RunZunmerge({"verify", save});
    EXPECT_EQ(v.exit_code, 1) << v.out << v.err;
    EXPECT_THAT(v.out, StartsWith("data set: " + save + " (incomplete merge"));
    EXPECT_THAT(v.out, HasSubstr("run-incomplete"));
    EXPECT_THAT(v.out, HasSubstr("verify: incomplete merge"));
  }

  // A server's own data folder is still a source set.
  ChildResult source = RunZunmerge({"verify", dir / "p"});
  EXPECT_THAT(source.out, StartsWith("data set: " + dir / "p (source set)"));
}

TEST_F(SaveFolderCommandTest, VerifyOfASaveFolderThatIsNotThereIsExitTwo) {
  settings.SavePath = dir / "never-made/";
  ChildResult v = RunZunmerge({"verify", "--settings", RunIni(settings), "--set", "save"});
  EXPECT_EQ(v.exit_code, 2) << v.out;
  EXPECT_THAT(v.err, HasSubstr("not found"));
  EXPECT_THAT(v.err, HasSubstr(dir / "never-made/"));
  EXPECT_FALSE(os::DirExists(dir / "never-made"));
}

}  // namespace
}  // namespace zun::testing
