// Corrupt source files through a whole merge run: headers that count records that are not there
// (or a negative number of them), files cut short, counted strings longer than their field,
// count-first files that claim 2147483647 records, and index files that lie. Every run ends in
// the described behaviour; in the sanitizer build a read outside a record fails the test, and
// the allocation probe fails it when a count sizes an allocation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "db/records.h"
#include "testing/merge_fixture.h"
#include "util/bytes.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using Outcome = TMergeEngine::Outcome;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// No allocation of the run may follow a count from a file; the largest buffers of the core are
// a few megabytes.
constexpr size_t kAllocationBound = 64 << 20;

std::string Bytes(const std::string& path) { return os::ReadWholeFile(path).value(); }

void SetInt32At(const std::string& path, size_t offset, int32_t value) {
  std::string bytes = Bytes(path);
  EncodeInt32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
  os::WriteWholeFile(path, bytes);
}

void SetByteAt(const std::string& path, size_t offset, uint8_t value) {
  std::string bytes = Bytes(path);
  bytes[offset] = static_cast<char>(value);
  os::WriteWholeFile(path, bytes);
}

void CutFile(const std::string& path, size_t size) { std::filesystem::resize_file(path, size); }

std::string CountFirst(int32_t count, const std::string& records) {
  std::string out(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(out.data()), count);
  return out + records;
}

// A record of `size` bytes with a seller (capacity 14) at 0 and an item at `item_offset`.
std::string SellerRecord(size_t size, const std::string& seller, size_t item_offset, int32_t serial,
                         uint16_t kind) {
  std::string r(size, '\0');
  r[0] = static_cast<char>(seller.size());
  r.replace(1, seller.size(), seller);
  uint8_t* item = reinterpret_cast<uint8_t*>(r.data()) + item_offset;
  EncodeInt32(item, serial);
  EncodeFixed16(item + 4, kind);
  return r;
}

// Primary: accounts a1 (character C1) and a2 (character C2); secondary: s1 (character S1).
class CorruptInputTest : public MergeFixture {
 protected:
  CorruptInputTest() {
    Account(primary, "a1");
    Character(primary, "a1", "C1");
    Account(primary, "a2");
    Character(primary, "a2", "C2");
    Account(secondary, "s1");
    Character(secondary, "s1", "S1");
    WriteSets();
  }

  Outcome RunDamaged() {
    ResetLargestAllocation();
    Outcome outcome = engine.StartMerge(settings);
    EXPECT_LT(LargestAllocation(), kAllocationBound);
    return outcome;
  }
};

// ---- Record counts and files cut short ------------------------------------------------------

enum class Db { kId, kHum, kZun };

struct CountCase {
  const char* what;
  Db db;
  int32_t record_count;
  std::vector<std::string> moved;  // the merged characters
};

std::string PathOf(const TMergeSettings& s, Db db) {
  return db == Db::kId ? s.PrimaryIdPath : db == Db::kHum ? s.PrimaryHumPath : s.PrimaryZunPath;
}

class RecordCountTest : public CorruptInputTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RecordCountTest, ReadsOnlyTheRecordsThatAreCountedAndPresent) {
  const CountCase& c = GetParam();
  SetInt32At(PathOf(settings, c.db), TDbFileHeader::kRecordCount, c.record_count);
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  EXPECT_THAT(SavedCharacterNames(), ElementsAreArray(c.moved));
  // The secondary set is read as always.
  EXPECT_EQ(engine.stats().secondary.characters_moved, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RecordCountTest,
    ::testing::Values(CountCase{"AccountsNegative", Db::kId, -1, {"S1"}},
                      CountCase{"AccountsMostNegative", Db::kId, INT32_MIN, {"S1"}},
                      CountCase{"AccountsZero", Db::kId, 0, {"S1"}},
                      CountCase{"AccountsOne", Db::kId, 1, {"C1", "S1"}},
                      CountCase{"AccountsOnePastTheEnd", Db::kId, 3, {"C1", "C2", "S1"}},
                      CountCase{"AccountsLargest", Db::kId, INT32_MAX, {"C1", "C2", "S1"}},
                      CountCase{"IndexNegative", Db::kHum, -1, {"S1"}},
                      CountCase{"IndexZero", Db::kHum, 0, {"S1"}},
                      CountCase{"IndexOne", Db::kHum, 1, {"C1", "S1"}},
                      CountCase{"IndexLargest", Db::kHum, INT32_MAX, {"C1", "C2", "S1"}},
                      CountCase{"DataNegative", Db::kZun, -1, {"S1"}},
                      CountCase{"DataZero", Db::kZun, 0, {"S1"}},
                      CountCase{"DataOne", Db::kZun, 1, {"C1", "S1"}},
                      CountCase{"DataLargest", Db::kZun, INT32_MAX, {"C1", "C2", "S1"}}),
    [](const auto& info) { return std::string(info.param.what); });

struct CutCase {
  const char* what;
  Db db;
  size_t size;  // the file is cut to this many bytes
  std::vector<std::string> moved;
};

class CutFileTest : public CorruptInputTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutFileTest, ARecordCutShortIsDroppedOrReadAsFarAsItGoes) {
  const CutCase& c = GetParam();
  CutFile(PathOf(settings, c.db), c.size);
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  EXPECT_THAT(SavedCharacterNames(), ElementsAreArray(c.moved));
}

