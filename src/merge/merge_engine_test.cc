#include "merge/merge_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "merge/run_record.h"
#include "testing/merge_fixture.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/lock_record.h"

namespace zun::testing {
namespace {

using Outcome = TMergeEngine::Outcome;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class MergeRunTest : public MergeFixture {};

TEST_F(MergeRunTest, CollisionChainRenamesAgainstEveryNameMovedBefore) {
  Account(primary, "pa");
  Character(primary, "pa", "Bob");
  Account(secondary, "sa");
  Character(secondary, "sa", "Bob");
  Character(secondary, "sa", "Boba");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_EQ(Saved("重名人物.txt"), "Bob <==> Boba\r\nBoba <==> Bobaa\r\n");
  EXPECT_EQ(Saved("重名ID.txt"), "");
  EXPECT_EQ(Saved("重名行会.txt"), "");
  std::vector<std::string> names = SavedCharacterNames();
  EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Boba", "Bobaa"}));
  // Both name fields of both records follow the rename; the secondary mark is set.
  TCharDataRecord moved = SavedData("Bobaa");
  EXPECT_EQ(moved.KeyName(), "Bobaa");
  EXPECT_EQ(moved.SecondaryMark(), 5);
  EXPECT_EQ(SavedRecords<TCharIndexRecord>("Hum.DB")[2].KeyName(), "Bobaa");
  EXPECT_EQ(SavedData("Bob").SecondaryMark(), 0);
}

TEST_F(MergeRunTest, AccountCollisionsIgnoreLetterCaseAndKeepTheirCharacters) {
  Account(primary, "abc");
  Character(primary, "abc", "P1");
  Account(primary, "abca");
  Character(primary, "abca", "P2");
  Account(secondary, "ABC");
  Character(secondary, "ABC", "S1");
  Character(secondary, "ABC", "S2").SetAccountName("ABC");  // a data record with the capitals
  Account(secondary, "empty");  // a secondary account without characters is still written
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_EQ(Saved("重名ID.txt"), "ABC <==> ABCb\r\n");
  EXPECT_THAT(SavedAccountNames(), ElementsAre("abc", "abca", "ABCb", "empty"));
  // The renamed account's characters carry the new account name in both records, each in the
  // letter case the record held it in: the index in lower case, where the server (and a later
  // merge reading this result) looks for the login name lowered.
  EXPECT_EQ(SavedData("S1").AccountName(), "abcb");
  EXPECT_EQ(SavedData("S2").AccountName(), "ABCb");
  const auto index = SavedRecords<TCharIndexRecord>("Hum.DB");
  ASSERT_EQ(index.size(), 4u);
  EXPECT_EQ(index[2].AccountName(), "abcb");
  EXPECT_EQ(index[3].AccountName(), "abcb");

  // Read back as the primary of a further merge (a later step of a plan), the renamed account
  // still has its characters.
  const std::string first = settings.SavePath;
  settings.PrimaryIdPath = first + "ID.DB";
  settings.PrimaryHumPath = first + "Hum.DB";
  settings.PrimaryZunPath = first + "Zun.DB";
  settings.SavePath = dir / "again/";
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  EXPECT_EQ(SavedData("S1").AccountName(), "abcb");
  EXPECT_EQ(SavedData("S2").AccountName(), "ABCb");
}

TEST_F(MergeRunTest, GbkNamesThatFillTheirFieldGiveUpTheirLastCharacter) {
  const std::string account10 = Gbk("玩家一二三");
  const std::string name14 = Gbk("龙风云天剑侠客");
  Account(primary, account10);
  Character(primary, account10, name14);
  Account(secondary, account10);
  Character(secondary, account10, name14);
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_EQ(Saved("重名ID.txt"), account10 + " <==> " + account10.substr(0, 8) + "a\r\n");
  EXPECT_EQ(Saved("重名人物.txt"), name14 + " <==> " + name14.substr(0, 12) + "a\r\n");
}

TEST_F(MergeRunTest, CleanupFiltersAtTheirDayAndLevelLimits) {
  Account(primary, "pa");
  Character(primary, "pa", "Old35", 35, 90);                            // dropped
  Character(primary, "pa", "Young35", 35, 89);                          // kept
  Character(primary, "pa", "Old36", 36, 1000);                          // kept
  Character(primary, "pa", "Gone", 80, 1, /*deleted=*/true);            // dropped
  Character(primary, "pa", "Exempt", 1, 1000, true).SetKindMark(0x42);  // kept
  Account(secondary, "sa90", 90);  // login age applies to every secondary account
  Character(secondary, "sa90", "S90");
  Account(secondary, "sa89", 89.4);
  Character(secondary, "sa89", "S89");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_THAT(SavedCharacterNames(), ElementsAre("Young35", "Old36", "Exempt", "S89"));
  EXPECT_THAT(SavedAccountNames(), ElementsAre("pa", "sa89"));
  EXPECT_EQ(engine.stats().primary.characters_age_level, 1);
  EXPECT_EQ(engine.stats().primary.characters_deleted, 1);
  EXPECT_EQ(engine.stats().secondary.accounts_login_age, 1);
}

TEST_F(MergeRunTest, PrimaryLoginAgeFilterOnlyWhenTickedAndAccountsWithoutCharactersLeftOut) {
  Account(primary, "old", 200);
  Character(primary, "old", "OldOne");
  Account(primary, "nochars");
  settings.boCleanAccounts = false;
  ASSERT_EQ(Run(), Outcome::kCompleted);
  EXPECT_THAT(SavedAccountNames(), ElementsAre("old"));

  settings.boCleanAccounts = true;
  ASSERT_EQ(Run(), Outcome::kCompleted);
  EXPECT_TRUE(SavedAccountNames().empty());
}

TEST_F(MergeRunTest, SerialsRenumberInGroupOrderWithTheCountersFromTheSetupFile) {
  os::WriteWholeFile(settings.SetupPath, "[Other]\r\nx=1\r\n[Setup]\r\nItemNumber=500\r\n");
  settings.boRenumberItems = false;
  settings.PrimaryLimitPath = dir / "p/LimitItem.txt";
  settings.SecondlyLimitPath = dir / "s/LimitItem.txt";
  os::WriteWholeFile(settings.PrimaryLimitPath, "77\tprimary\r\n");
  os::WriteWholeFile(settings.SecondlyLimitPath,
                     "077\tnot this\r\n77\t2010-09-01\r\n1073741823 ex\r\n");
  Account(primary, "pa");
  TCharDataRecord& p = Character(primary, "pa", "P");
  p.Item(ItemGroup::kWornItems, 0).SetSerial(77);
  p.Item(ItemGroup::kWornItems, 0).SetItemKind(1);
  Account(secondary, "sa");
  TCharDataRecord& s = Character(secondary, "sa", "S");
  s.Item(ItemGroup::kBagItems, 2).SetSerial(1073741823);
  s.Item(ItemGroup::kBagItems, 2).SetItemKind(2);
  s.Item(ItemGroup::kWornItems, 0).SetSerial(77);
  s.Item(ItemGroup::kWornItems, 0).SetItemKind(3);
  s.Item(ItemGroup::kExtraWornItems, 1).SetSerial(-5);
  s.Item(ItemGroup::kExtraWornItems, 1).SetItemKind(4);
  s.Item(ItemGroup::kStorageItems, 0).SetSerial(9);  // empty slot: not renumbered
  ASSERT_EQ(Run(), Outcome::kCompleted);

  // Primary serials stay; the secondary ones are drawn worn, extra worn, bag, storage.
  TCharDataRecord pm = SavedData("P");
  EXPECT_EQ(pm.ItemSerial(ItemGroup::kWornItems, 0), 77);
  TCharDataRecord sm = SavedData("S");
  EXPECT_EQ(sm.ItemSerial(ItemGroup::kWornItems, 0), 500);
  EXPECT_EQ(sm.ItemSerial(ItemGroup::kExtraWornItems, 1), 501);
  EXPECT_EQ(sm.ItemSerial(ItemGroup::kBagItems, 2), 1073741823);  // from ItemNumberEx
  EXPECT_EQ(sm.ItemSerial(ItemGroup::kStorageItems, 0), 9);
  // The primary line stays with the item that keeps serial 77. "077" names serial 77 of the
  // secondary set, but no draw rewrote it: it would make whichever item draws 77 expire.
  EXPECT_EQ(Saved("LimitItem.txt"), "77\tprimary\r\n500 2010-09-01\r\n1073741823 ex\r\n");
  EXPECT_EQ(engine.stats().secondary.limit_lines_left_out, 1);
  EXPECT_EQ(os::ReadWholeFile(settings.SetupPath).value(),
            "[Other]\r\nx=1\r\n[Setup]\r\nItemNumber=502\r\nItemNumberEx=1073741824\r\n");
}

TEST_F(MergeRunTest, DuplicateItemsAreEmptiedBeforeRenumbering) {
  Account(primary, "pa");
  TCharDataRecord& p = Character(primary, "pa", "P");
  for (auto [group, slot] : {std::pair{ItemGroup::kWornItems, 0},
                             {ItemGroup::kBagItems, 3},
                             {ItemGroup::kBagItems, 5}}) {
    p.Item(group, slot).SetSerial(77);
    p.Item(group, slot).SetItemKind(1);
  }
  ASSERT_EQ(Run(), Outcome::kCompleted);
  TCharDataRecord m = SavedData("P");
  EXPECT_EQ(m.ItemKind(ItemGroup::kBagItems, 3), 0);
  EXPECT_EQ(m.ItemSerial(ItemGroup::kBagItems, 3), 77);  // an emptied copy keeps its serial
  EXPECT_EQ(m.ItemKind(ItemGroup::kBagItems, 5), 1);
  EXPECT_EQ(m.ItemSerial(ItemGroup::kWornItems, 0), 0);
  EXPECT_EQ(m.ItemSerial(ItemGroup::kBagItems, 5), 1);
}

TEST_F(MergeRunTest, CompanionLinksFollowTheNewNameOfABoundCharacter) {
  settings.boCompanionEdition = true;
  Account(primary, "pa");
  Character(primary, "pa", "B");
  Account(secondary, "sa");
  Character(secondary, "sa", "A").SetLinkedName1("B");
  Character(secondary, "sa", "B").SetLinkedName2("A");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_EQ(SavedData("A").LinkedName1(), "Ba");
  TCharDataRecord b = SavedData("Ba");
  EXPECT_EQ(b.LinkedName2(), "A");  // its own record is not changed by its own entry
  ASSERT_EQ(engine.CompanionRenames().size(), 1u);
  EXPECT_EQ(engine.CompanionRenames()[0].OldName, "B");
  EXPECT_EQ(host.statuses.back(), "合并完成...");
}

TEST_F(MergeRunTest, WithoutCompanionEditionLinksKeepTheOldName) {
  Account(primary, "pa");
  Character(primary, "pa", "B");
  Account(secondary, "sa");
  Character(secondary, "sa", "A").SetLinkedName1("B");
  Character(secondary, "sa", "B");
  ASSERT_EQ(Run(), Outcome::kCompleted);
  EXPECT_EQ(SavedData("A").LinkedName1(), "B");
  EXPECT_TRUE(engine.CompanionRenames().empty());
}

TEST_F(MergeRunTest, StorageFilesTravelUnderTheMergedNameWithFreshSerials) {
  settings.PrimaryStoraPath = dir / "p/store/";
  settings.SecondlyStoraPath = dir / "s/store/";
  os::CreateDir(dir / "p/store");
  os::CreateDir(dir / "s/store");
  auto storage = [](int32_t count, std::vector<std::pair<int32_t, uint16_t>> items) {
    std::string bytes(4 + 80 * items.size(), '\x07');
    EncodeInt32(reinterpret_cast<uint8_t*>(bytes.data()), count);
    for (size_t i = 0; i < items.size(); ++i) {
      uint8_t* item = reinterpret_cast<uint8_t*>(bytes.data()) + 4 + 80 * i + 24;
      EncodeInt32(item, items[i].first);
      EncodeFixed16(item + 4, items[i].second);
    }
    return bytes;
  };
  const std::string source = storage(2, {{10, 1}, {11, 0}});
  os::WriteWholeFile(dir / "p/store/Bob.DB", source);
  os::WriteWholeFile(dir / "s/store/Bob.DB", source);
  Account(primary, "pa");
  Character(primary, "pa", "Bob");
  Account(secondary, "sa");
  Character(secondary, "sa", "Bob");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  // Primary: renumbered (boRenumberItems) -> serial 0 for its one occupied item. Secondary: the
  // counter goes on at 1, and the file takes the new name.
  EXPECT_EQ(Saved("无限仓库/Bob.DB"), storage(2, {{0, 1}, {11, 0}}));
  EXPECT_EQ(Saved("无限仓库/Boba.DB"), storage(2, {{1, 1}, {11, 0}}));
  EXPECT_EQ(os::ReadWholeFile(dir / "s/store/Bob.DB").value(), source);
}

// "Ｂob" and "ｂob" are two characters (names compare case-insensitively in ASCII only) but one
// storage file where letter case does not count: the run ends rather than let the second
// character's storage replace the first's.
TEST_F(MergeRunTest, StorageFilesThatWouldBeOneFileWhereCaseDoesNotCountEndTheRun) {
  settings.PrimaryStoraPath = dir / "p/store/";
  settings.SecondlyStoraPath = dir / "s/store/";
  os::CreateDir(dir / "p/store");
  os::CreateDir(dir / "s/store");
  os::WriteWholeFile(dir / "p/store/Ｂob.DB", std::string(4, '\0'));
  os::WriteWholeFile(dir / "s/store/ｂob.DB", std::string(4, '\0'));
  Account(primary, "pa");
  Character(primary, "pa", Gbk("Ｂob"));
  Account(secondary, "sa");
  Character(secondary, "sa", Gbk("ｂob"));
  try {
    Run();
    FAIL() << "the run went through";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("人物 Ｂob 与 ｂob 的无限仓库文件"));
  }
}

// A character whose name is the system's other name of a storage file the run has written (an
// 8.3 short name, in any letter case where letter case does not count) would have its storage
// replace the other character's: the run ends naming both files, and no source changes. Where
// the platform gives no such names (Linux), the two files are two files and both are carried.
TEST_F(MergeRunTest, ACharacterNamedAsAnotherStorageFilesShortNameEndsTheRun) {
  settings.PrimaryStoraPath = dir / "p/store/";
  settings.SecondlyStoraPath = dir / "s/store/";
  // Asked of the file system, as it names a file "冰云x.DB" in a folder of its own.
  TestDir scratch;
  os::WriteWholeFile(scratch / "冰云x.DB", "");
  const std::string short_name = ShortNameOf(scratch / "冰云x.DB");
#if defined(_WIN32)
  ASSERT_FALSE(short_name.empty()) << "the file system gives no short names";
#else
  ASSERT_TRUE(short_name.empty());
#endif
  const std::string alias =
      short_name.empty() ? "__X~~HHV" : short_name.substr(0, short_name.rfind('.'));
  std::string lower_alias = alias;
  for (char& c : lower_alias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The bytes after a storage file's records are carried as they are: they tell the files apart.
  const std::string primary_file = std::string(4, '\0') + "primary";
  const std::string secondary_file = std::string(4, '\0') + "secondary";
  for (const std::string& name : {alias, lower_alias}) {
    SCOPED_TRACE(name);
    os::RemoveTree(dir / "p/store");
    os::RemoveTree(dir / "s/store");
    os::CreateDir(dir / "p/store");
    os::CreateDir(dir / "s/store");
    os::WriteWholeFile(dir / "p/store/冰云x.DB", primary_file);
    os::WriteWholeFile(dir / "s/store/" + name + ".DB", secondary_file);
    primary = {};
    secondary = {};
    Account(primary, "pa");
    Character(primary, "pa", Gbk("冰云x"));
    Account(secondary, "sa");
    Character(secondary, "sa", name);
    WriteSets();
    const auto primary_before = FilesBelow(dir / "p/");
    const auto secondary_before = FilesBelow(dir / "s/");
    RecordingHost run_host;
    TMergeEngine run(run_host, clock);
#if defined(_WIN32)
    try {
      run.StartMerge(settings);
      ADD_FAILURE() << "the run went through";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("冰云x.DB"));
      EXPECT_THAT(e.what(), HasSubstr(name + ".DB"));
    }
    EXPECT_EQ(Saved("无限仓库/冰云x.DB"), primary_file);
#else
    ASSERT_EQ(run.StartMerge(settings), Outcome::kCompleted);
    EXPECT_EQ(Saved("无限仓库/冰云x.DB"), primary_file);
    EXPECT_EQ(Saved("无限仓库/" + name + ".DB"), secondary_file);
#endif
    EXPECT_EQ(FilesBelow(dir / "p/"), primary_before);
    EXPECT_EQ(FilesBelow(dir / "s/"), secondary_before);
  }
}

TEST_F(MergeRunTest, TwoRunsWithTheSameClockWriteTheSameBytes) {
  settings.boCompanionEdition = true;
  Account(primary, "pa");
  Character(primary, "pa", "Bob").SetLinkedName1("Al");
  Character(primary, "pa", "Al");
  Account(secondary, "PA");
  Character(secondary, "PA", "Bob").SetLinkedName1("al");
  Character(secondary, "PA", "al").SetLinkedName2("Bob");
  ASSERT_EQ(Run(), Outcome::kCompleted);
  std::map<std::string, std::string> first;
  for (const auto& e : std::filesystem::recursive_directory_iterator(settings.SavePath)) {
    if (e.is_regular_file())
      first[e.path().string()] = os::ReadWholeFile(e.path().string()).value();
  }
  RecordingHost host2;
  TMergeEngine engine2(host2, clock);
  ASSERT_EQ(engine2.StartMerge(settings), Outcome::kCompleted);
  std::map<std::string, std::string> second;
  for (const auto& e : std::filesystem::recursive_directory_iterator(settings.SavePath)) {
    if (e.is_regular_file())
      second[e.path().string()] = os::ReadWholeFile(e.path().string()).value();
  }
  // Three databases, three reports, BaiTan.Sell and the completion record (which names the run's
  // clock, not the time it was written).
  EXPECT_EQ(first.size(), 8u);
  EXPECT_TRUE(first == second);
}

// The window keeps one engine for its life: a second run starts from fresh merged databases,
// empty collision lists, fresh name draws and fresh counters, and writes what the first wrote.
TEST_F(MergeRunTest, OneEngineRunsTwiceAsTheWindowDoes) {
  Account(primary, "pa");
  Character(primary, "pa", "Bob").Item(ItemGroup::kWornItems, 0).SetItemKind(1);
  Account(secondary, "sa");
  Character(secondary, "sa", "Bob").Item(ItemGroup::kWornItems, 0).SetItemKind(1);
  ASSERT_EQ(Run(), Outcome::kCompleted);
  EXPECT_EQ(SavedData("Boba").ItemSerial(ItemGroup::kWornItems, 0), 1);
  const std::string zun = Saved("Zun.DB");

  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  EXPECT_EQ(SavedCharacterNames(), (std::vector<std::string>{"Bob", "Boba"}));
  EXPECT_EQ(SavedData("Bob").ItemSerial(ItemGroup::kWornItems, 0), 0);
  EXPECT_EQ(SavedData("Boba").ItemSerial(ItemGroup::kWornItems, 0), 1);
  EXPECT_EQ(Saved("重名人物.txt"), "Bob <==> Boba\r\n");
  EXPECT_EQ(engine.CharacterRenames().size(), 1u);
  EXPECT_EQ(Saved("Zun.DB"), zun);
  EXPECT_EQ(engine.stats().primary.characters_moved, 1);
}

TEST_F(MergeRunTest, AnIndexFileThatFilesANameUnderAnotherRecordNeverMixesCharacters) {
  Account(primary, "pa");
  Character(primary, "pa", "Ann");
  Character(primary, "pa", "Ben");
  WriteSets();
  // A consistent-looking Zun.DB.idx with the two names swapped.
  TDbFileHeader header = WriteZunDb(settings.PrimaryZunPath, primary.data);
  WriteZunIndex(settings.PrimaryZunPath + ".idx",
                ZunIndexMatching(header, {{"Ann", 1}, {"Ben", 0}}));
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  EXPECT_TRUE(SavedCharacterNames().empty());
  EXPECT_EQ(engine.stats().primary.characters_unreadable, 2);
}

TEST_F(MergeRunTest, ProgressAndCancellationEveryFifthRecord) {
  for (int i = 0; i < 7; ++i) Account(primary, "p" + std::to_string(i));
  for (int i = 0; i < 3; ++i) Account(secondary, "s" + std::to_string(i));
  ASSERT_EQ(Run(), Outcome::kCompleted);
  EXPECT_EQ(host.progress_max, 2);
  EXPECT_EQ(host.steps, 3);  // 7 records: steps at 0 and 5; 3 records: at 0

  RecordingHost stopping;
  stopping.terminate_after_steps = 1;
  TMergeEngine engine2(stopping, clock);
  os::DeleteFile(settings.SavePath + "重名ID.txt");
  EXPECT_EQ(engine2.StartMerge(settings), Outcome::kCancelled);
  EXPECT_TRUE(stopping.closed);
  EXPECT_FALSE(os::FileExists(settings.SavePath + "重名ID.txt"));
}

// Every file below `folder`, by path, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file())
      files[e.path().string()] = os::ReadWholeFile(e.path().string()).value();
  }
  return files;
}

