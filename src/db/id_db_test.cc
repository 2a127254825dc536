/*
 * Checks TFileIDDB against exact file bytes and name-index contents, using the same stepping clock
 * and counting host. The cases cover a new file's header and first record, and appending at
 * RecordCount with the other header bytes carried over. Others cover a short header, refusal on a
 * negative record number, and scan indexing and yields. The rest decide when ID.DB.idx is taken,
 * and show that a trusted but unsorted index makes the binary search miss names.
 */
#include "db/id_db.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
using testing::MakeAccount;
using testing::StepClock;
using testing::TestDir;

class TFileIDDBTest : public ::testing::Test {
 protected:
  StoreEnv env() { return {&clock_, &host_, &testing::Files()}; }
  std::string db() { return dir_ / "ID.DB"; }
  // The index file sits beside the database under the name LoadIndexFile is expected to read.
  std::string idx() { return dir_ / "ID.DB.idx"; }

  TestDir dir_;
  StepClock clock_{100.0};  // 100, 101, 102, ... on successive calls
  CountingHost host_;
};

TEST_F(TFileIDDBTest, NewFileThenFirstRecordHoldExactBytes) {
  TFileIDDB store(db(), env());
  // Description length 31, then the GBK text; FreeHead -1; everything else 0.
  const std::string new_header =
      Hex("1f 44617375d3cecfb74944cafdbeddbfe2cec4bcfe20323030352f30342f3230") +
      std::string(124 - 32 - 12, '\0') + Hex("ffffffff") + std::string(8, '\0');
  ASSERT_EQ(FileBytes(db()), new_header);
  // A new file gives an empty index.
  EXPECT_EQ(store.names().Count(), 0);

  TAccountRecord record = MakeAccount("alice", 5.0);
  record.data()[0] = 1;  // Deleted is not consulted and carried as given
  // Bytes past the account fields carry their own positions, so the test can see that they travel
  // unchanged.
  for (size_t i = 43; i < TAccountRecord::kSize; ++i) record.data()[i] = static_cast<uint8_t>(i);
  const TAccountRecord original = record;

  ASSERT_TRUE(store.Open());
  ASSERT_TRUE(store.AddRecord(record));
  store.Close();
  EXPECT_EQ(record, original);

  std::string expected_header = new_header;
  // LastIndex 0, LastWriteTime 100.0, RecordCount 1, reserved 0, FreeHead -1, UpdateTime 101.0.
  expected_header.replace(
      92, 32, Hex("00000000 0000000000005940 01000000 00000000 ffffffff 0000000000405940"));
  TAccountRecord expected_record = original;
  // LastWriteTime and the record's UpdateTime share the single clock reading of 100 taken in
  // WriteRecord.
  expected_record.SetUpdateTime(100.0);
  EXPECT_EQ(FileBytes(db()), expected_header + BytesOf(expected_record));
  EXPECT_EQ(store.header().RecordCount(), 1);
  EXPECT_GE(store.FindName("ALICE"), 0);
}

TEST_F(TFileIDDBTest, AppendsAtRecordCountAndCarriesOtherHeaderBytes) {
  // RecordCount 5 over two records, one of them deleted: deleted records are never reused.
  TAccountRecord gone = MakeAccount("gone", 1.0);
  gone.data()[0] = 1;
  // RecordCount 5 over only two records puts the append slot at record 5.
  TDbFileHeader header = testing::IdDbHeader({}, 5);
  // Bytes 36..91 are filled so the test can see that the write preserves them.
  for (size_t i = 36; i < 92; ++i) header.data()[i] = 0x5A;
  // A FreeHead of 1 must come back as -1.
  header.SetFreeHead(1);
  testing::WriteDbFile(db(), header, std::vector<TAccountRecord>{MakeAccount("kept", 1.0), gone});

  TFileIDDB store(db(), env());
  ASSERT_TRUE(store.Open());
  ASSERT_TRUE(store.AddRecord(MakeAccount("new", 2.0)));
  store.Close();

  const std::string bytes = FileBytes(db());
  // The header plus six 328-byte records, because the new record lands at number 5.
  ASSERT_EQ(bytes.size(), 124u + 328u * 6);
  TAccountRecord written;
  std::copy(bytes.begin() + 124 + 328 * 5, bytes.end(), written.data());
  EXPECT_EQ(written.AccountName(), "new");
  EXPECT_EQ(written.UpdateTime(), 100.0);
  EXPECT_EQ(bytes.substr(36, 56), std::string(56, '\x5A'));
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + 104), 6);
  // LastIndex at 92 holds the new record's number.
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + 92), 5);
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + 112), -1);
  // The records in between stay as they were (the gap reads as zeros).
  EXPECT_EQ(bytes.substr(124 + 328, 328), BytesOf(gone));
}

TEST_F(TFileIDDBTest, AShortHeaderReplacesOnlyTheBytesThatArrive) {
  os::WriteWholeFile(db(), std::string(50, '\x07'));
  TFileIDDB store(db(), env());
  ASSERT_TRUE(store.Open());
  ASSERT_TRUE(store.AddRecord(MakeAccount("a", 1.0)));
  store.Close();
  const std::string bytes = FileBytes(db());
  ASSERT_EQ(bytes.size(), 124u + 328u);
  EXPECT_EQ(bytes.substr(0, 50), std::string(50, '\x07'));
  // The part of the header that never arrived reads as zeros.
  EXPECT_EQ(bytes.substr(50, 42), std::string(42, '\0'));
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + 104), 1);
}

