/*
 * Tests StallList and SaveStallFile on files built byte by byte. StallBytes fills a record with a
 * marker byte, so carried bytes show. CountFirst puts a four-byte count before the records, and
 * LoadList writes such a file and loads it. The tests cover how Load counts and appends, how
 * renames cut names and keep the field's other bytes, how renamed records stay out of the run
 * until BeginRun, how item changes write through, and the byte layout that SaveStallFile writes.
 */
#include "sidedata/stall_goods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

// One 76-byte stall record: every byte the record does not name is `fill`, so that a test sees
// whether bytes outside the changed fields are carried.
std::string StallBytes(std::string_view seller, int32_t serial, uint16_t kind, char fill = 'x') {
  std::string r(76, fill);
  // The counted seller keeps its length at byte 0 and its bytes from byte 1.
  r[0] = static_cast<char>(seller.size());
  r.replace(1, seller.size(), seller);
  // The item record starts at byte 24, with its serial as four bytes there and its kind as two
  // bytes at 28.
  EncodeInt32(reinterpret_cast<uint8_t*>(r.data()) + 24, serial);
  EncodeFixed16(reinterpret_cast<uint8_t*>(r.data()) + 28, kind);
  return r;
}

std::string CountFirst(int32_t count, const std::vector<std::string>& records) {
  std::string out(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(out.data()), count);
  for (const auto& r : records) out += r;
  return out;
}

StallList LoadList(const testing::TestDir& dir, const std::vector<std::string>& records) {
  os::WriteWholeFile(dir / "BaiTan.Sell",
                     CountFirst(static_cast<int32_t>(records.size()), records));
  StallList list;
  list.Load(testing::Files(), dir / "BaiTan.Sell");
  return list;
}

std::vector<std::string> Sellers(const StallList& list) {
  std::vector<std::string> out;
  for (const auto& r : list.records()) out.push_back(r.Seller());
  return out;
}

TEST(StallListTest, LoadTakesWholeCountedRecordsAndAppends) {
  testing::TestDir dir;
  const std::string a = StallBytes("Ann", 1, 5), b = StallBytes("Bob", 2, 6);
  // The count says 3; the third record is cut short and dropped.
  os::WriteWholeFile(dir / "one", CountFirst(3, {a, b}) + std::string(75, 'z'));
  // More records than counted: only the counted ones are taken.
  os::WriteWholeFile(dir / "two", CountFirst(1, {b, a}));
  // Three bytes cannot hold the four-byte count, so this file adds nothing.
  os::WriteWholeFile(dir / "short", std::string(3, '\x01'));
  os::WriteWholeFile(dir / "negative", CountFirst(-1, {a}));

  StallList list;
  // A missing file adds nothing and does not throw.
  list.Load(testing::Files(), dir / "missing");
  list.Load(testing::Files(), dir / "short");
  list.Load(testing::Files(), dir / "negative");
  EXPECT_EQ(list.size(), 0u);
  list.Load(testing::Files(), dir / "one");
  list.Load(testing::Files(), dir / "two");
  // Two records come from "one" and one from "two", in load order.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(Sellers(list), (std::vector<std::string>{"Ann", "Bob", "Bob"}));
  // Record 1 is b as loaded from "one", every byte carried.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.records()[1].data()), 76), b);
}

TEST(StallListTest, RenameChangesEveryRecordOfTheSellerAndCutsTo14Bytes) {
  testing::TestDir dir;
  StallList list =
      LoadList(dir, {StallBytes("Sam", 1, 1), StallBytes("Samuel", 2, 1), StallBytes("Sam", 3, 1),
                     StallBytes("sam", 4, 1), StallBytes("Sam", 5, 1), StallBytes("Bob", 6, 1)});
  // The three "Sam" records change, while "sam" and "Samuel" differ in some byte and stay.
  list.RenameStallSeller("Sam", "Sama");
  list.RenameStallSeller("Samuel", "Al");
  // The 17-byte name keeps its first 14 bytes, the seller's capacity.
  list.RenameStallSeller("Bob", "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(Sellers(list),
            (std::vector<std::string>{"Sama", "Al", "Sama", "sam", "Sama", "ABCDEFGHIJKLMN"}));
  // Only the length byte and the new name's bytes change; the rest of the field keeps what it
  // held.
  auto bytes = [&](size_t i) {
    return std::string(reinterpret_cast<const char*>(list.records()[i].data()), 76);
  };
  // "\x04Sama" overwrites bytes 0 to 4, where the old byte 4 was fill; from byte 5 on, the old
  // bytes stay.
  EXPECT_EQ(bytes(0), std::string("\x04Sama") + StallBytes("Sam", 1, 1).substr(5));
  // "Al" covers bytes 0 to 2, so bytes 3 to 6 still hold the old "muel".
  EXPECT_EQ(bytes(1), std::string("\x02"
                                  "Al") +
                          StallBytes("Samuel", 2, 1).substr(3));
  // The cut name fills bytes 1 to 14; bytes 15 to 23 and the item are carried.
  EXPECT_EQ(bytes(5), std::string("\x0e"
                                  "ABCDEFGHIJKLMN") +
                          StallBytes("Bob", 6, 1).substr(15));
}

