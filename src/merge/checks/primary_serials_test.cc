// Without renumbering the primary set keeps its serials and the secondary set's items take theirs
// from the counter file: a counter that is not above every serial the primary set holds in the
// values it hands out refuses the run before anything is deleted.
#include "merge/checks/primary_serials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/merge_fixture.h"
#include "testing/test_dir.h"
#include "util/bytes.h"

namespace zun::testing {
namespace {

using Outcome = TMergeEngine::Outcome;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Serials from this value up belong to ItemNumberEx; those below it belong to ItemNumber.
constexpr int32_t kBoundary = SerialCounters::kBoundary;

// A record of `size` bytes naming `seller`, its item (serial, ItemKind) at `item_offset`.
std::string SellerRecord(size_t size, const std::string& seller, size_t item_offset, int32_t serial,
                         uint16_t kind) {
  // The record is zero-filled, so any byte not set below stays 0; an empty `seller` leaves a
  // length byte of 0.
  std::string r(size, '\0');
  r[0] = static_cast<char>(seller.size());
  r.replace(1, seller.size(), seller);
  // The 4-byte serial sits at `item_offset`, with the 2-byte ItemKind right after it, e.g. bytes
  // 24–27 and 28–29 for a storage or stall record.
  EncodeInt32(reinterpret_cast<uint8_t*>(r.data()) + item_offset, serial);
  EncodeFixed16(reinterpret_cast<uint8_t*>(r.data()) + item_offset + 4, kind);
  return r;
}
// A 4-byte record count comes first, then the records back to back: two 80-byte storage records
// make 4 + 160 = 164 bytes.
std::string CountFirst(const std::vector<std::string>& records) {
  std::string out(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(records.size()));
  for (const auto& r : records) out += r;
  return out;
}

class CountersBehindPrimaryTest : public MergeFixture {
 protected:
  CountersBehindPrimaryTest() {
    // With renumbering off, the primary serials stay and the counter file is read and checked.
    settings.boRenumberItems = false;
    for (const char* d : {"p/store", "p/market", "s/market"}) os::CreateDir(dir / d);
    // The folder paths end in "/" because the helpers append file names by plain concatenation;
    // the stall path is a single file.
    settings.PrimaryStoraPath = dir / "p/store/";
    settings.PrimarySellPath = dir / "p/market/";
    settings.SecondlySellPath = dir / "s/market/";
    settings.PrimaryStallPath = dir / "p/BaiTan.Sell";
    // Every holder with low serials; each case puts its peak into one of them.
    Account(primary, "pa");
    TCharDataRecord& bob = Character(primary, "pa", "Bob");
    // ItemKind 1 marks the slot as occupied, so serial 40 counts; with kind 0 it would be an empty
    // slot.
    bob.Item(ItemGroup::kBagItems, 3).SetSerial(40);
    bob.Item(ItemGroup::kBagItems, 3).SetItemKind(1);
    Account(secondary, "sa");
    TCharDataRecord& sam = Character(secondary, "sa", "Sam");
    // Sam is in the secondary set, so serial 7 never enters the primary peaks.
    sam.Item(ItemGroup::kWornItems, 0).SetSerial(7);
    sam.Item(ItemGroup::kWornItems, 0).SetItemKind(1);
    // The defaults hold serials 40 to 44, so the peak is 44 in UserSellOff.gold. ItemNumber 45
    // passes, while 30 is refused and names that file.
    Storage({41});
    Stall(42, 1);
    Market("UserSellOff.sell", 43);
    Market("UserSellOff.gold", 44);
  }

  // Each call rewrites Bob.DB in full, replacing the default record 41.
  void Storage(const std::vector<int32_t>& serials, uint16_t kind = 1) {
    std::vector<std::string> records;
    for (int32_t s : serials) records.push_back(SellerRecord(80, "", 24, s, kind));
    os::WriteWholeFile(settings.PrimaryStoraPath + "Bob.DB", CountFirst(records));
  }
  void Stall(int32_t serial, uint16_t kind) {
    os::WriteWholeFile(settings.PrimaryStallPath,
                       CountFirst({SellerRecord(76, "Bob", 24, serial, kind)}));
  }
  // A market record carries its item 7 bytes further in than a storage or stall record, at offset
  // 31 in an 87-byte record.
  void Market(const std::string& file, int32_t serial, uint16_t kind = 1) {
    os::WriteWholeFile(settings.PrimarySellPath + file,
                       CountFirst({SellerRecord(87, "Bob", 31, serial, kind)}));
  }
  void Counters(const std::string& text) { os::WriteWholeFile(settings.SetupPath, text); }
  // `text` with {setup} as the counter file and {p} as the primary folder.
  std::string Fill(std::string text) const {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"{setup}", settings.SetupPath},
          {"{p}", dir / "p/"}}) {
      // The search restarts at the replaced spot, so every occurrence is filled.
      // "{p}market/UserSellOff.gold" becomes the primary market folder plus the file name, as the
      // refusal names it.
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
      }
    }
    return text;
  }
};

