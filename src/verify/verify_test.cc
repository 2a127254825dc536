#include "verify/verify.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/records.h"
#include "merge/output_names.h"
#include "merge/run_record.h"
#include "sidedata/market.h"
#include "sidedata/stall_goods.h"
#include "testing/db_builder.h"
#include "testing/merge_fixture.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/sha256.h"
#include "util/text_file.h"

namespace zun::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string CountFirst(const std::vector<std::string>& records) {
  std::string out(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(records.size()));
  for (const auto& r : records) out += r;
  return out;
}

template <typename Record>
std::string Bytes(const Record& r) {
  return std::string(reinterpret_cast<const char*>(r.data()), Record::kSize);
}

std::string SellOff(std::string_view seller, int32_t serial, uint16_t kind) {
  TSellOffRecord r;
  r.SetSeller(seller);
  r.Item().SetSerial(serial);
  r.Item().SetItemKind(kind);
  return Bytes(r);
}

std::string Stall(std::string_view seller, int32_t serial, uint16_t kind) {
  TStallRecord r;
  r.SetSeller(seller);
  r.Item().SetSerial(serial);
  r.Item().SetItemKind(kind);
  return Bytes(r);
}

// An unlimited-storage file: a count, then 80-byte records with the item at 24.
std::string Storage(const std::vector<std::pair<int32_t, uint16_t>>& items) {
  std::vector<std::string> records;
  for (auto [serial, kind] : items) {
    std::string r(80, '\x07');
    EncodeInt32(reinterpret_cast<uint8_t*>(r.data()) + 24, serial);
    EncodeFixed16(reinterpret_cast<uint8_t*>(r.data()) + 28, kind);
    records.push_back(r);
  }
  return CountFirst(records);
}

void PutItem(TCharDataRecord& r, ItemGroup group, int slot, int32_t serial, uint16_t kind = 1) {
  r.Item(group, slot).SetSerial(serial);
  r.Item(group, slot).SetItemKind(kind);
}

// A small data set in the layout of a save directory that holds every kind of reference, all of
// them sound: tests damage one thing and expect exactly its findings.
struct SampleSet {
  SampleSet() {
    accounts = {MakeAccount("Alice", 45000), MakeAccount("bob", 45000)};
    for (const auto& [name, account] :
         {std::pair{"Hero", "alice"}, std::pair{"Mage", "alice"}, std::pair{"Rogue", "bob"}}) {
      index.push_back(MakeCharIndex(name, account, 45000));
      data.push_back(MakeCharData(name, account, 40));
    }
    PutItem(data[0], ItemGroup::kWornItems, 0, 100);
    PutItem(data[0], ItemGroup::kBagItems, 2, 101);
    PutItem(data[0], ItemGroup::kBagItems, 3, 100, /*kind=*/0);  // an emptied copy: not held
    PutItem(data[1], ItemGroup::kExtraWornItems, 0, 1073741900);
    PutItem(data[2], ItemGroup::kStorageItems, 5, 102);
    data[0].SetLinkedName1("Mage");
    data[1].SetLinkedName2("Hero");
    storage["Rogue"] = Storage({{103, 9}, {100, 0}});
    sell = {SellOff("Hero", 104, 2), SellOff("Hero", 101, 0)};
    gold = {SellOff("Rogue", 105, 3)};
    stall = {Stall("Mage", 106, 4)};
    guild_list = {"Knights", ""};
    guild_members["Knights"] = {"#notice", "+Hero", "+Rogue"};
    limit = {"100\t2027-01-01", "106 x"};
    paid = {"ALICE,100"};
    setup = {"[Setup]", "ItemNumber=200", "ItemNumberEx=1073742000"};
  }