// A host whose window is closed as soon as the status line shows `stop_at`, and that keeps the
// status texts and messages in the order shown.
class StoppingHost : public RecordingHost {
 public:
  void SetStatus(const std::string& text) override {
    RecordingHost::SetStatus(text);
    shown.push_back("status: " + text);
    if (text == stop_at) stop_asked = true;
  }
  void ShowError(const std::string& text) override {
    RecordingHost::ShowError(text);
    shown.push_back("error: " + text);
  }
  bool IsTerminating() override { return stop_asked; }
  std::string stop_at;
  bool stop_asked = false;
  std::vector<std::string> shown;
};

TEST_F(MergeRunTest, AStopAskedForDuringTheChecksEndsTheRunBeforeAnythingIsDeleted) {
  Account(primary, "pa");
  Character(primary, "pa", "Bob").Item(ItemGroup::kWornItems, 0).SetItemKind(1);
  Account(secondary, "sa");
  Character(secondary, "sa", "Al");
  os::WriteWholeFile(settings.SetupPath, "[Setup]\r\nItemNumber=7\r\n");
  settings.boRenumberItems = false;
  // A guild member file: the snapshot of the sources looks at it.
  settings.PrimaryGuildPath = dir / "p/GuildBase/";
  std::filesystem::create_directories(dir / "p/GuildBase/Guilds");
  os::WriteWholeFile(dir / "p/GuildBase/Guilds/Old.txt", "+Bob\r\n");
  ASSERT_EQ(Run(), Outcome::kCompleted);
  const std::map<std::string, std::string> earlier = FilesBelow(settings.SavePath);
  const std::map<std::string, std::string> sources = FilesBelow(dir.path());
  ASSERT_TRUE(earlier.contains(settings.SavePath + kRunRecordName));
  // Each check before the earlier result's removal names itself at once; a stop asked for while
  // it runs (the window closed) ends the run at its next checkpoint.
  for (const char* stage :
       {"正在检查源文件...", "正在检查路径...", "正在检查保存目录...", "正在读取主库的物品ID...",
        "正在记录源文件...", "正在清理保存目录..."}) {
    SCOPED_TRACE(stage);
    StoppingHost stopping;
    stopping.stop_at = stage;
    TMergeEngine rerun(stopping, clock);
    EXPECT_EQ(rerun.StartMerge(settings), Outcome::kCancelled);
    EXPECT_TRUE(stopping.closed) << "the window closes";
    EXPECT_TRUE(stopping.errors.empty());
    EXPECT_EQ(stopping.statuses.front(), "正在检查源文件...");
    EXPECT_EQ(stopping.statuses.back(), stage);
    EXPECT_EQ(FilesBelow(settings.SavePath), earlier) << "nothing deleted, the lock let go";
    EXPECT_EQ(FilesBelow(dir.path()), sources);
  }
}