// A database shorter than its header is not a database: the run is refused before anything
// is deleted, instead of reading the set as empty.
TEST_F(CorruptInputTest, ADatabaseShorterThanItsHeaderIsRefused) {
  os::WriteWholeFile(settings.SavePath + "ID.DB", "earlier result");
  for (auto [db, size] : {std::pair{Db::kId, size_t{100}},
                          {Db::kHum, size_t{0}},
                          {Db::kZun, TDbFileHeader::kSize - 1}}) {
    WriteSets();
    CutFile(PathOf(settings, db), size);
    RecordingHost h;
    TMergeEngine e(h, clock);
    EXPECT_EQ(e.StartMerge(settings), Outcome::kRejected) << PathOf(settings, db);
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0], "不是数据库: " + PathOf(settings, db) + " (文件短于124字节的文件头)");
    EXPECT_EQ(Saved("ID.DB"), "earlier result");
  }
}

constexpr size_t kHeader = TDbFileHeader::kSize;
INSTANTIATE_TEST_SUITE_P(
    Cuts, CutFileTest,
    ::testing::Values(
        CutCase{"AccountsLastRecordShort", Db::kId, kHeader + 2 * 328 - 1, {"C1", "S1"}},
        CutCase{"IndexLastRecordShort", Db::kHum, kHeader + 2 * 72 - 1, {"C1", "S1"}},
        // The scan reads only the prefix: a record cut after it is found, read as far as it
        // goes and carried with zeros for the rest; one cut inside the prefix is not found.
        CutCase{"DataLastRecordAfterItsPrefix", Db::kZun, kHeader + 6987 + 28, {"C1", "C2", "S1"}},
        CutCase{"DataLastRecordInsideItsPrefix", Db::kZun, kHeader + 6987 + 20, {"C1", "S1"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CorruptInputTest, ACharacterCutShortKeepsZerosWhereNothingArrived) {
  primary.data[1].SetLevel(77);
  primary.data[1].Item(ItemGroup::kStorageItems, 0).SetItemKind(5);
  WriteSets();
  CutFile(settings.PrimaryZunPath, kHeader + 6987 + 100);  // C2 ends before its items
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  TCharDataRecord c2 = SavedData("C2");
  EXPECT_EQ(c2.Level(), 77);
  EXPECT_EQ(c2.ItemKind(ItemGroup::kStorageItems, 0), 0);
  EXPECT_EQ(c2.AccountName(), "");  // at offset 268, past the cut
}

// ---- Count-first files ----------------------------------------------------------------------

class CountFirstTest : public CorruptInputTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    const int32_t count = GetParam();
    for (const char* d : {"p/sell", "s/sell", "p/storage"}) os::CreateDir(dir / d);
    settings.PrimarySellPath = dir / "p/sell/";
    settings.SecondlySellPath = dir / "s/sell/";
    settings.PrimaryStoraPath = dir / "p/storage/";
    settings.PrimaryStallPath = dir / "p/BaiTan.Sell";
    // One whole record, then half of a second one.
    // Each seller is a character of its own set, so that its records travel with it.
    auto sell = [&](const char* seller, int32_t serial) {
      std::string whole = SellerRecord(87, seller, 31, serial, 3);
      return CountFirst(count, whole + whole.substr(0, 40));
    };
    os::WriteWholeFile(settings.PrimarySellPath + "UserSellOff.sell", sell("C1", 100));
    os::WriteWholeFile(settings.PrimarySellPath + "UserSellOff.gold", sell("C1", 200));
    os::WriteWholeFile(settings.SecondlySellPath + "UserSellOff.sell", sell("S1", 300));
    std::string stall = SellerRecord(76, "C1", 24, 400, 9);
    os::WriteWholeFile(settings.PrimaryStallPath, CountFirst(count, stall + stall.substr(0, 50)));
    std::string storage = SellerRecord(80, "", 24, 500, 4);
    storage_file_ = CountFirst(count, storage + storage.substr(0, 70));
    os::WriteWholeFile(settings.PrimaryStoraPath + "C1.DB", storage_file_);
  }

  // Records a count-first file yields: the counted whole ones.
  size_t Whole() const { return GetParam() > 0 ? 1 : 0; }
  // The count a merged count-first file stores.
  int32_t SavedCount(const std::string& name) const {
    return DecodeInt32(reinterpret_cast<const uint8_t*>(Saved(name).data()));
  }

  std::string storage_file_;
};

TEST_P(CountFirstTest, YieldsOnlyTheWholeCountedRecords) {
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  const size_t n = Whole();
  EXPECT_EQ(SavedCount("UserSellOff.sell"), static_cast<int32_t>(2 * n));
  EXPECT_EQ(Saved("UserSellOff.sell").size(), 4 + 2 * n * 87);
  EXPECT_EQ(SavedCount("UserSellOff.gold"), static_cast<int32_t>(n));
  EXPECT_EQ(SavedCount("BaiTan.Sell"), static_cast<int32_t>(n));
  EXPECT_EQ(Saved("BaiTan.Sell").size(), 4 + n * 76);
  // The storage file travels byte for byte apart from the serial of its one whole item.
  std::string carried = Saved("无限仓库/C1.DB");
  ASSERT_EQ(carried.size(), storage_file_.size());
  EXPECT_EQ(carried.substr(0, 4 + 24), storage_file_.substr(0, 4 + 24));
  EXPECT_EQ(carried.substr(4 + 28), storage_file_.substr(4 + 28));
  EXPECT_EQ(DecodeInt32(reinterpret_cast<const uint8_t*>(carried.data()) + 4 + 24) == 500, n == 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountFirstTest,
                         ::testing::Values(INT32_MAX, 3, 1, 0, -1, INT32_MIN),
                         [](const auto& info) {
                           return info.param < 0 ? "Minus" + std::to_string(-int64_t(info.param))
                                                 : std::to_string(info.param);
                         });

// ---- Counted strings longer than their field -------------------------------------------------

TEST_F(CorruptInputTest, LengthBytesPastTheirFieldStayInsideTheirRecord) {
  // Every name of the secondary character's data record claims 255 bytes, and so do its
  // KeyName in Hum.DB and the name of the primary account a1: each is read on to the end of
  // its record at most.
  settings.boCompanionEdition = true;
  secondary.data[0].SetLinkedName1("C1");
  WriteSets();
  for (size_t offset : {TCharDataRecord::kCharName, TCharDataRecord::kAccountName,
                        TCharDataRecord::kLinkedName1, TCharDataRecord::kLinkedName2}) {
    SetByteAt(settings.SecondlyZunPath, kHeader + offset, 255);
  }
  SetByteAt(settings.SecondlyHumPath, kHeader + TCharIndexRecord::kKeyName, 255);
  SetByteAt(settings.PrimaryIdPath, kHeader + TAccountRecord::kAccountName, 255);

  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  // a1's over-long name matches no account of Hum.DB: a1 is left out with its character.
  EXPECT_EQ(engine.stats().primary.accounts_no_characters, 1);
  EXPECT_THAT(SavedCharacterNames(), ElementsAre("C2", "S1"));
  EXPECT_THAT(SavedAccountNames(), ElementsAre("a2", "s1"));
  // S1 travels with its length bytes as they were.
  EXPECT_EQ(SavedRecords<TCharDataRecord>("Zun.DB")[1].data()[TCharDataRecord::kCharName], 255);
}

TEST_F(CorruptInputTest, AStallSellerOfTwoHundredFiftyFiveBytesIsReadToTheEndOfItsRecord) {
  settings.SecondlyStallPath = dir / "s/BaiTan.Sell";
  std::string stall = SellerRecord(76, "S1", 24, 400, 9);
  stall[0] = static_cast<char>(255);
  os::WriteWholeFile(settings.SecondlyStallPath, CountFirst(1, stall));
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  // The seller, read on to the end of the record, matches no character: the goods are left out.
  EXPECT_EQ(Saved("BaiTan.Sell"), CountFirst(0, ""));
  EXPECT_EQ(engine.stats().secondary.stall_goods_left_out, 1);
}

// ---- Index files that lie --------------------------------------------------------------------

TEST_F(CorruptInputTest, AnIndexFileThatCountsMoreNamesThanItHoldsIsIgnored) {
  TDbFileHeader header = WriteZunDb(settings.PrimaryZunPath, primary.data);
  ZunIndexContents index = ZunIndexMatching(header, {{"C1", 1}, {"C2", 0}});
  index.name_count = INT32_MAX;
  WriteZunIndex(settings.PrimaryZunPath + ".idx", index);
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  // The index was not trusted: the scan found each name at its own record.
  EXPECT_EQ(SavedData("C1").KeyName(), "C1");
  EXPECT_EQ(SavedData("C2").KeyName(), "C2");
}

TEST_F(CorruptInputTest, AnIndexFileWithEndlessFreeSlotsIsIgnored) {
  TDbFileHeader header = WriteZunDb(settings.PrimaryZunPath, primary.data);
  ZunIndexContents index = ZunIndexMatching(header, {{"C1", 0}, {"C2", 1}}, {5});
  index.free_count = INT32_MAX;
  WriteZunIndex(settings.PrimaryZunPath + ".idx", index);
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  EXPECT_THAT(SavedCharacterNames(), ElementsAre("C1", "C2", "S1"));
}

TEST_F(CorruptInputTest, ATrustedIndexNamingRecordsOutsideTheFileNeverMixesCharacters) {
  // A Ghost of account a1 that the index files past the end of Zun.DB, and C2 filed under a
  // negative record number.
  primary.index.push_back(MakeCharIndex("Ghost", "a1", DaysAgo(10)));
  WriteSets();
  TDbFileHeader header = WriteZunDb(settings.PrimaryZunPath, primary.data);
  WriteZunIndex(settings.PrimaryZunPath + ".idx",
                ZunIndexMatching(header, {{"C1", 0}, {"C2", -3}, {"Ghost", 7}}));
  ASSERT_EQ(RunDamaged(), Outcome::kCompleted);
  // C1 and S1 arrive whole. Neither C2 nor Ghost can carry another character's data: the
  // merged data records hold only the names of merged index records, once each (Ghost's
  // record past the end reads as an empty record).
  EXPECT_EQ(SavedData("C1").AccountName(), "a1");
  EXPECT_EQ(SavedData("S1").AccountName(), "s1");
  std::vector<std::string> index_names = SavedCharacterNames();
  std::set<std::string> seen;
  for (const TCharDataRecord& r : SavedRecords<TCharDataRecord>("Zun.DB")) {
    if (r.KeyName().empty()) continue;
    EXPECT_TRUE(seen.insert(r.KeyName()).second) << r.KeyName();
    EXPECT_THAT(index_names, ::testing::Contains(r.KeyName()));
  }
  EXPECT_EQ(Saved("Zun.DB").size(),
            kHeader + SavedRecords<TCharDataRecord>("Zun.DB").size() * TCharDataRecord::kSize);
}

// ---- Index files left in the save directory -------------------------------------------------

// No run writes an index file; one beside a merged database (a server run on the save directory
// writes them) describes another database: trusted, one that counts 0 records would refuse the
// names it lists, and its free slots would place records outside the new RecordCount. The run
// refuses the folder, naming it, and deletes nothing; the merged stores ignore an index file all
// the same should one appear during the run.
TEST_F(CorruptInputTest, AnIndexFileLeftInTheSaveDirectoryRefusesTheRun) {
  IdIndexContents id_index;
  id_index.names = {{"a1", 0}};
  ZunIndexContents zun_index;
  zun_index.description = ZunIndexDescription();
  zun_index.names = {{"C2", 0}};
  zun_index.free_slots = {0, 100000};
  os::WriteWholeFile(settings.SavePath + "ID.DB", "earlier result");
  for (const char* name : {"ID.DB.idx", "Zun.DB.idx"}) {
    const std::string index = settings.SavePath + name;
    if (std::string_view(name) == "ID.DB.idx") {
      WriteIdIndex(index, id_index);
    } else {
      WriteZunIndex(index, zun_index);
    }
    const std::string bytes = os::ReadWholeFile(index).value();
    RecordingHost h;
    TMergeEngine e(h, clock);
    EXPECT_EQ(e.StartMerge(settings), Outcome::kRejected) << name;
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_THAT(h.errors[0], HasSubstr(name));
    EXPECT_EQ(os::ReadWholeFile(index), bytes);
    EXPECT_EQ(Saved("ID.DB"), "earlier result");
    os::DeleteFile(index);
  }
}

}  // namespace
}  // namespace zun::testing