  DataSetPaths Write(const TestDir& dir) const {
    const std::string& d = dir.path();
    WriteIdDb(d + "ID.DB", accounts);
    WriteHumDb(d + "Hum.DB", index);
    WriteZunDb(d + "Zun.DB", data);
    // A merge result keeps storage and market files where a merge writes them; a source set
    // where a server keeps them.
    const std::string storage_dir = merge_result ? "无限仓库/" : "Market_Storage/";
    const std::string sell_dir = merge_result ? "" : "Market_SellOff/";
    os::CreateDir(d + storage_dir);
    if (!sell_dir.empty()) os::CreateDir(d + sell_dir);
    for (const auto& [name, content] : storage)
      os::WriteWholeFile(d + storage_dir + name + ".DB", content);
    os::WriteWholeFile(d + sell_dir + "UserSellOff.sell", CountFirst(sell));
    os::WriteWholeFile(d + sell_dir + "UserSellOff.gold", CountFirst(gold));
    os::WriteWholeFile(d + "BaiTan.Sell", CountFirst(stall));
    os::CreateDir(d + "GuildBase");
    os::CreateDir(d + "GuildBase/Guilds");
    SaveLines(testing::Files(), d + "GuildBase/GuildList.txt", guild_list);
    for (const auto& [name, lines] : guild_members) {
      SaveLines(testing::Files(), d + "GuildBase/Guilds/" + name + ".txt", lines);
    }
    SaveLines(testing::Files(), d + "LimitItem.txt", limit);
    SaveLines(testing::Files(), d + "付费列表.txt", paid);
    SaveLines(testing::Files(), d + "!Setup.txt", setup);
    if (merge_result) {
      for (const char* report : {"重名ID.txt", "重名人物.txt", "重名行会.txt"}) {
        os::WriteWholeFile(d + report, "");
      }
      WriteRecordOfEveryOutput(d);
    }
    return DataSetInFolder(d);
  }

  // A completion record that lists every file of `folder` that a merge writes, as it is now.
  static void WriteRecordOfEveryOutput(const std::string& folder) {
    std::vector<RunRecordFile> files;
    // Paths as UTF-8 on every platform, named with "/" as the record names them.
    const std::filesystem::path root(std::u8string(folder.begin(), folder.end()));
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      const std::u8string name = e.path().lexically_relative(root).generic_u8string();
      const std::string rel(name.begin(), name.end());
      if (!e.is_regular_file() || !IsMergeOutput(rel)) continue;
      FileDigest digest = DigestFile(folder + rel);
      files.push_back({rel, digest.size, digest.sha256});
    }
    os::WriteWholeFile(folder + kRunRecordName,
                       RunRecordJson(TMergeSettings{}, 46000.5, MergeStats{}, 0, 0, 0, files));
  }

  std::vector<TAccountRecord> accounts;
  std::vector<TCharIndexRecord> index;
  std::vector<TCharDataRecord> data;
  std::map<std::string, std::string> storage;  // character -> file content
  std::vector<std::string> sell, gold, stall;
  Lines guild_list;
  std::map<std::string, Lines> guild_members;
  Lines limit, paid, setup;
  bool merge_result = false;
};

// "kind file record name slot", the file relative to the data set's folder, written with "/".
std::vector<std::string> Describe(const std::vector<VerifyFinding>& findings, const TestDir& dir) {
  std::vector<std::string> out;
  for (const VerifyFinding& f : findings) {
    std::string file = f.file.starts_with(dir.path()) ? f.file.substr(dir.path().size()) : f.file;
    std::replace(file.begin(), file.end(), os::Separator(), '/');
    out.push_back(fmt::format("{} {} {} {} {}", FindingKindId(f.kind), file, f.record,
                              Printable(f.name), f.slot));
  }
  return out;
}

VerifyResult Verify(const DataSetPaths& paths) {
  NullHost host;
  return VerifyDataSet(paths, host);
}

