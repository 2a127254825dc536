/*
 * Tests SellOffMarket against files built byte by byte in temporary folders. SellBytes builds one
 * record and CountFirst wraps records in a count field that may disagree with them, so reading can
 * be checked against short, cut or miscounted files. LoadBoth loads both files of both sets and
 * marks every record carried, with serials drawn from a shared SerialCounters. The tests cover
 * dropped records, renumbering, renames, Clear, intake filtering and DropUncarried, and they check
 * the saved files byte for byte.
 */
#include "sidedata/market.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/serial_counters.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/os.h"

namespace zun {
namespace {

// One 87-byte sell-off record; every byte the record does not name is `fill`.
std::string SellBytes(std::string_view seller, int32_t serial, uint16_t kind, char fill = 'x') {
  // The test writes the serial at byte 31 and the item kind at byte 35, the positions that
  // Serial() and ItemKind() are expected to read; every other byte is `fill`.
  std::string r(87, fill);
  // The length byte comes first, then the name bytes, so "Sam" gives 3 followed by 'S', 'a', 'm'
  // at bytes 1 to 3.
  r[0] = static_cast<char>(seller.size());
  r.replace(1, seller.size(), seller);
  EncodeInt32(reinterpret_cast<uint8_t*>(r.data()) + 31, serial);
  EncodeFixed16(reinterpret_cast<uint8_t*>(r.data()) + 35, kind);
  return r;
}

std::string CountFirst(int32_t count, const std::vector<std::string>& records) {
  std::string out(4, '\0');
  // The count is written independently of how many records follow, which lets tests give a count
  // larger or smaller than the data.
  EncodeInt32(reinterpret_cast<uint8_t*>(out.data()), count);
  for (const auto& r : records) out += r;
  return out;
}

std::string Records(const std::vector<TSellOffRecord>& records) {
  std::string out;
  // Raw concatenation of the records, for comparing with the record part of a saved file.
  for (const auto& r : records) out.append(reinterpret_cast<const char*>(r.data()), 87);
  return out;
}

std::vector<std::string> Sellers(const std::vector<TSellOffRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.Seller());
  return out;
}

std::vector<int32_t> Serials(const std::vector<TSellOffRecord>& records) {
  std::vector<int32_t> out;
  for (const auto& r : records) out.push_back(r.Serial());
  return out;
}

class MarketTest : public ::testing::Test {
 protected:
  void Write(const std::string& folder, const char* name, const std::string& content) {
    os::WriteWholeFile(folder + name, content);
  }
  // Loads primary sell, primary gold, secondary sell, secondary gold, in that order; secondary
  // records always draw fresh serials. Every record loaded is carried.
  void LoadBoth(bool renumber_primary, SellOffMarket::Intake primary = {}) {
    SellOffMarket::Intake secondary;
    // Each secondary record draws a fresh serial from the shared counters in reading order.
    secondary.draw = [this](int32_t serial) { return counters_.DrawForMarket(serial); };
    // With renumbering, primary records draw from the same counters and go first, because primary
    // files are loaded before secondary ones.
    if (renumber_primary) primary.draw = secondary.draw;
    for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
      // kept_out_ accumulates across all four loads.
      kept_out_ += market_.Load(testing::Files(), file, primary_.path(), false, primary);
      market_.MarkAllCarried(file, false);
    }
    for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
      kept_out_ += market_.Load(testing::Files(), file, secondary_.path(), true, secondary);
      market_.MarkAllCarried(file, true);
    }
  }

  int64_t kept_out_ = 0;

  testing::TestDir primary_, secondary_, save_;
  SerialCounters counters_;
  SellOffMarket market_;
};

TEST_F(MarketTest, DroppedAndCutShortRecords) {
  // Six records are counted but only five are whole, because the sixth is 86 bytes. Of those five,
  // "c" has item kind 0 and is dropped, which leaves a, b, d and e.
  Write(primary_.path(), "UserSellOff.sell",
        CountFirst(6, {SellBytes("a", 1, 5), SellBytes("b", 2, 5), SellBytes("c", 3, 0),
                       SellBytes("d", 4, 7), SellBytes("e", 5, 5)}) +
            SellBytes("f", 6, 5).substr(0, 86));  // cut short
  // The count says 10, the file holds 3 whole records.
  Write(secondary_.path(), "UserSellOff.sell",
        CountFirst(10, {SellBytes("g", 7, 5), SellBytes("h", 8, 5), SellBytes("i", 9, 5)}));
  // Three bytes are shorter than the 4-byte count field, so this file yields no records.
  Write(secondary_.path(), "UserSellOff.gold", std::string(3, '\x01'));  // no whole count
  LoadBoth(false);
  EXPECT_EQ(Sellers(market_.sell_records(false)), (std::vector<std::string>{"a", "b", "d", "e"}));
  EXPECT_EQ(Sellers(market_.sell_records(true)), (std::vector<std::string>{"g", "h", "i"}));

  market_.SaveSellOffFiles(testing::Files(), save_.path());
  std::string sell = *os::ReadWholeFile(save_ / "UserSellOff.sell");
  // The 4 primary records plus the 3 secondary ones make 7 records after the count field.
  ASSERT_EQ(sell.size(), 4u + 7 * 87);
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(sell.data())), 7);
  // A missing and a too short gold file give an empty merged gold file.
  EXPECT_EQ(*os::ReadWholeFile(save_ / "UserSellOff.gold"), std::string(4, '\0'));
}

