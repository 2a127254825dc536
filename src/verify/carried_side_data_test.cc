// Stall goods, market records and time-limited lines travel only with the character or item
// they belong to: what a dropped character left behind never passes to a newcomer, and no two
// items of the result share a serial. The audit of verify checks each result as well, so these
// merge tests live with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "testing/merge_fixture.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "verify/data_set.h"
#include "verify/verify.h"

namespace zun::testing {
namespace {

using Outcome = TMergeEngine::Outcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One record of a stall goods file (76 bytes) or a market file (87 bytes): seller at 0, the
// item at `item_offset`, every other byte 'x'.
std::string SellerRecord(size_t size, const std::string& seller, size_t item_offset, int32_t serial,
                         uint16_t kind = 1) {
  std::string r(size, 'x');
  r[0] = static_cast<char>(seller.size());
  r.replace(1, seller.size(), seller);
  EncodeInt32(reinterpret_cast<uint8_t*>(r.data()) + item_offset, serial);
  EncodeFixed16(reinterpret_cast<uint8_t*>(r.data()) + item_offset + 4, kind);
  return r;
}
std::string Stall(const std::string& seller, int32_t serial, uint16_t kind = 1) {
  return SellerRecord(76, seller, 24, serial, kind);
}
std::string Sell(const std::string& seller, int32_t serial) {
  return SellerRecord(87, seller, 31, serial);
}
std::string CountFirst(const std::vector<std::string>& records) {
  std::string out(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(records.size()));
  for (const auto& r : records) out += r;
  return out;
}

// A record of a count-first file: its seller and its serial.
struct Entry {
  std::string seller;
  int32_t serial;
  bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << e.seller << ":" << e.serial;
}
std::vector<Entry> Entries(const std::string& file, size_t size, size_t item_offset) {
  std::vector<Entry> out;
  const auto* p = reinterpret_cast<const uint8_t*>(file.data());
  for (size_t at = 4; at + size <= file.size(); at += size) {
    out.push_back({file.substr(at + 1, p[at]), DecodeInt32(p + at + item_offset)});
  }
  return out;
}

class CarriedSideDataTest : public MergeFixture {
 protected:
  CarriedSideDataTest() {
    for (const char* d : {"p/m", "s/m"}) os::CreateDir(dir / d);
    settings.PrimaryStallPath = dir / "p/BaiTan.Sell";
    settings.SecondlyStallPath = dir / "s/BaiTan.Sell";
    settings.PrimarySellPath = dir / "p/m/";
    settings.SecondlySellPath = dir / "s/m/";
    settings.PrimaryLimitPath = dir / "p/LimitItem.txt";
    settings.SecondlyLimitPath = dir / "s/LimitItem.txt";
  }

  static void PutItem(TCharDataRecord& r, ItemGroup group, int slot, int32_t serial) {
    r.Item(group, slot).SetSerial(serial);
    r.Item(group, slot).SetItemKind(1);
  }

  std::vector<Entry> SavedStall() const { return Entries(Saved("BaiTan.Sell"), 76, 24); }
  std::vector<Entry> SavedSell() const { return Entries(Saved("UserSellOff.sell"), 87, 31); }
  std::vector<Entry> SavedGold() const { return Entries(Saved("UserSellOff.gold"), 87, 31); }