TEST(VerifyTest, SoundSetHasNoFindingsAndIsCountedWhole) {
  TestDir dir;
  VerifyResult r = Verify(SampleSet().Write(dir));
  EXPECT_THAT(Describe(r.findings, dir), IsEmpty());
  EXPECT_THAT(Describe(r.notes, dir), IsEmpty());
  EXPECT_EQ(r.item_number, 200);
  EXPECT_EQ(r.item_number_ex, 1073742000);
  const DataSetCounts& c = r.counts;
  EXPECT_EQ(c.accounts, 2);
  EXPECT_EQ(c.characters, 3);
  EXPECT_EQ(c.character_data, 3);
  EXPECT_EQ(c.items, 4);
  EXPECT_EQ(c.storage_files, 1);
  EXPECT_EQ(c.storage_items, 1);
  EXPECT_EQ(c.market_records, 2);
  EXPECT_EQ(c.stall_records, 1);
  EXPECT_EQ(c.guilds, 1);
  EXPECT_EQ(c.guild_members, 2);
  EXPECT_EQ(c.limit_lines, 2);
  EXPECT_EQ(c.paid_lines, 1);

  // The cheap counts agree with the audit's where they read the same files.
  DataSetCounts cheap = CountDataSet(DataSetInFolder(dir.path()));
  EXPECT_EQ(cheap.accounts, 2);
  EXPECT_EQ(cheap.characters, 3);
  EXPECT_EQ(cheap.market_records, 2);
  EXPECT_EQ(cheap.stall_records, 1);
  EXPECT_EQ(cheap.guilds, 1);
  EXPECT_EQ(cheap.limit_lines, 2);
  EXPECT_EQ(cheap.paid_lines, 1);
  EXPECT_EQ(cheap.items, 0);
}

struct FaultCase {
  const char* label;
  std::function<void(SampleSet&)> damage;
  std::vector<std::string> findings;  // as Describe() writes them
};

TEST(VerifyTest, EachFaultIsFoundWhereItIs) {
  const FaultCase cases[] = {
      {"a Hum.DB record without its Zun.DB record",
       [](SampleSet& s) { s.index.push_back(MakeCharIndex("Ghost", "bob", 45000)); },
       {"hum-without-zun Hum.DB 3 Ghost KeyName"}},
      {"a Zun.DB record without its Hum.DB record",
       [](SampleSet& s) { s.index.erase(s.index.begin() + 2); },
       {"zun-without-hum Zun.DB 2 Rogue KeyName"}},
      {"partners of different letter case and CharName",
       [](SampleSet& s) {
         s.index[2].SetKeyName("ROGUE");
         s.data[0].SetCharName("Hera");
       },
       {"name-mismatch Zun.DB 0 Hero CharName", "name-mismatch Zun.DB 2 Rogue CharName"}},
      {"partners naming different accounts",
       [](SampleSet& s) { s.data[2].SetAccountName("alice"); },
       {"account-mismatch Zun.DB 2 Rogue AccountName"}},
      {"an account missing from ID.DB, and one that is there in other letter case only",
       [](SampleSet& s) {
         s.index[2].SetAccountName("BOB");  // ID.DB holds "bob": neither it nor lower-cased
         s.data[2].SetAccountName("BOB");
         s.index.push_back(MakeCharIndex("Ghost", "carol", 45000));
         s.data.push_back(MakeCharData("Ghost", "carol", 1));
       },
       {"account-missing Hum.DB 2 Rogue AccountName",
        "account-missing Hum.DB 3 Ghost AccountName"}},
      {"names held twice without regard to letter case",
       [](SampleSet& s) {
         s.accounts.push_back(MakeAccount("ALICE", 45000));
         s.index.push_back(MakeCharIndex("hero", "bob", 45000));
         s.data.push_back(MakeCharData("hero", "bob", 1));
       },
       {"duplicate-name ID.DB 2 ALICE AccountName", "duplicate-name Hum.DB 3 hero KeyName",
        "duplicate-name Zun.DB 3 hero KeyName"}},
      {"one serial in a character, a storage file, the market and the stall goods",
       [](SampleSet& s) {
         PutItem(s.data[2], ItemGroup::kBagItems, 0, 101);
         s.storage["Rogue"] = Storage({{103, 9}, {101, 1}});
         s.gold.push_back(SellOff("Rogue", 101, 1));
         s.stall.push_back(Stall("Mage", 101, 1));
       },
       {"duplicate-serial Zun.DB 2 Rogue BagItems[0]",
        "duplicate-serial Market_Storage/Rogue.DB 1 Rogue ",
        "duplicate-serial Market_SellOff/UserSellOff.gold 1 Rogue ",
        "duplicate-serial BaiTan.Sell 1 Mage "}},
      {"serials the counter file would hand out again",
       [](SampleSet& s) {
         s.setup = {"[Setup]", "ItemNumber=104", "ItemNumberEx=1073741900"};
       },
       {"serial-not-below-counter Zun.DB 1 Mage ExtraWornItems[0]",
        "serial-not-below-counter Market_SellOff/UserSellOff.sell 0 Hero ",
        "serial-not-below-counter Market_SellOff/UserSellOff.gold 0 Rogue ",
        "serial-not-below-counter BaiTan.Sell 0 Mage "}},
      {"companion links to another account and to nobody",
       [](SampleSet& s) {
         s.data[0].SetLinkedName1("Rogue");
         s.data[1].SetLinkedName2("hero");  // links compare exactly
       },
       {"link-other-account Zun.DB 0 Hero LinkedName1", "link-missing Zun.DB 1 Mage LinkedName2"}},
      {"a guild without its member file, a member who is no character",
       [](SampleSet& s) {
         s.guild_list.push_back("Ghosts");
         s.guild_members["Knights"].push_back("+Nobody");
         s.guild_members["Knights"].push_back("Rogue2");  // not a member line
       },
       {"guild-member-missing GuildBase/Guilds/Knights.txt 4 Nobody ",
        "guild-file-missing GuildBase/GuildList.txt 3 Ghosts "}},
      {"time-limited lines of no item",
       [](SampleSet& s) {
         s.limit = {"100 a", "", "107\tb", "x107 c", "103 storage"};
       },
       {"limit-serial-unheld LimitItem.txt 3  ", "limit-serial-unheld LimitItem.txt 4  "}},
      {"stall goods of a seller who is no character",
       [](SampleSet& s) {
         s.stall.push_back(Stall("hero", 120, 2));  // sellers compare exactly
       },
       {"seller-missing BaiTan.Sell 1 hero "}},
      {"a paid-list line of no account",
       [](SampleSet& s) {
         s.paid = {"alice\t1", "carol,5"};
       },
       {"paid-account-missing 付费列表.txt 2 carol "}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.label);
    TestDir dir;
    SampleSet set;
    c.damage(set);
    VerifyResult r = Verify(set.Write(dir));
    EXPECT_EQ(Describe(r.findings, dir), c.findings);
    EXPECT_THAT(r.notes, IsEmpty());
    EXPECT_EQ(r.finding_count(), static_cast<int64_t>(c.findings.size()));
  }
}