TEST_F(MergeRunTest, TheStatusLineNamesEachCheckBeforeItRuns) {
  Account(primary, "pa");
  WriteSets();
  struct Case {
    const char* title;
    std::function<void()> change;
    const char* status;  // the status shown when the check failed
  };
  const std::vector<Case> cases = {
      {"a source database missing", [&] { settings.SecondlyZunPath = dir / "s/nope.DB"; },
       "正在检查源文件..."},
      {"a stall file that is a folder", [&] { settings.PrimaryStallPath = dir / "p/"; },
       "正在检查路径..."},
      {"a save folder holding another file",
       [&] { os::WriteWholeFile(settings.SavePath + "notes.txt", "mine"); }, "正在检查保存目录..."},
  };
  const TMergeSettings plain = settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    settings = plain;
    c.change();
    StoppingHost host;
    TMergeEngine engine(host, clock);
    EXPECT_EQ(engine.StartMerge(settings), Outcome::kRejected);
    ASSERT_GE(host.shown.size(), 2u);
    EXPECT_EQ(host.shown.front(), "status: 正在检查源文件...");
    EXPECT_EQ(host.shown[host.shown.size() - 2], std::string("status: ") + c.status);
    EXPECT_THAT(host.shown.back(), ::testing::StartsWith("error: "));
    os::DeleteFile(settings.SavePath + "notes.txt");
  }
}