  // Every serial of an occupied slot in the merged Zun.DB and of every merged stall and market
  // record, with the number of holders.
  std::multiset<int32_t> AllSerials() const {
    std::multiset<int32_t> serials;
    for (const auto& r : SavedRecords<TCharDataRecord>("Zun.DB")) {
      for (ItemGroup g : {ItemGroup::kWornItems, ItemGroup::kExtraWornItems, ItemGroup::kBagItems,
                          ItemGroup::kStorageItems}) {
        for (int s = 0; s < GroupLayout(g).slots; ++s) {
          if (r.ItemKind(g, s) != 0) serials.insert(r.ItemSerial(g, s));
        }
      }
    }
    for (const auto& list : {SavedStall(), SavedSell(), SavedGold()}) {
      for (const Entry& e : list) serials.insert(e.serial);
    }
    return serials;
  }
  // The findings of the audit of the merged result, with the run's counter file: a time-limited
  // line that names no item, a serial held twice or one at or above the counters.
  std::vector<std::string> AuditFindings() const {
    DataSetPaths paths = DataSetInFolder(settings.SavePath);
    paths.setup_file = settings.SetupPath;
    NullHost quiet;
    std::vector<std::string> findings;
    for (const VerifyFinding& f : VerifyDataSet(paths, quiet).findings) {
      findings.push_back(std::string(FindingKindId(f.kind)) + ": " + f.detail);
    }
    return findings;
  }
  // The files of both source sets.
  std::map<std::string, std::string> Sources() const {
    std::map<std::string, std::string> files;
    for (const std::string set : {"p/", "s/"}) {
      for (auto& [rel, bytes] : FilesBelow(dir / set)) files[set + rel] = std::move(bytes);
    }
    return files;
  }