TEST(VerifyTest, FindingsSayWhatIsWrong) {
  TestDir dir;
  SampleSet set;
  PutItem(set.data[2], ItemGroup::kWornItems, 8, 1073741900);
  set.data[0].SetLinkedName1("Rogue");
  VerifyResult r = Verify(set.Write(dir));
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].detail,
            "the companion \"Rogue\" belongs to the account \"bob\", not to \"alice\"");
  EXPECT_EQ(r.findings[1].detail, "serial 1073741900 is also held by " + dir.path() +
                                      "Zun.DB record 1 (\"Mage\") ExtraWornItems[0]");
  EXPECT_EQ(r.findings[1].slot, "WornItems[8]");
}

TEST(VerifyTest, DanglingReferencesAreNotesInAMergeResult) {
  TestDir dir;
  SampleSet set;
  set.merge_result = true;
  set.data[1].SetLinkedName2("Dropped");
  set.guild_members["Knights"].push_back("+Dropped");
  set.limit.push_back("note: no serial here");
  set.paid.push_back("gone,1");
  // A link to a dropped character can name a character of another account that moved in under
  // that name.
  set.data[0].SetLinkedName1("Rogue");
  VerifyResult r = Verify(set.Write(dir));
  EXPECT_THAT(Describe(r.findings, dir), ElementsAre());
  EXPECT_THAT(
      Describe(r.notes, dir),
      ElementsAre("link-other-account Zun.DB 0 Hero LinkedName1",
                  "link-missing Zun.DB 1 Mage LinkedName2", "limit-serial-unheld LimitItem.txt 3  ",
                  "guild-member-missing GuildBase/Guilds/Knights.txt 4 Dropped ",
                  "paid-account-missing 付费列表.txt 2 gone "));
  for (const VerifyFinding& n : r.notes) EXPECT_EQ(n.severity, Severity::kNote);
  EXPECT_EQ(r.note_count(), 5);
  EXPECT_EQ(r.finding_count(), 0);

  // In a source set each of them is a finding.
  TestDir source_dir;
  set.merge_result = false;
  EXPECT_EQ(Verify(set.Write(source_dir)).finding_count(), 5);
}

