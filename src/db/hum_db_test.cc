/*
 * Checks TFileHumDB against exact file bytes and index contents. A StepClock hands out 100, 101, …
 * and a CountingHost counts yields. The cases cover the header of a new file and the first
 * appended record, indexing by scan (deleted and nameless records included), yield counts, and the
 * refusal of an add by the record at the append slot. Further cases cover ReadRecord at its edges
 * and how Open and OpenExisting treat a header shorter than 124 bytes.
 */
#include "db/hum_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun {
namespace {

using testing::BytesOf;
using testing::CountingHost;
using testing::FileBytes;
using testing::Hex;
using testing::MakeCharIndex;
using testing::StepClock;
using testing::TestDir;

// Reduces found entries to character names so the test can compare their order.
std::vector<std::string> Names(const std::vector<TQuickIDEntry>& list) {
  std::vector<std::string> out;
  for (const TQuickIDEntry& e : list) out.push_back(e.char_name);
  return out;
}

class TFileHumDBTest : public ::testing::Test {
 protected:
  // Every store in these tests shares this clock, host and file system.
  StoreEnv env() { return {&clock_, &host_, &testing::Files()}; }
  std::string db() { return dir_ / "Hum.DB"; }

  TestDir dir_;
  StepClock clock_{100.0};  // 100, 101, 102, ... on successive calls
  CountingHost host_;
};

TEST_F(TFileHumDBTest, NewFileThenFirstRecordHoldExactBytes) {
  TFileHumDB store(db(), StoreMode::kOutput, env());
  // The new file is the bare 124-byte header: description bytes, then zeros.
  const std::string new_header =
      Hex("18 564f52d2fdc7e6cafdbeddbfe220323030392f31312f3230") + std::string(124 - 25, '\0');
  ASSERT_EQ(FileBytes(db()), new_header);

  TCharIndexRecord record = MakeCharIndex("Hero", "alice", 44000.5);
  // A nonzero Deleted and a stray byte check what the write clears and what it carries.
  record.SetDeleted(3);
  record.data()[64] = 0x77;  // uninterpreted bytes travel with the record
  const TCharIndexRecord original = record;
  ASSERT_TRUE(store.Open());
  ASSERT_TRUE(store.AddRecord(record));
  store.Close();
  // AddRecord works on a copy, so the caller's record is untouched.
  EXPECT_EQ(record, original);

  // Only RecordCount and UpdateTime change: LastIndex, LastWriteTime and FreeHead stay 0.
  std::string expected_header = new_header;
  // RecordCount sits at offset 104 and becomes 1.
  expected_header.replace(104, 4, Hex("01000000"));
  expected_header.replace(116, 8, Hex("0000000000405940"));  // 101.0
  TCharIndexRecord expected_record = original;
  expected_record.SetDeleted(0);
  // The record takes the first clock reading and the header takes the next.
  expected_record.SetUpdateTime(100.0);
  EXPECT_EQ(FileBytes(db()), expected_header + BytesOf(expected_record));

  std::vector<TQuickIDEntry> list;
  EXPECT_EQ(store.FindAccount("alice", list), 1);
  EXPECT_EQ(list[0].record, 0);
  // The name index ignores letter case.
  EXPECT_GE(store.FindName("HERO"), 0);
}

// Unlike ID.DB, the character file indexes deleted records and empty names too.
TEST_F(TFileHumDBTest, ScanIndexesEveryRecordByNameAndAccount) {
  TCharIndexRecord deleted = MakeCharIndex("Gone", "abc", 1.0);
  deleted.SetDeleted(1);
  testing::WriteHumDb(
      db(), {MakeCharIndex("Hero", "abc", 1.0), MakeCharIndex("Mage", "ABC", 1.0), deleted,
             MakeCharIndex("", "abc", 1.0), MakeCharIndex("Tao", "abc", 1.0)});
  TFileHumDB store(db(), StoreMode::kSource, env());
  // One yield per record, then one after account-index entry 0.
  EXPECT_EQ(host_.events(), 5 + 1);

  EXPECT_GE(store.FindName("gone"), 0);
  EXPECT_GE(store.FindName(""), 0);
  EXPECT_GE(store.FindName("hero"), 0);

  std::vector<TQuickIDEntry> list;
  EXPECT_EQ(store.FindAccount("abc", list), 4);
  // Entries come back in file order, and the deleted record 2 is among them.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Hero", "Gone", "", "Tao"}));
  EXPECT_EQ(list[1].record, 2);
  // The caller's list is appended to, never cleared.
  EXPECT_EQ(store.FindAccount("ABC", list), 5);
  EXPECT_EQ(list[4].char_name, "Mage");
  // Account matching is exact, so "Abc" adds nothing and the count stays 5.
  EXPECT_EQ(store.FindAccount("Abc", list), 5);
  EXPECT_EQ(list.size(), 5u);
}

TEST_F(TFileHumDBTest, AccountIndexYieldsEveryHundredEntries) {
  std::vector<TCharIndexRecord> records;
  for (int i = 0; i < 201; ++i) records.push_back(MakeCharIndex("c" + std::to_string(i), "a", 1));
  testing::WriteHumDb(db(), records);
  TFileHumDB store(db(), StoreMode::kSource, env());
  // The 201 per-record yields plus one each at entries 0, 100 and 200.
  EXPECT_EQ(host_.events(), 201 + 3);  // after entries 0, 100 and 200
}

// The name index of a scan cut short is left as the shared store tests check; the account index,
// built after the scan, stays empty, and a refused add touches neither.
TEST_F(TFileHumDBTest, TheAccountIndexHoldsNothingOfAStoppedScanOrARefusedAdd) {
  testing::WriteHumDb(db(), {MakeCharIndex("b", "x", 1.0), MakeCharIndex("a", "x", 1.0),
                             MakeCharIndex("c", "x", 1.0)});
  CountingHost closing(2);
  // With this host the scan stops early, so LoadIndex never builds the account index.
  TFileHumDB stopped(db(), StoreMode::kSource, {&clock_, &closing, &testing::Files()});
  std::vector<TQuickIDEntry> list;
  EXPECT_EQ(stopped.FindAccount("x", list), 0);

  TFileHumDB store(db(), StoreMode::kOutput, env());
  ASSERT_TRUE(store.Open());
  // "B" equals the present "b" under the case-blind name comparison, so the add is refused.
  EXPECT_FALSE(store.AddRecord(MakeCharIndex("B", "xyz", 1.0)));
  store.Close();
  EXPECT_EQ(store.FindAccount("xyz", list), 0);
}

TEST_F(TFileHumDBTest, TheAppendPositionDecidesBetweenWriteAndRefusal) {
  struct Case {
    const char* what;
    uint8_t deleted;
    std::string key;
    bool added;
  };
  const std::vector<Case> cases = {
      {"live record", 0, "Old", false},
      {"deleted record", 1, "Old", true},
      {"record without a name", 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCharIndexRecord present = MakeCharIndex(c.key, "o", 1.0);
    present.SetDeleted(c.deleted);
    // RecordCount 1 over two records: the append position is record 1.
    testing::WriteHumDb(db(), {MakeCharIndex("First", "o", 1.0), present}, 1);
    TFileHumDB store(db(), StoreMode::kOutput, env());
    const std::string before = FileBytes(db());
    const TDbFileHeader header_before = store.header();

    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.AddRecord(MakeCharIndex("New", "n", 1.0)), c.added);
    store.Close();
    std::vector<TQuickIDEntry> list;
    EXPECT_EQ(store.FindAccount("n", list), c.added ? 1 : 0);
    EXPECT_EQ(store.FindName("new") >= 0, c.added);
    if (c.added) {
      EXPECT_EQ(store.header().RecordCount(), 2);
      // Records are 72 bytes here, and the written KeyName text "New" lies at bytes 13..15 of
      // record 1.
      EXPECT_EQ(FileBytes(db()).substr(124 + 72, 72).substr(13, 3), "New");
    } else {
      // A refused add leaves the header and the file byte for byte as they were.
      EXPECT_EQ(store.header(), header_before);
      EXPECT_EQ(FileBytes(db()), before);
    }
  }
}

TEST_F(TFileHumDBTest, ReadRecordRefusesANegativeNumberAndKeepsTheBufferPastTheEnd) {
  testing::WriteHumDb(db(), {MakeCharIndex("Hero", "abc", 1.0)});
  TFileHumDB store(db(), StoreMode::kSource, env());
  TCharIndexRecord buffer = MakeCharIndex("Sentinel", "s", 9.0);
  const TCharIndexRecord sentinel = buffer;
  ASSERT_TRUE(store.OpenExisting());
  EXPECT_FALSE(store.ReadRecord(-1, buffer));
  // Record 1 lies past the end: the call succeeds and the sentinel bytes survive.
  EXPECT_TRUE(store.ReadRecord(1, buffer));
  EXPECT_EQ(buffer, sentinel);
  EXPECT_TRUE(store.ReadRecord(0, buffer));
  EXPECT_EQ(buffer.KeyName(), "Hero");
  store.Close();
  // After Close the read is refused.
  EXPECT_FALSE(store.ReadRecord(0, buffer));
}

TEST_F(TFileHumDBTest, OnlyOpenTakesAShortHeader) {
  // The first byte 0x09 is read as the description length, leaving nine bytes of text.
  os::WriteWholeFile(db(), std::string(10, '\x09'));
  TFileHumDB output(db(), StoreMode::kOutput, env());  // its scan opens with Open
  EXPECT_EQ(output.header().Description(), std::string(9, '\x09'));
  TFileHumDB source(db(), StoreMode::kSource, env());  // OpenExisting: all 124 bytes or none
  EXPECT_EQ(source.header(), TDbFileHeader());
}

}  // namespace
}  // namespace zun