// The forward declaration lets `arrange` take the parameterised fixture, which is defined below.
class CounterCaseTest;
struct CounterCase {
  const char* what;
  std::function<void(CounterCaseTest&)> arrange;
  const char* counters;
  const char* message;  // "" when the run goes through
};
// gtest prints a failing case by its `what`.
std::ostream& operator<<(std::ostream& os, const CounterCase& c) { return os << c.what; }

// The using-declarations make the protected helpers public, so the case lambdas outside the class
// can call them.
class CounterCaseTest : public CountersBehindPrimaryTest,
                        public ::testing::WithParamInterface<CounterCase> {
 public:
  // The fixture's helpers, for the cases' arrangements.
  using CountersBehindPrimaryTest::Market;
  using CountersBehindPrimaryTest::Stall;
  using CountersBehindPrimaryTest::Storage;
  using MergeFixture::Character;
  using MergeFixture::primary;
  using MergeFixture::settings;
};

// The highest serial of all holders against the counter of its values: refused when the counter
// is not above it, with nothing deleted and the counter file and sources unchanged.
TEST_P(CounterCaseTest, ACounterNotAboveTheHighestPrimarySerialRefusesTheRun) {
  const CounterCase& c = GetParam();
  // The arrangement runs before WriteSets, so its edits to the characters reach the written
  // databases.
  c.arrange(*this);
  Counters(c.counters);
  // An earlier result with a run's mark is something a run would remove; the file snapshot below
  // shows that a refusal comes before any removal.
  os::WriteWholeFile(settings.SavePath + "ID.DB", "earlier result");
  os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
  WriteSets();
  // The snapshot is taken after every file is written, so any change the run makes shows up as a
  // difference.
  const auto before = FilesBelow(dir.path());
  const Outcome outcome = engine.StartMerge(settings);
  if (std::string(c.message).empty()) {
    EXPECT_EQ(outcome, Outcome::kCompleted);
    EXPECT_THAT(host.errors, IsEmpty());
    return;
  }
  EXPECT_EQ(outcome, Outcome::kRejected);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0], HasSubstr(Fill(c.message)));
  EXPECT_THAT(host.errors[0], HasSubstr("重新排列物品ID"));
  // Nothing deleted, nothing written: the earlier result, the counter file and every source as
  // they were.
  EXPECT_EQ(FilesBelow(dir.path()), before);
  // A refused run leaves the engine's counters where they were.
  EXPECT_EQ(engine.counters().ItemNumber, 0);
  // kBoundary is ItemNumberEx's untouched starting value.
  EXPECT_EQ(engine.counters().ItemNumberEx, kBoundary);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, CounterCaseTest,
    ::testing::Values(
        CounterCase{"the highest of all holders, a gold record", [](auto&) {},
                    "[Setup]\r\nItemNumber=30\r\nItemNumberEx=1073741823\r\n",
                    "ItemNumber = 30 (计数器文件 {setup}) 不大于主库已有的物品ID 44 "
                    "({p}market/UserSellOff.gold)"},
        CounterCase{"a counter equal to the highest serial, a character's item",
                    [](auto& t) {
                      // Bob is the first primary character, so data[0] reaches him through the
                      // public `primary`.
                      TCharDataRecord& bob = t.primary.data[0];
                      bob.Item(ItemGroup::kStorageItems, 45).SetSerial(99);
                      // Serial 99 against ItemNumber 99: equal is not above, so the run is
                      // refused.
                      bob.Item(ItemGroup::kStorageItems, 45).SetItemKind(3);
                    },
                    "[Setup]\r\nItemNumber=99\r\n",
                    "ItemNumber = 99 (计数器文件 {setup}) 不大于主库已有的物品ID 99 "
                    "({p}Zun.DB 人物 \"Bob\")"},
        CounterCase{"one above the highest serial", [](auto&) {}, "[Setup]\r\nItemNumber=45\r\n",
                    ""},
        CounterCase{"a storage file",
                    [](auto& t) {
                      // 500 lies in the second record of the rewritten Bob.DB; only a scan of
                      // every record finds it.
                      t.Storage({41, 500});
                    },
                    "[Setup]\r\nItemNumber=100\r\n",
                    "ItemNumber = 100 (计数器文件 {setup}) 不大于主库已有的物品ID 500 "
                    "({p}store/Bob.DB)"},
        CounterCase{"an empty storage record does not count", [](auto& t) { t.Storage({500}, 0); },
                    "[Setup]\r\nItemNumber=100\r\n", ""},
        CounterCase{"a stall good of ItemKind 0 keeps its serial", [](auto& t) { t.Stall(600, 0); },
                    "[Setup]\r\nItemNumber=100\r\n",
                    "ItemNumber = 100 (计数器文件 {setup}) 不大于主库已有的物品ID 600 "
                    "({p}BaiTan.Sell)"},
        CounterCase{"a market record without an item is dropped",
                    [](auto& t) { t.Market("UserSellOff.sell", 700, 0); },
                    "[Setup]\r\nItemNumber=100\r\n", ""},
        CounterCase{"without a primary market folder no market file is read",
                    [](auto& t) {
                      t.Market("UserSellOff.sell", 700);
                      // The market folder is cleared after the file is written, so neither 700 nor
                      // the default 43 and 44 are read; the peak falls to 42, below 100.
                      t.settings.PrimarySellPath.clear();
                    },
                    "[Setup]\r\nItemNumber=100\r\n", ""},
        CounterCase{"a serial from the boundary up counts against ItemNumberEx",
                    [](auto& t) { t.Market("UserSellOff.sell", kBoundary); },
                    "[Setup]\r\nItemNumber=100\r\nItemNumberEx=1073741823\r\n",
                    "ItemNumberEx = 1073741823 (计数器文件 {setup}) 不大于主库已有的物品ID "
                    "1073741823 ({p}market/UserSellOff.sell)"},
        CounterCase{"and not against ItemNumber",
                    [](auto& t) { t.Market("UserSellOff.sell", kBoundary); },
                    "[Setup]\r\nItemNumber=100\r\nItemNumberEx=1073741824\r\n", ""},
        CounterCase{"an ItemNumberEx below the boundary hands out low serials", [](auto&) {},
                    "[Setup]\r\nItemNumber=100\r\nItemNumberEx=44\r\n",
                    "ItemNumberEx = 44 (计数器文件 {setup}) 不大于主库已有的物品ID 44"},
        CounterCase{"a character the cleanup drops counts too",
                    [](auto& t) {
                      TCharDataRecord& old =
                          CounterCaseTest::Character(t.primary, "pa", "Old", 10, 400);
                      old.Item(ItemGroup::kWornItems, 0).SetSerial(800);
                      old.Item(ItemGroup::kWornItems, 0).SetItemKind(1);
                    },
                    "[Setup]\r\nItemNumber=100\r\n",
                    "不大于主库已有的物品ID 800 ({p}Zun.DB 人物 \"Old\")"}));