  static bool NoSerialTwice(const std::multiset<int32_t>& serials) {
    for (int32_t s : serials) {
      if (serials.count(s) > 1) return false;
    }
    return true;
  }
};

// A primary character dropped by age owns stall goods and a market record; a secondary
// character of the same name moves in under that name. It must not inherit them, and the
// goods' old serials must not meet the serials the counters hand out again.
TEST_F(CarriedSideDataTest, ADroppedCharactersGoodsDoNotPassToANewcomerOfItsName) {
  Account(primary, "pa");
  Character(primary, "pa", "Rihamo", /*level=*/10, /*created_days_ago=*/400);
  Character(primary, "pa", "Keeper");
  Account(secondary, "sa");
  PutItem(Character(secondary, "sa", "Rihamo"), ItemGroup::kBagItems, 0, 9000);
  os::WriteWholeFile(settings.PrimaryStallPath,
                     CountFirst({Stall("Rihamo", 0), Stall("Rihamo", 1), Stall("Keeper", 7)}));
  os::WriteWholeFile(settings.PrimarySellPath + "UserSellOff.sell",
                     CountFirst({Sell("Rihamo", 2), Sell("Keeper", 8)}));
  os::WriteWholeFile(settings.PrimarySellPath + "UserSellOff.gold",
                     CountFirst({Sell("Rihamo", 3)}));
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_THAT(SavedCharacterNames(), ElementsAre("Keeper", "Rihamo"));
  EXPECT_THAT(SavedStall(), ElementsAre(Entry{"Keeper", 0}));
  EXPECT_THAT(SavedSell(), ElementsAre(Entry{"Keeper", 1}));
  EXPECT_THAT(SavedGold(), IsEmpty());
  EXPECT_EQ(SavedData("Rihamo").ItemSerial(ItemGroup::kBagItems, 0), 2);
  EXPECT_TRUE(NoSerialTwice(AllSerials()));
  const SetStats& p = engine.stats().primary;
  EXPECT_EQ(p.stall_goods_left_out, 2);
  EXPECT_EQ(p.sell_records_left_out, 1);
  EXPECT_EQ(p.gold_records_left_out, 1);
}

// Renumbering on: the line of a dropped character's item goes, and the new item that draws the
// same serial is not time-limited.
TEST_F(CarriedSideDataTest, ATimeLimitOfADroppedItemPassesToNoOtherItem) {
  Account(primary, "pa");
  PutItem(Character(primary, "pa", "Old", 10, 400), ItemGroup::kWornItems, 0, 0);
  PutItem(Character(primary, "pa", "Young"), ItemGroup::kWornItems, 0, 55);
  os::WriteWholeFile(settings.PrimaryLimitPath, "0 dropped\r\n55 kept\r\nnote without serial\r\n");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  // Young's item draws serial 0, the dropped item's old serial.
  EXPECT_EQ(SavedData("Young").ItemSerial(ItemGroup::kWornItems, 0), 0);
  EXPECT_EQ(Saved("LimitItem.txt"), "0 kept\r\nnote without serial\r\n");
  EXPECT_EQ(engine.stats().primary.limit_lines_left_out, 1);
}

TEST_F(CarriedSideDataTest, ARenamedSecondaryCharacterKeepsItsRenamedGoodsRenumbered) {
  Account(primary, "pa");
  PutItem(Character(primary, "pa", "Sam"), ItemGroup::kWornItems, 0, 5);
  Account(secondary, "sa");
  PutItem(Character(secondary, "sa", "Sam"), ItemGroup::kWornItems, 0, 5);
  os::WriteWholeFile(settings.PrimaryStallPath, CountFirst({Stall("Sam", 6)}));
  os::WriteWholeFile(settings.SecondlyStallPath,
                     CountFirst({Stall("Sam", 5), Stall("Nobody", 9), Stall("Sam", 6)}));
  os::WriteWholeFile(settings.SecondlyLimitPath, "6 stall good\r\n");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_EQ(Saved("重名人物.txt"), "Sam <==> Sama\r\n");
  // Primary Sam: worn 0, stall 1. Secondary Sam: worn 2, stall 3 and 4.
  EXPECT_THAT(SavedStall(), ElementsAre(Entry{"Sam", 1}, Entry{"Sama", 3}, Entry{"Sama", 4}));
  EXPECT_EQ(Saved("LimitItem.txt"), "4 stall good\r\n");
  EXPECT_EQ(engine.stats().secondary.stall_goods_left_out, 1);
  EXPECT_TRUE(NoSerialTwice(AllSerials()));
}

// Renumbering off: a primary line stays with the item that keeps its serial, in the character,
// its storage or its stall goods; a dropped primary character's line goes.
TEST_F(CarriedSideDataTest, SerialsThatStayKeepTheLinesOfTheItemsCarried) {
  os::WriteWholeFile(settings.SetupPath, "[Setup]\r\nItemNumber=100\r\n");
  settings.boRenumberItems = false;
  os::CreateDir(dir / "p/storage");
  settings.PrimaryStoraPath = dir / "p/storage/";
  std::string storage = CountFirst({SellerRecord(80, "", 24, 31)});
  os::WriteWholeFile(settings.PrimaryStoraPath + "Kept.DB", storage);
  Account(primary, "pa");
  PutItem(Character(primary, "pa", "Kept"), ItemGroup::kBagItems, 4, 30);
  PutItem(Character(primary, "pa", "Gone", 10, 400), ItemGroup::kBagItems, 4, 40);
  os::WriteWholeFile(settings.PrimaryStallPath, CountFirst({Stall("Kept", 32), Stall("Gone", 41)}));
  os::WriteWholeFile(settings.PrimarySellPath + "UserSellOff.sell",
                     CountFirst({Sell("Kept", 33), Sell("Gone", 42)}));
  os::WriteWholeFile(settings.PrimaryLimitPath,
                     "30 bag\r\n031 storage\r\n32 stall\r\n33 market\r\n40 gone bag\r\n"
                     "41 gone stall\r\n42 gone market\r\n");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  EXPECT_EQ(Saved("LimitItem.txt"), "30 bag\r\n031 storage\r\n32 stall\r\n33 market\r\n");
  EXPECT_EQ(engine.stats().primary.limit_lines_left_out, 3);
  EXPECT_THAT(SavedStall(), ElementsAre(Entry{"Kept", 32}));
  EXPECT_THAT(SavedSell(), ElementsAre(Entry{"Kept", 33}));
  EXPECT_EQ(Saved("无限仓库/Kept.DB"), storage);
}

// A market item that is time-limited keeps its line, under its new serial; so does a secondary
// one, whose record is carried only once its seller moved.
TEST_F(CarriedSideDataTest, ATimeLimitedMarketItemKeepsItsLineWithItsNewSerial) {
  Account(primary, "pa");
  PutItem(Character(primary, "pa", "Ann"), ItemGroup::kWornItems, 0, 1);
  Account(secondary, "sa");
  PutItem(Character(secondary, "sa", "Ann"), ItemGroup::kWornItems, 0, 2);
  Character(secondary, "sa", "Low", 10, 400);
  os::WriteWholeFile(settings.PrimarySellPath + "UserSellOff.sell", CountFirst({Sell("Ann", 70)}));
  os::WriteWholeFile(settings.SecondlySellPath + "UserSellOff.gold",
                     CountFirst({Sell("Ann", 80), Sell("Low", 81)}));
  os::WriteWholeFile(settings.PrimaryLimitPath, "70 p market\r\n");
  os::WriteWholeFile(settings.SecondlyLimitPath, "80 s market\r\n81 dropped seller\r\n");
  ASSERT_EQ(Run(), Outcome::kCompleted);

  // Ann (worn 0), then the market: primary sell 1, secondary gold 2 and 3; then secondary Ann.
  EXPECT_THAT(SavedSell(), ElementsAre(Entry{"Ann", 1}));
  EXPECT_THAT(SavedGold(), ElementsAre(Entry{"Anna", 2}));
  EXPECT_EQ(SavedData("Anna").ItemSerial(ItemGroup::kWornItems, 0), 4);
  EXPECT_EQ(Saved("LimitItem.txt"), "1 p market\r\n2 s market\r\n");
  EXPECT_EQ(engine.stats().secondary.gold_records_left_out, 1);
  EXPECT_EQ(engine.stats().secondary.limit_lines_left_out, 1);
  EXPECT_TRUE(NoSerialTwice(AllSerials()));
}

// A secondary character exempt from the side-data renames keeps the market records of its name;
// under a new name it owns none, for they would pass to the holder of its old name.
TEST_F(CarriedSideDataTest, AnExemptCharacterKeepsItsRecordsOnlyUnderItsOwnName) {
  Account(primary, "pa");
  Character(primary, "pa", "Taken");
  Account(secondary, "sa");
  Character(secondary, "sa", "Taken").SetKindMark(TCharDataRecord::kExemptKindMark);
  Character(secondary, "sa", "Free").SetKindMark(TCharDataRecord::kExemptKindMark);
  os::WriteWholeFile(settings.PrimarySellPath + "UserSellOff.sell", CountFirst({}));
  os::WriteWholeFile(settings.SecondlySellPath + "UserSellOff.sell",
                     CountFirst({Sell("Taken", 1), Sell("Free", 2)}));
  ASSERT_EQ(Run(), Outcome::kCompleted);
  EXPECT_EQ(Saved("重名人物.txt"), "Taken <==> Takena\r\n");
  ASSERT_EQ(SavedSell().size(), 1u);
  EXPECT_EQ(SavedSell()[0].seller, "Free");
}

// Without a primary storage folder the save directory gets no storage folder, and a secondary
// storage file is not copied: its items draw no serials, and its time-limited line goes with it
// instead of naming a drawn serial that nothing holds.
TEST_F(CarriedSideDataTest, AStorageFileThatIsNotCopiedLeavesNoLine) {
  os::CreateDir(dir / "s/store");
  settings.SecondlyStoraPath = dir / "s/store/";
  os::WriteWholeFile(settings.SecondlyStoraPath + "Sam.DB",
                     CountFirst({SellerRecord(80, "", 24, 777)}));
  os::WriteWholeFile(settings.SecondlyLimitPath, "777 2027-01-01\r\n5 worn\r\n");
  Account(primary, "pa");
  Character(primary, "pa", "Pat");
  Account(secondary, "sa");
  PutItem(Character(secondary, "sa", "Sam"), ItemGroup::kWornItems, 0, 5);
  WriteSets();
  const auto sources = Sources();
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);

