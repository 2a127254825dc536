#include "db/zun_db.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/os.h"

namespace zun {
namespace {

using testing::BytesOf;
using testing::CountingHost;
using testing::FileBytes;
using testing::Hex;
using testing::MakeCharData;
using testing::StepClock;
using testing::TestDir;

constexpr size_t kRecord = TCharDataRecord::kSize;

// The KeyName stored in record n of the file.
std::string KeyNameInFile(const std::string& path, size_t n) {
  TCharDataRecord r;
  std::string bytes = FileBytes(path).substr(124 + kRecord * n, kRecord);
  std::copy(bytes.begin(), bytes.end(), r.data());
  return r.KeyName();
}

TCharDataRecord Deleted(TCharDataRecord r) {
  r.SetDeleted(1);
  return r;
}

class TFileDBTest : public ::testing::Test {
 protected:
  StoreEnv env() { return {&clock_, &host_, &testing::Files()}; }
  std::string db() { return dir_ / "Zun.DB"; }
  std::string idx() { return dir_ / "Zun.DB.idx"; }
  int32_t RecordOf(const TFileDB& store, std::string_view name) {
    return store.names().RecordAt(store.FindName(name));
  }

  TestDir dir_;
  StepClock clock_{100.0};  // 100, 101, 102, ... on successive calls
  CountingHost host_;
};

TEST_F(TFileDBTest, NewFileThenFirstRecordHoldExactBytes) {
  TFileDB store(db(), StoreMode::kOutput, env());
  const std::string new_header =
      Hex("18 564f52d2fdc7e6cafdbeddbfe220323030392f31312f3230") + std::string(124 - 25, '\0');
  ASSERT_EQ(FileBytes(db()), new_header);

  TCharDataRecord record = MakeCharData("Hero", "alice", 40);
  record.SetDeleted(1);
  record.data()[1] = 0x11;     // not interpreted: carried as given
  record.data()[6000] = 0x22;  // somewhere in the body
  TCharDataRecord expected_record = record;

  ASSERT_TRUE(store.Open());
  ASSERT_TRUE(store.AddRecord(record));
  store.Close();

  // Clock calls: t = 100 (LastWriteTime), the record's UpdateTime = 101, the header's = 102.
  expected_record.SetDeleted(0);
  expected_record.SetUpdateTime(101.0);
  EXPECT_EQ(record, expected_record);  // the caller's record carries what was written
  std::string expected_header = new_header;
  expected_header.replace(
      92, 32, Hex("00000000 0000000000005940 01000000 00000000 00000000 0000000000805940"));
  EXPECT_EQ(FileBytes(db()), expected_header + BytesOf(expected_record));
}

TEST_F(TFileDBTest, ScanFindsNamesAndFreeSlotsAndAddsReuseThemInOrder) {
  testing::WriteZunDb(db(), {MakeCharData("Aa", "x", 1), Deleted(MakeCharData("Gone", "x", 1)),
                             MakeCharData("", "x", 1), MakeCharData("Bb", "x", 1)});
  TFileDB store(db(), StoreMode::kOutput, env());
  EXPECT_EQ(host_.events(), 4);
  EXPECT_EQ(store.names().Count(), 2);
  EXPECT_EQ(RecordOf(store, "aa"), 0);
  EXPECT_EQ(RecordOf(store, "BB"), 3);
  EXPECT_EQ(store.free_list(), (std::deque<int32_t>{1, 2}));

  ASSERT_TRUE(store.Open());
  for (const char* name : {"N1", "N2", "N3"}) {
    TCharDataRecord r = MakeCharData(name, "y", 1);
    ASSERT_TRUE(store.AddRecord(r)) << name;
  }
  store.Close();
  EXPECT_EQ(RecordOf(store, "N1"), 1);
  EXPECT_EQ(RecordOf(store, "N2"), 2);
  EXPECT_EQ(RecordOf(store, "N3"), 4);
  EXPECT_EQ(store.header().RecordCount(), 5);
  EXPECT_EQ(store.header().LastIndex(), 4);
  EXPECT_EQ(KeyNameInFile(db(), 1), "N1");
  EXPECT_EQ(KeyNameInFile(db(), 2), "N2");
  EXPECT_EQ(KeyNameInFile(db(), 4), "N3");
}

TEST_F(TFileDBTest, ScanReadsOnlyThePrefixOfEachRecord) {
  // The last record is cut short right after its 28-byte prefix: it still counts.
  testing::WriteZunDb(db(), {MakeCharData("Aa", "x", 1), MakeCharData("Cut", "x", 1)});
  std::string bytes = FileBytes(db());
  os::WriteWholeFile(db(), bytes.substr(0, 124 + kRecord + 28));
  TFileDB store(db(), StoreMode::kSource, env());
  EXPECT_EQ(RecordOf(store, "cut"), 1);
  // Cut one byte shorter, the prefix is incomplete and the scan stops before it.
  os::WriteWholeFile(db(), bytes.substr(0, 124 + kRecord + 27));
  TFileDB shorter(db(), StoreMode::kSource, env());
  EXPECT_LT(shorter.FindName("cut"), 0);
  EXPECT_EQ(shorter.names().Count(), 1);
}

TEST_F(TFileDBTest, AFreeSlotHoldingALiveRecordIsDroppedAndNothingWritten) {
  std::vector<TCharDataRecord> records = {MakeCharData("Aa", "x", 1), MakeCharData("Busy", "x", 1)};
  TDbFileHeader header = testing::WriteZunDb(db(), records);
  testing::WriteZunIndex(idx(), testing::ZunIndexMatching(header, {{"Aa", 0}}, {1}));
  TFileDB store(db(), StoreMode::kOutput, env());
  ASSERT_EQ(store.free_list(), (std::deque<int32_t>{1}));
  const std::string before = FileBytes(db());
  const TDbFileHeader header_before = store.header();

  ASSERT_TRUE(store.Open());
  TCharDataRecord r = MakeCharData("New", "y", 1);
  const TCharDataRecord original = r;
  EXPECT_FALSE(store.AddRecord(r));
  EXPECT_EQ(r, original);
  EXPECT_EQ(FileBytes(db()), before);
  EXPECT_EQ(store.header(), header_before);
  EXPECT_TRUE(store.free_list().empty());
  // With the free list empty the next add appends.
  EXPECT_TRUE(store.AddRecord(r));
  store.Close();
  EXPECT_EQ(RecordOf(store, "new"), 2);
}

TEST_F(TFileDBTest, UpdateRecordAtRewritesOnlyPositionsOfTheIndex) {
  testing::WriteZunDb(db(), {MakeCharData("b", "x", 1), MakeCharData("a", "x", 2)});
  TFileDB store(db(), StoreMode::kOutput, env());
  const std::string before = FileBytes(db());
  ASSERT_TRUE(store.Open());
  TCharDataRecord r = MakeCharData("a", "x", 77);
  EXPECT_FALSE(store.UpdateRecordAt(-1, r));
  EXPECT_FALSE(store.UpdateRecordAt(store.names().Count(), r));
  EXPECT_EQ(FileBytes(db()), before);

  // "a" sorts first but lives in record 1: position and record number differ.
  int position = store.FindName("a");
  ASSERT_EQ(position, 0);
  TCharDataRecord read;
  EXPECT_EQ(store.GetRecordAt(position, read), 1);
  EXPECT_EQ(read.Level(), 2);
  read.SetLevel(77);
  EXPECT_TRUE(store.UpdateRecordAt(position, read));  // a live record is overwritten
  store.Close();
  EXPECT_EQ(read.UpdateTime(), 101.0);
  EXPECT_EQ(store.header().LastIndex(), 1);
  EXPECT_EQ(store.header().RecordCount(), 2);
  EXPECT_EQ(FileBytes(db()).substr(124 + kRecord, kRecord), BytesOf(read));
}

// A caller that changes only the first bytes of a record reads and writes only those: the file
// ends exactly as after a whole-record rewrite, and bytes past the head never come from `read`.
TEST_F(TFileDBTest, AHeadOfARecordIsReadAndRewrittenAsTheWholeRecordWouldBe) {
  TCharDataRecord a = MakeCharData("a", "x", 2);
  a.data()[700] = 0x33;   // past the head
  a.data()[6000] = 0x22;  // far in the body
  std::string whole_rewrite;
  for (size_t head : {kRecord, size_t{600}}) {
    SCOPED_TRACE(head);
    testing::WriteZunDb(db(), {MakeCharData("b", "x", 1), a});
    clock_ = StepClock{100.0};
    TFileDB store(db(), StoreMode::kOutput, env());
    ASSERT_TRUE(store.Open());
    TCharDataRecord read;
    read.data()[700] = 0x7F;  // left from an earlier read: must not reach the file
    ASSERT_EQ(store.GetRecordAt(store.FindName("a"), read, head), 1);
    EXPECT_EQ(read.data()[700], head == kRecord ? 0x33 : 0x00);
    EXPECT_EQ(read.Level(), 2);
    read.SetLinkedName1("pal");
    ASSERT_TRUE(store.UpdateRecordAt(store.FindName("a"), read, head));
    store.Close();
    if (head == kRecord) {
      whole_rewrite = FileBytes(db());
    } else {
      EXPECT_EQ(FileBytes(db()), whole_rewrite);
    }
  }
}

TEST_F(TFileDBTest, GetRecordAtFailsOutsideAnOpenBracket) {
  testing::WriteZunDb(db(), {MakeCharData("a", "x", 1)});
  TFileDB store(db(), StoreMode::kSource, env());
  TCharDataRecord r;
  EXPECT_EQ(store.GetRecordAt(0, r), -1);
  ASSERT_TRUE(store.OpenExisting());
  EXPECT_EQ(store.GetRecordAt(0, r), 0);
  store.Close();
  EXPECT_EQ(r.KeyName(), "a");
}

// A database with the record "Real" and an index that lists "Ghost" instead: which name the
// store knows tells whether it took the index.
TEST_F(TFileDBTest, TakesTheIndexFileOnlyWhenItMatchesTheDatabase) {
  struct Case {
    const char* what;
    std::function<void(testing::ZunIndexContents&, TDbFileHeader&)> change;
    bool trusted;
  };
  const std::string good = testing::ZunIndexDescription();
  std::string last_byte_changed = good;
  last_byte_changed.back() = '1';
  const std::vector<Case> cases = {
      {"matching", [](auto&, auto&) {}, true},
      {"description with another last byte",
       [&](auto& idx, auto&) { idx.description = last_byte_changed; }, false},
      {"description one byte longer", [&](auto& idx, auto&) { idx.description = good + " "; },
       false},
      {"description one byte shorter",
       [&](auto& idx, auto&) { idx.description = good.substr(0, good.size() - 1); }, false},
      {"description in UTF-8",
       [](auto& idx, auto&) { idx.description = "VOR数据库索引文件 2009/01/20"; }, false},
      {"record count differs", [](auto& idx, auto&) { idx.record_count = 3; }, false},
      {"last index differs", [](auto& idx, auto&) { idx.last_index = 1; }, false},
      {"last write time differs", [](auto& idx, auto&) { idx.last_write_time = 9.0; }, false},
      {"last record cannot be read",
       [](auto& idx, auto& header) {
         idx.last_index = 5;
         header.SetLastIndex(5);
         idx.last_write_time = 9.0;
       },
       true},
      {"name entries cut short", [](auto& idx, auto&) { idx.name_count = 2; }, false},
      {"free entries cut short", [](auto& idx, auto&) { idx.free_count = 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCharDataRecord real = MakeCharData("Real", "x", 1);
    real.SetUpdateTime(42.25);
    std::vector<TCharDataRecord> records = {real, Deleted(MakeCharData("Old", "x", 1))};
    TDbFileHeader header = testing::ZunDbHeader(records);
    header.SetLastIndex(0);
    header.SetLastWriteTime(42.25);
    testing::ZunIndexContents index = testing::ZunIndexMatching(header, {{"Ghost", 0}});
    c.change(index, header);
    testing::WriteDbFile(db(), header, records);
    testing::WriteZunIndex(idx(), index);

    TFileDB store(db(), StoreMode::kSource, env());
    EXPECT_EQ(store.FindName("ghost") >= 0, c.trusted);
    EXPECT_EQ(store.FindName("real") >= 0, !c.trusted);
    // The scan finds the deleted record; the trusted index lists no free slot.
    EXPECT_EQ(store.free_list().size(), c.trusted ? 0u : 1u);
  }
}

TEST_F(TFileDBTest, ATrustedIndexIsSortedAndKeepsItsFreeSlots) {
  std::vector<TCharDataRecord> records = {MakeCharData("a", "x", 1), MakeCharData("b", "x", 1),
                                          MakeCharData("c", "x", 1), MakeCharData("d", "x", 1)};
  TDbFileHeader header = testing::WriteZunDb(db(), records);
  // Free slots as the index lists them, past the end of the file and out of order.
  testing::WriteZunIndex(
      idx(), testing::ZunIndexMatching(header, {{"d", 3}, {"c", 2}, {"b", 1}, {"a", 0}}, {9, 7}));
  TFileDB store(db(), StoreMode::kOutput, env());
  for (const char* name : {"a", "b", "c", "d"}) EXPECT_GE(store.FindName(name), 0) << name;
  EXPECT_EQ(RecordOf(store, "A"), 0);
  EXPECT_EQ(store.free_list(), (std::deque<int32_t>{9, 7}));
  ASSERT_TRUE(store.Open());
  TCharDataRecord r = MakeCharData("e", "x", 1);
  EXPECT_TRUE(store.AddRecord(r));
  store.Close();
  EXPECT_EQ(RecordOf(store, "e"), 9);
  EXPECT_EQ(store.header().RecordCount(), 4);  // a reused slot does not count
  EXPECT_EQ(FileBytes(db()).size(), 124 + kRecord * 10);
}

// Beyond what every store's source mode keeps (see db_store_test.cc): no index file beside a
// missing source database is taken, and a source record is never updated.
TEST_F(TFileDBTest, ASourceStoreTakesNoIndexOfAMissingDatabaseAndNeverUpdates) {
  // A missing source database is empty even beside an index file that would match a new one.
  testing::WriteZunIndex(idx(), testing::ZunIndexMatching(TDbFileHeader(), {{"Ghost", 0}}));
  {
    TFileDB store(db(), StoreMode::kSource, env());
    EXPECT_LT(store.FindName("ghost"), 0);
  }
  EXPECT_FALSE(os::FileExists(db()));
  os::DeleteFile(idx());

  testing::WriteZunDb(db(), {MakeCharData("a", "x", 1), Deleted(MakeCharData("b", "x", 1))});
  const std::string before = FileBytes(db());
  TFileDB store(db(), StoreMode::kSource, env());
  ASSERT_TRUE(store.Open());
  TCharDataRecord r = MakeCharData("new", "x", 1);
  EXPECT_FALSE(store.UpdateRecordAt(0, r));
  store.Close();
  EXPECT_EQ(FileBytes(db()), before);
}

}  // namespace
}  // namespace zun