TEST_F(MergeRunTest, ASaveFolderInUseNamesTheHolderAndHowToClearAStaleLock) {
  Account(primary, "pa");
  const std::string lock_file = settings.SavePath + os::FolderLock::kLockFileName;
  os::WriteWholeFile(lock_file, os::LockRecordText({"far-away", 4242, 1765000000, "linux"}));
  EXPECT_EQ(Run(), Outcome::kRejected);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0],
            "保存目录正在被另一个合并使用: " + settings.SavePath +
                " (占用者: 机器 \"far-away\" 上的进程 4242, 系统 linux). 如果那个合并已经不在运行, "
                "且没有别的合并使用这个目录, 可以手动删除锁文件 " +
                lock_file + " 后再合并");
  // A lock file whose record cannot be read says so.
  os::WriteWholeFile(lock_file, "zunmerge lock\nhost=");
  host.errors.clear();
  EXPECT_EQ(Run(), Outcome::kRejected);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0], HasSubstr("(锁文件中没有可读的占用者记录). "));
  EXPECT_EQ(os::ReadWholeFile(lock_file), "zunmerge lock\nhost=") << "the lock stays";
}

struct RejectCase {
  const char* title;
  void (*change)(TMergeSettings&, const std::string& dir);
  std::string message;     // the whole message, or else
  std::string names = "";  // a text the message holds (a path, a reason)
};