TEST_F(TFileIDDBTest, AFailedPositioningRestoresTheHeaderAndWritesNothing) {
  testing::WriteIdDb(db(), {}, -1);  // the next record number would be -1
  TFileIDDB store(db(), env());
  ASSERT_TRUE(store.Open());
  const std::string before = FileBytes(db());
  const TDbFileHeader header_before = store.header();
  // The append slot -1 gives a negative offset, so WriteRecord refuses before touching header_ or
  // the file.
  EXPECT_FALSE(store.AddRecord(MakeAccount("a", 1.0)));
  store.Close();
  EXPECT_EQ(store.header(), header_before);
  EXPECT_EQ(FileBytes(db()), before);
  EXPECT_LT(store.FindName("a"), 0);
}

TEST_F(TFileIDDBTest, ScanIndexesEveryNamedRecordAndYieldsPerRecord) {
  TAccountRecord deleted = MakeAccount("d", 1.0);
  deleted.data()[0] = 1;
  testing::WriteIdDb(db(), {MakeAccount("b", 1.0), MakeAccount("", 1.0), MakeAccount("A", 1.0),
                            MakeAccount("c", 1.0), deleted});
  TFileIDDB store(db(), env());
  // One yield per record, with no account index to add more.
  EXPECT_EQ(host_.events(), 5);
  // Four names, because the empty name is skipped and the deleted "d" is kept.
  EXPECT_EQ(store.names().Count(), 4);
  // "a" is found case-blind at record 2.
  EXPECT_EQ(store.names().RecordAt(store.FindName("a")), 2);
  EXPECT_EQ(store.names().RecordAt(store.FindName("B")), 0);
  EXPECT_EQ(store.names().RecordAt(store.FindName("c")), 3);
  EXPECT_EQ(store.names().RecordAt(store.FindName("d")), 4);
  EXPECT_LT(store.FindName(""), 0);
}

// A database with one record "real"; an index that would list "ghost" instead. Which of the two
// names the store knows tells whether it took the index.
TEST_F(TFileIDDBTest, TakesTheIndexFileOnlyWhenItMatchesTheDatabase) {
  struct Case {
    const char* what;
    std::function<void(testing::IdIndexContents&, TDbFileHeader&)> change;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"matching", [](auto&, auto&) {}, true},
      {"record count differs", [](auto& idx, auto&) { idx.record_count = 2; }, false},
      {"last index differs", [](auto& idx, auto&) { idx.last_index = 1; }, false},
      {"last write time differs", [](auto& idx, auto&) { idx.last_write_time = 7.5; }, false},
      {"last record cannot be read",
       [](auto& idx, auto& header) {
         // When LastIndex points past the records, the differing write time does not reject the
         // index, as the expected value shows.
         idx.last_index = 9;
         header.SetLastIndex(9);
         idx.last_write_time = 1234.0;
       },
       true},
      {"negative last index",
       [](auto& idx, auto& header) {
         idx.last_index = -1;
         header.SetLastIndex(-1);
         idx.last_write_time = 1234.0;
       },
       true},
      {"entries cut short", [](auto& idx, auto&) { idx.name_count = 2; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TAccountRecord> records = {MakeAccount("real", 42.25)};
    TDbFileHeader header = testing::IdDbHeader(records);
    testing::IdIndexContents index = testing::IdIndexMatching(header, {{"ghost", 0}});
    c.change(index, header);
    testing::WriteDbFile(db(), header, records);
    testing::WriteIdIndex(idx(), index);

    TFileIDDB store(db(), env());
    // Finding "ghost" means the index file was taken; finding "real" means the records were
    // scanned.
    EXPECT_EQ(store.FindName("ghost") >= 0, c.trusted);
    EXPECT_EQ(store.FindName("real") >= 0, !c.trusted);
  }
}

TEST_F(TFileIDDBTest, IgnoresAStaleIndexBesideAMissingDatabase) {
  testing::IdIndexContents stale;
  stale.record_count = 3;
  stale.names = {{"ghost", 0}};
  testing::WriteIdIndex(idx(), stale);
  TFileIDDB store(db(), env());
  EXPECT_LT(store.FindName("ghost"), 0);
  EXPECT_EQ(store.header().RecordCount(), 0);
  // The stale index is ignored, and the missing database is created as a bare 124-byte header.
  EXPECT_EQ(FileBytes(db()).size(), 124u);
}

TEST_F(TFileIDDBTest, ATrustedIndexIsSearchedInFileOrder) {
  std::vector<TAccountRecord> records = {MakeAccount("a", 1.0), MakeAccount("b", 1.0),
                                         MakeAccount("c", 1.0), MakeAccount("d", 1.0)};
  TDbFileHeader header = testing::WriteIdDb(db(), records);
  testing::WriteIdIndex(idx(),
                        testing::IdIndexMatching(header, {{"d", 3}, {"c", 2}, {"b", 1}, {"a", 0}}));
  TFileIDDB store(db(), env());
  // With the list out of order the search table is unusable, so binary search runs. For "c", lo 0
  // and hi 3 give mid 1, which holds "c".
  EXPECT_EQ(store.FindName("c"), 1);
  // For "a", mid 1 holds "c", so hi becomes 1 and mid 0. The final checks of "d" and "c" both
  // fail, giving -1.
  EXPECT_EQ(store.FindName("a"), -1);
  // So the search misses "a" and a second "a" is stored.
  ASSERT_TRUE(store.Open());
  EXPECT_TRUE(store.AddRecord(MakeAccount("A", 1.0)));
  store.Close();
  EXPECT_EQ(store.header().RecordCount(), 5);
}

}  // namespace
}  // namespace zun