  EXPECT_FALSE(os::DirExists(settings.SavePath + "无限仓库"));
  EXPECT_EQ(SavedData("Sam").ItemSerial(ItemGroup::kWornItems, 0), 0);
  EXPECT_EQ(Saved("LimitItem.txt"), "0 worn\r\n");
  const SetStats& s = engine.stats().secondary;
  EXPECT_EQ(s.storage_files, 0);
  EXPECT_EQ(s.serials_drawn, 1);
  EXPECT_EQ(s.limit_lines_left_out, 1);
  EXPECT_THAT(AuditFindings(), IsEmpty());
  EXPECT_EQ(Sources(), sources);
}

// One primary name under two accounts: the second is refused by the merged databases. Its draws
// neither replace the stored character's storage copy nor keep a line: the line it rewrote goes
// back to the item that holds its serial later in the run.
TEST_F(CarriedSideDataTest, ARefusedCharacterChangesNothingThatStays) {
  os::CreateDir(dir / "p/store");
  settings.PrimaryStoraPath = dir / "p/store/";
  os::WriteWholeFile(settings.PrimaryStoraPath + "Dragon.DB",
                     CountFirst({SellerRecord(80, "", 24, 777)}));
  os::WriteWholeFile(settings.PrimaryLimitPath, "777 storage\r\n10 a\r\n10 b\r\n");
  Account(primary, "pa1");
  PutItem(Character(primary, "pa1", "Dragon"), ItemGroup::kWornItems, 0, 10);
  // The same character filed once more under a second account.
  Account(primary, "pa2");
  primary.index.push_back(MakeCharIndex("Dragon", "pa2", DaysAgo(10), false));
  // A copy of Dragon's item in another character, which comes after the refused one.
  Account(primary, "pa3");
  PutItem(Character(primary, "pa3", "Other"), ItemGroup::kWornItems, 0, 10);
  WriteSets();
  const auto sources = Sources();
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);