TEST_F(MergeRunTest, InputChecksRejectBeforeAnythingIsDeleted) {
  std::vector<RejectCase> cases = {
      {"no primary ID.DB", [](TMergeSettings& s, const std::string&) { s.PrimaryIdPath = ""; },
       "ID.DB不能为空!"},
      {"no secondary Hum.DB", [](TMergeSettings& s, const std::string&) { s.SecondlyHumPath = ""; },
       "Hum.DB不能为空!"},
      {"no Zun.DB", [](TMergeSettings& s, const std::string&) { s.PrimaryZunPath = ""; },
       "Zun.DB不能为空!"},
      {"same ID.DB",
       [](TMergeSettings& s, const std::string&) { s.SecondlyIdPath = s.PrimaryIdPath; },
       "主库和存库不能相同(ID.DB)"},
      {"same Zun.DB",
       [](TMergeSettings& s, const std::string&) { s.SecondlyZunPath = s.PrimaryZunPath; },
       "主库和存库不能相同(Zun.DB)"},
      {"same guild folder",
       [](TMergeSettings& s, const std::string& d) {
         s.PrimaryGuildPath = s.SecondlyGuildPath = d + "g/";
       },
       "主库和存库不能相同(行会数据)"},
      {"same market folder",
       [](TMergeSettings& s, const std::string& d) {
         s.PrimarySellPath = s.SecondlySellPath = d + "m/";
       },
       "主库和存库不能相同(拍卖物品)"},
      {"empty save path", [](TMergeSettings& s, const std::string&) { s.SavePath = ""; },
       "保存目录不能为空!"},
      {"save path is a source folder",
       [](TMergeSettings& s, const std::string& d) { s.SavePath = d + "s"; },
       "保存目录不能是数据库所在目录!"},
      {"counter folder missing",
       [](TMergeSettings& s, const std::string& d) { s.SetupPath = d + "nowhere/!Setup.txt"; }, "",
       "nowhere/!Setup.txt"},
      {"counter file missing without renumbering",
       [](TMergeSettings& s, const std::string&) { s.boRenumberItems = false; },
       "无法找到!Setup.txt"},
      // A database that is not there, not a file or too short would make a set vanish.
      {"primary ID.DB missing",
       [](TMergeSettings& s, const std::string& d) { s.PrimaryIdPath = d + "p/NoSuch.DB"; }, "",
       "数据库文件不存在: "},
      {"secondary Hum.DB a folder",
       [](TMergeSettings& s, const std::string& d) { s.SecondlyHumPath = d + "s"; }, "",
       "这是一个文件夹"},
      {"primary Zun.DB shorter than its header",
       [](TMergeSettings& s, const std::string& d) {
         os::WriteWholeFile(d + "p/short.DB", std::string(123, '\0'));
         s.PrimaryZunPath = d + "p/short.DB";
       },
       "", "不是数据库: "},
      // Outputs aimed at sources.
      {"save path inside a source folder",
       [](TMergeSettings& s, const std::string& d) { s.SavePath = d + "p/merged/"; }, "",
       "保存目录不能位于数据库所在目录中"},
      {"time-limited list in the save directory",
       [](TMergeSettings& s, const std::string&) { s.SecondlyLimitPath = s.SavePath + "x.txt"; },
       "保存目录不能是源数据所在目录!"},
      {"stall file in a folder the run fills",
       [](TMergeSettings& s, const std::string&) {
         s.PrimaryStallPath = s.SavePath + "GuildBase/BaiTan.Sell";
       },
       "保存目录不能是源数据所在目录!"},
      {"counter file is a source database",
       [](TMergeSettings& s, const std::string&) { s.SetupPath = s.SecondlyIdPath; }, "",
       "!Setup.txt不能是源数据文件"},
      {"counter file is a time-limited list",
       [](TMergeSettings& s, const std::string& d) {
         os::WriteWholeFile(d + "setup/LimitItem.txt", "");
         s.PrimaryLimitPath = s.SetupPath = d + "setup/LimitItem.txt";
       },
       "", "!Setup.txt不能是源数据文件"},
      {"storage folder a file",
       [](TMergeSettings& s, const std::string&) { s.PrimaryStoraPath = s.PrimaryIdPath; }, "",
       "PrimaryStoraPath 不是文件夹"},
  };
#if !defined(_WIN32)
  // FIFOs and symbolic links: kinds of entries that Windows does not have.
  const RejectCase posix_cases[] = {
      {"secondary Zun.DB a FIFO",
       [](TMergeSettings& s, const std::string& d) {
         ::mkfifo((d + "s/fifo.DB").c_str(), 0666);
         s.SecondlyZunPath = d + "s/fifo.DB";
       },
       "", "不是普通文件"},
      {"save folder a link",
       [](TMergeSettings& s, const std::string& d) {
         os::CreateDir(d + "elsewhere");
         ::symlink((d + "elsewhere").c_str(), (d + "save-link").c_str());
         s.SavePath = d + "save-link/";
       },
       "", "save-link/"},
      {"guild output folder a link",
       [](TMergeSettings& s, const std::string& d) {
         os::CreateDir(d + "save2");
         ::symlink((d + "s").c_str(), (d + "save2/GuildBase").c_str());
         s.SavePath = d + "save2/";
       },
       "", "save2/GuildBase/"},
      {"side file a FIFO",
       [](TMergeSettings& s, const std::string& d) {
         ::mkfifo((d + "s/LimitItem.txt").c_str(), 0666);
         s.SecondlyLimitPath = d + "s/LimitItem.txt";
       },
       "", "s/LimitItem.txt"},
  };
  cases.insert(cases.end(), std::begin(posix_cases), std::end(posix_cases));
#endif
  WriteSets();
  os::WriteWholeFile(settings.SavePath + "ID.DB", "keep me");
  os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
  for (const auto& c : cases) {
    TMergeSettings s = settings;
    c.change(s, dir.path());
    RecordingHost h;
    TMergeEngine e(h, clock);
    EXPECT_EQ(e.StartMerge(s), Outcome::kRejected) << c.title;
    ASSERT_EQ(h.errors.size(), 1u) << c.title;
    if (!c.message.empty()) {
      EXPECT_EQ(h.errors[0], c.message) << c.title;
    } else {
      EXPECT_NE(h.errors[0].find(c.names), std::string::npos) << c.title << ": " << h.errors[0];
    }
    EXPECT_EQ(os::ReadWholeFile(settings.SavePath + "ID.DB").value(), "keep me") << c.title;
  }
}