// A merge carries stall goods, market records and time-limited lines only with the character
// or item they belong to: in its result, one left behind is a finding, not a note.
TEST(VerifyTest, SideEntriesOfNothingAreFindingsInAMergeResult) {
  TestDir dir;
  SampleSet set;
  set.merge_result = true;
  set.stall.push_back(Stall("Dropped", 101, 2));
  set.limit.push_back("555 dropped item");
  VerifyResult r = Verify(set.Write(dir));
  EXPECT_THAT(Describe(r.findings, dir), ElementsAre("seller-missing BaiTan.Sell 1 Dropped ",
                                                     "duplicate-serial BaiTan.Sell 1 Dropped ",
                                                     "limit-serial-unheld LimitItem.txt 3  "));
  EXPECT_THAT(r.notes, IsEmpty());
}

TEST(VerifyTest, DatabasesShorterThanTheirHeadersAreFindings) {
  TestDir dir;
  SampleSet set;
  DataSetPaths paths = set.Write(dir);
  WriteZunDb(paths.zun_db, set.data, /*record_count_override=*/5);
  os::WriteWholeFile(paths.id_db, std::string(100, '\0'));
  VerifyResult r = Verify(paths);
  // Without accounts every character's account is missing, and the paid line's too.
  EXPECT_THAT(
      Describe(r.findings, dir),
      ElementsAre("database-cut-short ID.DB -1  ", "account-missing Hum.DB 0 Hero AccountName",
                  "account-missing Hum.DB 1 Mage AccountName",
                  "account-missing Hum.DB 2 Rogue AccountName", "database-cut-short Zun.DB -1  ",
                  "paid-account-missing 付费列表.txt 1 ALICE "));
  EXPECT_EQ(r.findings[0].detail,
            "not an account database: the file is shorter than its 124-byte header (100 bytes)");
  EXPECT_EQ(r.findings[4].detail,
            "the file ends after record 2: header counts 5 records, the file holds 3");
  EXPECT_EQ(r.counts.character_data, 3);
}

// A database of another kind in a set is said to be one first, with the merge's words.
TEST(VerifyTest, ADatabaseOfAnotherKindIsAFinding) {
  TestDir dir;
  SampleSet set;
  DataSetPaths paths = set.Write(dir);
  os::WriteWholeFile(paths.hum_db, os::ReadWholeFile(paths.id_db).value());
  VerifyResult r = Verify(paths);
  ASSERT_FALSE(r.findings.empty());
  EXPECT_EQ(FindingKindId(r.findings[0].kind), std::string("database-cut-short"));
  EXPECT_EQ(r.findings[0].file, paths.hum_db);
  EXPECT_EQ(r.findings[0].detail.rfind("not a character index database: header counts ", 0), 0u)
      << r.findings[0].detail;
}

TEST(VerifyTest, UnusedRecordsAreNotCharacters) {
  TestDir dir;
  SampleSet set;
  TCharIndexRecord deleted_index = MakeCharIndex("Old", "nobody", 45000);
  deleted_index.SetDeleted(1);
  set.index.push_back(deleted_index);
  set.index.push_back(MakeCharIndex("", "nobody", 45000));
  TCharDataRecord deleted_data = MakeCharData("Gone", "nobody", 1);
  deleted_data.SetDeleted(1);
  PutItem(deleted_data, ItemGroup::kWornItems, 0, 100);  // a free slot's items are no items
  set.data.push_back(deleted_data);
  VerifyResult r = Verify(set.Write(dir));
  EXPECT_THAT(r.findings, IsEmpty());
  EXPECT_EQ(r.counts.characters, 3);
  EXPECT_EQ(r.counts.character_data, 3);
}