// With renumbering on the counter file is not read, so a stale one refuses nothing.
class CountersBehindPrimaryRunTest : public CountersBehindPrimaryTest {};

TEST_F(CountersBehindPrimaryRunTest, WithRenumberingOnTheCounterFileIsNotRead) {
  settings.boRenumberItems = true;
  // ItemNumber 3 is below the primary serials 40 to 44, yet the run completes, since this file is
  // not read.
  Counters("[Setup]\r\nItemNumber=3\r\n");
  ASSERT_EQ(Run(), Outcome::kCompleted);
  EXPECT_THAT(host.errors, IsEmpty());
  EXPECT_EQ(engine.stats().item_number_start, 0);
  // Bob's kept serial 40 is gone from the saved data; renumbering assigned the slot serial 0,
  // matching item_number_start.
  EXPECT_EQ(SavedData("Bob").ItemSerial(ItemGroup::kBagItems, 3), 0);
}

// The scan reads each holder once and keeps the two peaks with where they are held.
TEST(PrimarySerialScanTest, PeaksBelowTheBoundaryAndOverAll) {
  TestDir dir;
  TMergeSettings s;
  s.PrimaryZunPath = dir / "Zun.DB";
  TCharDataRecord a = MakeCharData("Ann", "acc", 50);
  // kBoundary − 1 is the highest serial below the boundary, so it becomes below_boundary and is
  // checked against ItemNumber.
  a.Item(ItemGroup::kExtraWornItems, 5).SetSerial(kBoundary - 1);
  a.Item(ItemGroup::kExtraWornItems, 5).SetItemKind(1);
  a.Item(ItemGroup::kWornItems, 0).SetSerial(kBoundary + 5);
  a.Item(ItemGroup::kWornItems, 0).SetItemKind(1);
  // Without an ItemKind the slot is empty, so kBoundary + 9 does not become the highest; kBoundary
  // + 5 does.
  a.Item(ItemGroup::kBagItems, 0).SetSerial(kBoundary + 9);  // empty slot
  TCharDataRecord gone = MakeCharData("Gone", "acc", 50);
  // A deleted record is no character, so its kBoundary + 50 is skipped although it is the largest
  // serial.
  gone.SetDeleted(1);
  gone.Item(ItemGroup::kWornItems, 0).SetSerial(kBoundary + 50);
  gone.Item(ItemGroup::kWornItems, 0).SetItemKind(1);
  WriteZunDb(s.PrimaryZunPath, {gone, a});
  NullHost host;
  PrimarySerialPeaks peaks = ScanPrimarySerials(s, host);
  ASSERT_TRUE(peaks.below_boundary && peaks.highest);
  EXPECT_EQ(peaks.below_boundary->serial, kBoundary - 1);
  EXPECT_EQ(peaks.highest->serial, kBoundary + 5);
  EXPECT_EQ(peaks.highest->where, s.PrimaryZunPath + " 人物 \"Ann\"");

  WriteZunDb(s.PrimaryZunPath, {});
  peaks = ScanPrimarySerials(s, host);
  EXPECT_FALSE(peaks.below_boundary || peaks.highest);
  // With no serial held, neither peak is set and default counters are not refused.
  EXPECT_EQ(CountersBehindPrimary(peaks, SerialCounters{}, "x"), std::nullopt);
}

}  // namespace
}  // namespace zun::testing