TEST_F(MergeRunTest, TextPairsAreCheckedWithTheOtherInputs) {
  // The window keeps a line of Config.ini that is not a pair; the run refuses it, as a pair whose
  // file is not there, before anything is deleted.
  WriteSets();
  os::WriteWholeFile(settings.SavePath + "ID.DB", "keep me");
  os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
  os::WriteWholeFile(dir / "p/a.txt", "");
  const std::pair<TextPairs, std::string> cases[] = {
      {{{dir / "p/a.txt"}, {""}}, "第 1 个文本对缺少文件"},
      {{{dir / "p/a.txt", dir / "p/a.txt"}, {dir / "p/a.txt", dir / "s/b.txt"}},
       "找不到文本文件: " + dir / "s/b.txt"},
  };
  for (const auto& [pairs, message] : cases) {
    RecordingHost h;
    TMergeEngine e(h, clock);
    e.text_pairs() = pairs;
    EXPECT_EQ(e.StartMerge(settings), Outcome::kRejected) << message;
    EXPECT_THAT(h.errors, ElementsAre(message));
    EXPECT_EQ(Saved("ID.DB"), "keep me");
  }
}

TEST_F(MergeRunTest, MissingSourcesAreRefusedAndNeverCreated) {
  std::filesystem::remove_all(dir / "p");
  std::filesystem::remove_all(dir / "s");
  settings.SavePath = dir / "new/save";
  EXPECT_EQ(engine.StartMerge(settings), Outcome::kRejected);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "数据库文件不存在: " + settings.PrimaryIdPath);
  for (const char* folder : {"p", "s", "new"}) EXPECT_FALSE(std::filesystem::exists(dir / folder));
}