TEST_F(MarketTest, RenumberingFollowsTheMarketBoundaryInReadingOrder) {
  // The expected values show that serials of 1073741824 or more draw from ItemNumberEx and the
  // others from ItemNumber, with each counter moving up by one per draw.
  counters_.ItemNumber = 100;
  counters_.ItemNumberEx = 2000000000;
  Write(primary_.path(), "UserSellOff.sell", CountFirst(1, {SellBytes("p", 1073741824, 1)}));
  Write(primary_.path(), "UserSellOff.gold", CountFirst(1, {SellBytes("p", 5, 1)}));
  Write(secondary_.path(), "UserSellOff.sell",
        CountFirst(4, {SellBytes("s", 1073741823, 1), SellBytes("s", 1073741824, 1),
                       SellBytes("s", -7, 1), SellBytes("s", 1073741822, 1)}));
  Write(secondary_.path(), "UserSellOff.gold", CountFirst(1, {SellBytes("s", 2147483647, 1)}));

  LoadBoth(false);  // primary records keep their serials
  EXPECT_EQ(Serials(market_.sell_records(false)), std::vector<int32_t>{1073741824});
  EXPECT_EQ(Serials(market_.gold_records(false)), std::vector<int32_t>{5});
  // In reading order, 1073741823 draws 100, 1073741824 draws 2000000000, -7 draws 101 and
  // 1073741822 draws 102.
  EXPECT_EQ(Serials(market_.sell_records(true)), (std::vector<int32_t>{100, 2000000000, 101, 102}));
  EXPECT_EQ(Serials(market_.gold_records(true)), std::vector<int32_t>{2000000001});
  // Three draws from ItemNumber move it from 100 to 103, and one draw in each file moves
  // ItemNumberEx from 2000000000 to 2000000002.
  EXPECT_EQ(counters_.ItemNumber, 103);
  EXPECT_EQ(counters_.ItemNumberEx, 2000000002);

  market_.Clear();
  // The counters continue from the first load. The primary sell serial 1073741824 takes 2000000002
  // and the primary gold serial 5 takes 103, before any secondary record draws.
  LoadBoth(true);  // every record renumbered, primary sell, primary gold, secondary sell, ...
  EXPECT_EQ(Serials(market_.sell_records(false)), std::vector<int32_t>{2000000002});
  EXPECT_EQ(Serials(market_.gold_records(false)), std::vector<int32_t>{103});
  EXPECT_EQ(Serials(market_.sell_records(true)), (std::vector<int32_t>{104, 2000000003, 105, 106}));
}

TEST_F(MarketTest, RenamesEverySecondaryRecordOnceAndNeverPrimaryOnes) {
  Write(primary_.path(), "UserSellOff.sell", CountFirst(1, {SellBytes("Sam", 1, 1, 'p')}));
  Write(primary_.path(), "UserSellOff.gold", CountFirst(1, {SellBytes("Sam", 2, 1, 'p')}));
  Write(secondary_.path(), "UserSellOff.sell",
        CountFirst(4, {SellBytes("Sam", 3, 1), SellBytes("Sama", 4, 1), SellBytes("Sam", 5, 1),
                       SellBytes("Sam", 6, 2)}));
  Write(secondary_.path(), "UserSellOff.gold",
        CountFirst(3, {SellBytes("Sam", 7, 1), SellBytes("Sam", 8, 1), SellBytes("Sama", 9, 1)}));
  LoadBoth(false);

  // Sam moves as Sama, then the secondary Sama moves as Samaa: Sam's records must not be
  // renamed a second time.
  for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
    // The first rename takes the three secondary "Sam" sell records, so the second rename finds
    // only the record that was "Sama" in the file.
    market_.RenameSeller(file, "Sam", "Sama");
    market_.RenameSeller(file, "Sama", "Samaa");
  }
  EXPECT_EQ(Sellers(market_.sell_records(true)),
            (std::vector<std::string>{"Sama", "Samaa", "Sama", "Sama"}));
  EXPECT_EQ(Sellers(market_.gold_records(true)),
            (std::vector<std::string>{"Sama", "Sama", "Samaa"}));
  EXPECT_EQ(Sellers(market_.sell_records(false)), std::vector<std::string>{"Sam"});
  EXPECT_EQ(Sellers(market_.gold_records(false)), std::vector<std::string>{"Sam"});

  market_.SaveSellOffFiles(testing::Files(), save_.path());
  // Renamed records: length byte and name change, every other byte is carried.
  std::string renamed = SellBytes("Sam", 3, 1);
  // The length byte goes from 3 to 4, and byte 4 (right after "Sam") becomes 'a', spelling "Sama".
  renamed[0] = 4;
  renamed[4] = 'a';
  std::string sell = *os::ReadWholeFile(save_ / "UserSellOff.sell");
  // The primary record comes first under a combined count of 1 + 4.
  EXPECT_EQ(sell.substr(0, 4 + 87), CountFirst(5, {SellBytes("Sam", 1, 1, 'p')}));
  // Bytes 31 to 34 hold the freshly drawn serial, so the comparison skips them and checks
  // everything before and after.
  EXPECT_EQ(sell.substr(4 + 87, 87).substr(0, 31), renamed.substr(0, 31));
  EXPECT_EQ(sell.substr(4 + 87 + 31 + 4, 87 - 35), renamed.substr(35));
  std::string gold = *os::ReadWholeFile(save_ / "UserSellOff.gold");
  // One primary gold record plus three secondary ones.
  EXPECT_EQ(gold.size(), 4u + 4 * 87);
  EXPECT_EQ(gold.substr(0, 4 + 87), CountFirst(4, {SellBytes("Sam", 2, 1, 'p')}));
  // The secondary gold records are saved exactly as they are held in memory, including the renamed
  // names and new serials.
  EXPECT_EQ(gold.substr(4 + 87), Records(market_.gold_records(true)));
}