TEST(VerifyTest, OnlyTheFirstFindingsOfAKindAreKeptAndAllAreCounted) {
  TestDir dir;
  SampleSet set;
  for (int slot = 0; slot < 5; ++slot) PutItem(set.data[2], ItemGroup::kBagItems, slot, 7);
  NullHost host;
  VerifyResult r = VerifyDataSet(set.Write(dir), host, VerifyOptions{.max_per_kind = 2});
  EXPECT_THAT(Describe(r.findings, dir),
              ElementsAre("duplicate-serial Zun.DB 2 Rogue BagItems[1]",
                          "duplicate-serial Zun.DB 2 Rogue BagItems[2]"));
  EXPECT_EQ(r.finding_totals[static_cast<size_t>(FindingKind::kDuplicateSerial)], 4);
  EXPECT_EQ(r.finding_count(), 4);
}

TEST(VerifyTest, WithoutCounterFileSerialsAreNotComparedWithCounters) {
  TestDir dir;
  SampleSet set;
  DataSetPaths paths = set.Write(dir);
  os::DeleteFile(dir / "!Setup.txt");
  paths = DataSetInFolder(dir.path());
  VerifyResult r = Verify(paths);
  EXPECT_FALSE(r.item_number.has_value());
  EXPECT_THAT(r.findings, IsEmpty());

  // Keys that are missing stand at the values a merge starts from.
  SaveLines(testing::Files(), dir / "!Setup.txt", {"[Setup]"});
  r = Verify(DataSetInFolder(dir.path()));
  EXPECT_EQ(r.item_number, 0);
  EXPECT_EQ(r.item_number_ex, 1073741823);
  EXPECT_EQ(r.finding_count(), 8);  // every item
}

TEST(VerifyTest, MissingDatabaseOrCancelledAuditIsAnError) {
  TestDir dir;
  DataSetPaths paths = SampleSet().Write(dir);
  os::DeleteFile(paths.hum_db);
  try {
    Verify(paths);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr(paths.hum_db));
  }

  paths = SampleSet().Write(dir);
  CountingHost cancelling(/*terminate_after=*/0);
  EXPECT_THROW(VerifyDataSet(paths, cancelling), Error);
}

TEST(DataSetTest, FolderLayouts) {
  TestDir dir;
  // A server's own layout.
  os::CreateDir(dir / "Market_Storage");
  os::CreateDir(dir / "Market_SellOff");
  DataSetPaths server = DataSetInFolder(dir.path().substr(0, dir.path().size() - 1));
  EXPECT_EQ(server.id_db, dir / "ID.DB");
  EXPECT_EQ(server.storage_dir, dir / os::Native("Market_Storage/"));
  EXPECT_EQ(server.sell_dir, dir / os::Native("Market_SellOff/"));
  EXPECT_EQ(server.guild_dir, "");
  EXPECT_EQ(server.limit_file, "");
  EXPECT_FALSE(server.merge_result);
  EXPECT_EQ(server.save_dir, "");

  // A run killed before its reports leaves its lock file: the folder is a save directory.
  os::WriteWholeFile(dir / os::FolderLock::kLockFileName, "");
  EXPECT_EQ(DataSetInFolder(dir.path()).save_dir, dir.path());
  os::DeleteFile(dir / os::FolderLock::kLockFileName);

  // A save directory after a run.
  os::CreateDir(dir / "无限仓库");
  os::WriteWholeFile(dir / "UserSellOff.gold", "");
  for (const char* report : {"重名ID.txt", "重名人物.txt", "重名行会.txt"}) {
    os::WriteWholeFile(dir / report, "");
  }
  DataSetPaths save = DataSetInFolder(dir.path());
  EXPECT_EQ(save.storage_dir, dir / os::Native("无限仓库/"));
  EXPECT_EQ(save.sell_dir, dir.path());
  EXPECT_TRUE(save.merge_result);

  TMergeSettings s;
  s.SecondlyIdPath = dir / "s/ID.DB";
  s.SecondlySellPath = dir / "s/sell/";
  s.SavePath = dir.path();
  s.SetupPath = dir / "!Setup.txt";
  DataSetPaths secondary = DataSetFromSettings(s, SettingsSet::kSecondary);
  EXPECT_EQ(secondary.id_db, dir / "s/ID.DB");
  EXPECT_EQ(secondary.sell_dir, dir / "s/sell/");
  EXPECT_EQ(secondary.paid_list, dir / "s/付费列表.txt");
  EXPECT_EQ(secondary.setup_file, dir / "!Setup.txt");
  EXPECT_FALSE(secondary.merge_result);
  DataSetPaths merged = DataSetFromSettings(s, SettingsSet::kSave);
  EXPECT_EQ(merged.zun_db, dir / "Zun.DB");
  EXPECT_EQ(merged.setup_file, dir / "!Setup.txt");
  EXPECT_TRUE(merged.merge_result);
}