TEST_F(MergeRunTest, ConfiguredSidePathsThatDoNotExistAreSkippedAndListed) {
  settings.PrimaryGuildPath = dir / "p/nope/";
  settings.PrimaryStoraPath = dir / "p/nostore/";
  settings.SecondlyStoraPath = dir / "s/storage/";
  settings.PrimaryLimitPath = dir / "p/LimitItem.txt";
  os::WriteWholeFile(settings.PrimaryLimitPath, "");
  settings.SecondlyStallPath = dir / "s/BaiTan.Sell";
  EXPECT_EQ(Run(), Outcome::kCompleted);
  std::vector<std::string> missing;
  for (const MissingSidePath& m : engine.stats().missing_side_paths) {
    missing.push_back(m.setting + "=" + m.path);
  }
  EXPECT_THAT(missing, ElementsAre("PrimaryGuildPath=" + dir / "p/nope/",
                                   "PrimaryStoraPath=" + dir / "p/nostore/",
                                   "SecondlyStoraPath=" + dir / "s/storage/",
                                   "SecondlyStallPath=" + dir / "s/BaiTan.Sell"));
  // Without the primary guild list the guild stage is skipped whole: the secondary's guilds are
  // left out too. Every other missing path leaves out only its own set's data.
  std::vector<std::string> also;
  for (const MissingSidePath& m : engine.stats().missing_side_paths) {
    also.push_back(m.also_left_out);
  }
  EXPECT_THAT(also, ElementsAre("两个库的行会都不会被合并", "", "", ""));
  // The host was asked once, before the run, naming each path by its field and what else its
  // absence leaves out.
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0],
            "以下路径不存在, 其中的数据不会被合并:\n主库 行会目录: " + dir / "p/nope/" +
                " (两个库的行会都不会被合并)\n主库 无限仓库: " + dir / "p/nostore/" +
                "\n从库 无限仓库: " + dir / "s/storage/" +
                "\n从库 摆摊物品: " + dir / "s/BaiTan.Sell" + "\n\n是否仍然继续合并?");
}