TEST_F(MarketTest, ClearEmptiesEveryCollection) {
  Write(primary_.path(), "UserSellOff.sell", CountFirst(1, {SellBytes("a", 1, 1)}));
  Write(secondary_.path(), "UserSellOff.gold", CountFirst(1, {SellBytes("b", 1, 1)}));
  LoadBoth(false);
  market_.Clear();
  EXPECT_TRUE(market_.sell_records(false).empty());
  EXPECT_TRUE(market_.gold_records(true).empty());
}

// Records come in only for sellers the intake keeps; the others draw no serial. Of the rest,
// only records marked carried survive DropUncarried.
TEST_F(MarketTest, KeptOutAndUncarriedRecordsAreLeftOut) {
  Write(primary_.path(), "UserSellOff.sell",
        CountFirst(3, {SellBytes("Ann", 1, 1), SellBytes("Gone", 2, 1), SellBytes("ann", 3, 1)}));
  Write(secondary_.path(), "UserSellOff.gold",
        CountFirst(3, {SellBytes("Sam", 4, 1), SellBytes("Old", 5, 1), SellBytes("Sam", 6, 1)}));
  counters_.ItemNumber = 100;
  SellOffMarket::Intake primary;
  // The match is exact, so "Gone" and "ann" are both kept out, which makes the count 2.
  primary.keep = [](std::string_view seller) { return seller == "Ann"; };
  SellOffMarket::Intake secondary;
  secondary.draw = [this](int32_t serial) { return counters_.DrawForMarket(serial); };
  EXPECT_EQ(market_.Load(testing::Files(), SellOffMarket::kSell, primary_.path(), false, primary),
            2);
  EXPECT_EQ(
      market_.Load(testing::Files(), SellOffMarket::kGold, secondary_.path(), true, secondary), 0);
  EXPECT_EQ(Serials(market_.sell_records(false)), std::vector<int32_t>{1});
  // All three secondary records pass intake and draw 100, 101 and 102, because no keep function is
  // set.
  EXPECT_EQ(Serials(market_.gold_records(true)), (std::vector<int32_t>{100, 101, 102}));

  market_.MarkAllCarried(SellOffMarket::kSell, false);
  // The rename answers positions 0 and 2 (the two "Sam" records), and only those are marked
  // carried.
  for (size_t i : market_.RenameSeller(SellOffMarket::kGold, "Sam", "Samb")) {
    market_.MarkCarried(SellOffMarket::kGold, true, i);
  }
  // Only "Old", never marked carried, is removed.
  EXPECT_EQ(market_.DropUncarried(SellOffMarket::kGold, true), 1);
  EXPECT_EQ(market_.DropUncarried(SellOffMarket::kSell, false), 0);
  market_.SaveSellOffFiles(testing::Files(), save_.path());
  std::string gold = *os::ReadWholeFile(save_ / "UserSellOff.gold");
  // The primary gold file was never loaded, so the saved gold file holds only the two surviving
  // secondary records.
  ASSERT_EQ(gold.size(), 4u + 2 * 87);
  EXPECT_EQ(Sellers(market_.gold_records(true)), (std::vector<std::string>{"Samb", "Samb"}));
  EXPECT_EQ(Serials(market_.gold_records(true)), (std::vector<int32_t>{100, 102}));
}

}  // namespace
}  // namespace zun