TEST(StallListTest, RenamedRecordsAreNotCapturedAgainInTheRun) {
  testing::TestDir dir;
  StallList list = LoadList(dir, {StallBytes("Sam", 1, 1), StallBytes("Sama", 2, 1)});
  list.BeginRun();
  list.RenameStallSeller("Sam", "Sama");
  list.RenameStallSeller("Sama", "Samaa");  // only the record that was "Sama" before the run
  EXPECT_EQ(Sellers(list), (std::vector<std::string>{"Sama", "Samaa"}));

  std::vector<int32_t> serials;
  // Record 0 now reads "Sama" but was renamed in this run, and record 1 reads "Samaa", so nothing
  // matches.
  list.ForEachItemOfSeller("Sama", [&](ItemSlot item) { serials.push_back(item.Serial()); });
  EXPECT_TRUE(serials.empty());

  // A renamed record keeps out even when renamed to its own name.
  list.RenameStallSeller("Samaa", "Samaa");
  list.RenameStallSeller("Samaa", "X");
  EXPECT_EQ(Sellers(list), (std::vector<std::string>{"Sama", "Samaa"}));

  // The next run starts afresh.
  list.BeginRun();
  // After BeginRun, record 0, renamed to "Sama" in the earlier run, matches with its serial 1.
  list.ForEachItemOfSeller("Sama", [&](ItemSlot item) { serials.push_back(item.Serial()); });
  EXPECT_EQ(serials, std::vector<int32_t>{1});
}

TEST(StallListTest, SellerMatchIsExactAndItemChangesAreKept) {
  testing::TestDir dir;
  StallList list = LoadList(dir, {StallBytes("Sam", 10, 0), StallBytes("sam", 11, 3),
                                  StallBytes("Sam", 12, 3), StallBytes("Samuel", 13, 3)});
  std::vector<int32_t> seen;
  int32_t next = 500;
  list.ForEachItemOfSeller("Sam", [&](ItemSlot item) {
    seen.push_back(item.Serial());
    // The slot writes into the list's own record, which the check below reads back.
    item.SetSerial(next++);
  });
  // Every record of the seller, an empty item kind included, in list order.
  EXPECT_EQ(seen, (std::vector<int32_t>{10, 12}));
  std::vector<int32_t> serials;
  // Serials 10 and 12 became 500 and 501, and the records of "sam" and "Samuel" are untouched.
  for (const auto& r : list.records()) serials.push_back(DecodeInt32(r.data() + 24));
  EXPECT_EQ(serials, (std::vector<int32_t>{500, 11, 501, 13}));
}

TEST(SaveStallFileTest, TwoEmptyListsGiveFourZeroBytes) {
  testing::TestDir dir;
  // The stale content must be replaced, not appended to.
  os::WriteWholeFile(dir / "BaiTan.Sell", "stale content");
  SaveStallFile(testing::Files(), dir.path(), StallList(), StallList());
  // With no records, the file is only the count 0 in four bytes.
  EXPECT_EQ(*os::ReadWholeFile(dir / "BaiTan.Sell"), std::string(4, '\0'));
}

TEST(SaveStallFileTest, WritesPrimaryThenSecondaryRecords) {
  testing::TestDir primary_dir, secondary_dir, save;
  // Each record has its own fill byte, so the saved bytes show which record went where.
  const std::string a = StallBytes("Ann", 1, 1, 'p'), b = StallBytes("Bob", 2, 2, 'q'),
                    c = StallBytes("Cid", 3, 3, 'r');
  StallList primary = LoadList(primary_dir, {a});
  StallList secondary = LoadList(secondary_dir, {b, c});
  SaveStallFile(testing::Files(), save.path(), primary, secondary);
  EXPECT_EQ(*os::ReadWholeFile(save / "BaiTan.Sell"), CountFirst(3, {a, b, c}));
}

TEST(SaveStallFileTest, UnwritableTargetThrows) {
  testing::TestDir dir;
  // The file name is appended to the path, so this target lies inside a folder that does not
  // exist.
  EXPECT_THROW(SaveStallFile(testing::Files(), dir / "no-such-folder/", StallList(), StallList()),
               Error);
}

}  // namespace
}  // namespace zun