TEST_F(MergeRunTest, NoToTheMissingSidePathsQuestionDeletesNothing) {
  Account(primary, "pa");
  Character(primary, "pa", "Bob");
  os::WriteWholeFile(settings.SavePath + "ID.DB", "earlier run");
  os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
  os::WriteWholeFile(settings.SavePath + kRunRecordName, "earlier record");
  os::WriteWholeFile(settings.SetupPath, "[Setup]\r\nItemNumber=7\r\n");
  settings.SecondlyStoraPath = dir / "s/Market_Storag";  // typed without its last letter
  host.answer = false;
  EXPECT_EQ(Run(), Outcome::kRejected);
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(Saved("ID.DB"), "earlier run");
  EXPECT_EQ(Saved(kRunRecordName), "earlier record");
  EXPECT_FALSE(os::FileExists(settings.SavePath + "Hum.DB"));
  EXPECT_EQ(os::ReadWholeFile(settings.SetupPath), "[Setup]\r\nItemNumber=7\r\n");

  // Without missing paths nothing is asked.
  settings.SecondlyStoraPath.clear();
  host.questions.clear();
  EXPECT_EQ(Run(), Outcome::kCompleted);
  EXPECT_TRUE(host.questions.empty());
}

#if !defined(_WIN32)
TEST_F(MergeRunTest, ARunErrorNamesTheFileAndEndsTheRunBeforeTheReports) {
  os::WriteWholeFile(dir / "p/quests.txt", "P\r\n");
  os::WriteWholeFile(dir / "s/quests.txt", "");
  engine.text_pairs().primary = {dir / "p/quests.txt"};
  engine.text_pairs().secondary = {dir / "s/quests.txt"};
  // A storage file that the data names and that is no regular file: never waited on, and the
  // run ends naming it.
  os::CreateDir(dir / "s/storage");
  ::mkfifo((dir / "s/storage/S.DB").c_str(), 0666);
  settings.SecondlyStoraPath = dir / "s/storage/";
  // With a primary storage folder the save directory has one to copy into; without, a storage
  // file is not copied and not read.
  os::CreateDir(dir / "p/storage");
  settings.PrimaryStoraPath = dir / "p/storage/";
  Account(primary, "pa");
  Character(primary, "pa", "P");
  Account(secondary, "sa");
  Character(secondary, "sa", "S");
  try {
    Run();
    FAIL() << "the run went through";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "s/storage/S.DB"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Saved("文本文件/quests.txt"), "P\r\n");
  EXPECT_FALSE(os::FileExists(settings.SavePath + "重名人物.txt"));
  EXPECT_THAT(SavedCharacterNames(), ElementsAre("P"));
}
#endif

}  // namespace
}  // namespace zun::testing