// A merge's result is sound: what its cleanup leaves behind are notes only.
class VerifyMergeResultTest : public MergeFixture {};

TEST_F(VerifyMergeResultTest, AMergedSetHasNoFindings) {
  Account(primary, "pa");
  TCharDataRecord& hero = Character(primary, "pa", "Hero");
  hero.SetLinkedName1("Lowbie");
  PutItem(hero, ItemGroup::kWornItems, 0, 7);
  PutItem(hero, ItemGroup::kBagItems, 0, 7);  // a copy, removed by the merge
  Character(primary, "pa", "Lowbie", /*level=*/1, /*created_days_ago=*/400);  // dropped
  Account(secondary, "PA");
  TCharDataRecord& twin = Character(secondary, "PA", "Hero");  // collides: renamed
  twin.SetLinkedName1("Mate");
  PutItem(twin, ItemGroup::kWornItems, 0, 7);
  TCharDataRecord& mate = Character(secondary, "PA", "Mate");
  mate.SetLinkedName2("Hero");
  PutItem(mate, ItemGroup::kWornItems, 0, 8);
  settings.boCompanionEdition = true;
  ASSERT_EQ(Run(), TMergeEngine::Outcome::kCompleted);

  DataSetPaths paths = DataSetFromSettings(settings, SettingsSet::kSave);
  VerifyResult r = Verify(paths);
  EXPECT_THAT(Describe(r.findings, dir), IsEmpty());
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].kind, FindingKind::kLinkMissing);
  EXPECT_EQ(r.notes[0].name, "Hero");
  EXPECT_EQ(r.counts.character_data, 3);
  EXPECT_EQ(r.item_number, 3);
  ASSERT_TRUE(r.run_record);
  std::vector<std::string> recorded;
  for (const RunRecordFile& f : r.run_record->files) recorded.push_back(f.path);
  EXPECT_THAT(recorded, ElementsAre("BaiTan.Sell", "Hum.DB", "ID.DB", "Zun.DB", "重名ID.txt",
                                    "重名人物.txt", "重名行会.txt"));
  EXPECT_EQ(r.run_record->clock, "2026-12-12 12:00:00");
}

// The completion record is the proof of a completed run: without it the folder is incomplete
// (and its contents are not audited), a recorded file that changed or went away is a finding, and
// so is a file a merge writes that the record does not list; index files are none of the run's.
TEST_F(VerifyMergeResultTest, TheCompletionRecordProvesTheFolder) {
  Account(primary, "pa");
  Character(primary, "pa", "Hero");
  ASSERT_EQ(Run(), TMergeEngine::Outcome::kCompleted);
  const std::string& save = settings.SavePath;
  DataSetPaths paths = DataSetFromSettings(settings, SettingsSet::kSave);
  EXPECT_EQ(Verify(paths).finding_count(), 0);

  os::WriteWholeFile(save + "重名ID.txt", "a <==> b\r\n");
  os::DeleteFile(save + "BaiTan.Sell");
  os::WriteWholeFile(save + "LimitItem.txt", "");
  os::CreateDir(save + "无限仓库");
  os::WriteWholeFile(save + "无限仓库/Old.DB", "");
  os::WriteWholeFile(save + "Zun.DB.idx", "");
  os::WriteWholeFile(save + "notes.txt", "");
  VerifyResult r = Verify(DataSetInFolder(save));
  EXPECT_THAT(Describe(r.findings, dir),
              ElementsAre("file-changed save/BaiTan.Sell -1  ", "file-changed save/重名ID.txt -1  ",
                          "file-not-recorded save/LimitItem.txt -1  ",
                          "file-not-recorded save/无限仓库/Old.DB -1  "));

  os::DeleteFile(save + kRunRecordName);
  for (const DataSetPaths& p : {paths, DataSetInFolder(save)}) {
    r = Verify(p);
    EXPECT_THAT(Describe(r.findings, dir),
                ElementsAre("run-incomplete save/zunmerge-run.json -1  "));
    EXPECT_THAT(r.findings[0].detail, HasSubstr("未完成的合并, 或不是合并结果"));
    EXPECT_EQ(r.counts.characters, 0);  // not audited
  }
}