  EXPECT_THAT(SavedCharacterNames(), ElementsAre("Dragon", "Other"));
  EXPECT_EQ(engine.stats().primary.characters_refused, 1);
  // Dragon: worn 0, storage 1. The refused Dragon drew 2 and 3. Other: worn 4.
  EXPECT_EQ(SavedData("Dragon").ItemSerial(ItemGroup::kWornItems, 0), 0);
  EXPECT_EQ(Saved("无限仓库/Dragon.DB"), CountFirst({SellerRecord(80, "", 24, 1)}));
  EXPECT_EQ(SavedData("Other").ItemSerial(ItemGroup::kWornItems, 0), 4);
  EXPECT_EQ(Saved("LimitItem.txt"), "1 storage\r\n0 a\r\n4 b\r\n");
  EXPECT_THAT(AuditFindings(), IsEmpty());
  EXPECT_EQ(Sources(), sources);
}

// A kept stall good holds its serial whatever its ItemKind, renumbered or not: its line follows
// it, under its new serial or its own.
class StallGoodOfNoKindTest : public CarriedSideDataTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(StallGoodOfNoKindTest, KeepsItsLine) {
  const bool renumber = GetParam();
  settings.boRenumberItems = renumber;
  if (!renumber) os::WriteWholeFile(settings.SetupPath, "[Setup]\r\nItemNumber=100\r\n");
  Account(primary, "pa");
  PutItem(Character(primary, "pa", "Keeper"), ItemGroup::kWornItems, 0, 55);
  os::WriteWholeFile(settings.PrimaryStallPath, CountFirst({Stall("Keeper", 60, /*kind=*/0)}));
  os::WriteWholeFile(settings.PrimaryLimitPath, "60 stall\r\n");
  WriteSets();
  const auto sources = Sources();
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);

  // Renumbered: Keeper's worn item 0, the stall good 1.
  const int32_t kept = renumber ? 1 : 60;
  EXPECT_THAT(SavedStall(), ElementsAre(Entry{"Keeper", kept}));
  EXPECT_EQ(Saved("LimitItem.txt"), std::to_string(kept) + " stall\r\n");
  EXPECT_THAT(AuditFindings(), IsEmpty());
  EXPECT_EQ(Sources(), sources);
}

INSTANTIATE_TEST_SUITE_P(RenumberOnAndOff, StallGoodOfNoKindTest, ::testing::Bool());

}  // namespace
}  // namespace zun::testing