#if !defined(_WIN32)
// A name listed from a folder that is not one plain name (Linux lets a name hold "\\"; wine's
// view of such a folder hands it to the Windows build, where it leads up and out of the folder)
// is named as a finding, and nothing is read by it: not the file of that name in a merge result,
// nor what the name would lead to from a source storage folder.
TEST_F(VerifyMergeResultTest, ANameThatIsNotPlainIsAFindingAndNothingIsReadByIt) {
  Account(primary, "pa");
  Character(primary, "pa", "Hero");
  os::CreateDir(dir / "p/storage");
  settings.PrimaryStoraPath = dir / "p/storage/";
  ASSERT_EQ(Run(), TMergeEngine::Outcome::kCompleted);
  const std::string& save = settings.SavePath;
  // Each would fail the audit if opened: it is no storage file.
  os::WriteWholeFile(save + "无限仓库/..\\..\\p\\Zun.DB", "not a storage file");
  // Made without the layer, which creates no file of a device name.
  std::fclose(std::fopen((save + "CON.DB").c_str(), "w"));
  os::WriteWholeFile(dir / "p/storage/..\\..\\save\\Zun.DB", "not a storage file");
  VerifyResult r = Verify(DataSetInFolder(save));
  EXPECT_THAT(Describe(r.findings, dir),
              ElementsAre("name-not-plain save/ -1  ", "name-not-plain save/无限仓库/ -1  "));
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_THAT(r.findings[0].detail, HasSubstr("\"CON.DB\""));
  EXPECT_THAT(r.findings[1].detail, HasSubstr("\"..\\..\\p\\Zun.DB\""));

  r = Verify(DataSetFromSettings(settings, SettingsSet::kPrimary));
  EXPECT_THAT(Describe(r.findings, dir), ElementsAre("name-not-plain p/storage/ -1  "));
  EXPECT_EQ(r.counts.storage_files, 0);
}
#endif

// A rerun that is stopped part-way has removed the earlier completed result and leaves only its
// own half-written databases and the mark of a run under way: the folder is incomplete.
TEST_F(VerifyMergeResultTest, ARerunStoppedPartWayLeavesAnIncompleteFolder) {
  for (int i = 0; i < 20; ++i) {
    Account(primary, "p" + std::to_string(i));
    Character(primary, "p" + std::to_string(i), "Hero" + std::to_string(i));
  }
  ASSERT_EQ(Run(), TMergeEngine::Outcome::kCompleted);
  RecordingHost stopping;
  stopping.terminate_after_steps = 1;
  TMergeEngine rerun(stopping, clock);
  ASSERT_EQ(rerun.StartMerge(settings), TMergeEngine::Outcome::kCancelled);
  EXPECT_FALSE(os::FileExists(settings.SavePath + "重名人物.txt"));  // the earlier run's
  EXPECT_TRUE(os::FileExists(settings.SavePath + kMergeRunIncomplete));
  VerifyResult r = Verify(DataSetInFolder(settings.SavePath));
  EXPECT_THAT(Describe(r.findings, dir), ElementsAre("run-incomplete save/zunmerge-run.json -1  "));
}

}  // namespace
}  // namespace zun::testing
