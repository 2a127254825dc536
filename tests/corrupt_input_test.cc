// Corrupt source files through a whole merge run: headers that count records that are not there
// (or a negative number of them), files cut short, counted strings longer than their field,
// count-first files that claim 2147483647 records, and index files that lie. Every run ends in
// the described behaviour; in the sanitizer build a read outside a record fails the test, and
// the allocation probe fails it when a count sizes an allocation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>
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

std::string PathOf(const TMergeSettings& s, Db db) {
  return db == Db::kId ? s.PrimaryIdPath : db == Db::kHum ? s.PrimaryHumPath : s.PrimaryZunPath;
}

const char* SettingOf(Db db) {
  return db == Db::kId ? "PrimaryIdPath" : db == Db::kHum ? "PrimaryHumPath" : "PrimaryZunPath";
}

// A header that counts other records than the file holds, or a file cut short, would drop
// characters or carry garbage: the run is refused before anything is deleted, naming the setting,
// the file and what is wrong. Only what every reader ignores without loss is accepted.
struct DamageCase {
  const char* what;
  Db db;
  std::function<void(const std::string&)> damage;
  // The refusal after "<setting> <path>: "; empty when the run completes with every character.
  std::string refusal;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class DamagedDatabaseTest : public CorruptInputTest,
                            public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedDatabaseTest, IsRefusedBeforeAnythingIsDeletedUnlessNothingIsLost) {
  const DamageCase& c = GetParam();
  const std::string path = PathOf(settings, c.db);
  c.damage(path);
  os::WriteWholeFile(settings.SavePath + "ID.DB", "earlier result");
  os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
  const std::string damaged = Bytes(path);
  if (c.refusal.empty()) {
    ASSERT_EQ(RunDamaged(), Outcome::kCompleted) << ::testing::PrintToString(host.errors);
    EXPECT_THAT(SavedCharacterNames(), ElementsAre("C1", "C2", "S1"));
  } else {
    EXPECT_EQ(RunDamaged(), Outcome::kRejected);
    EXPECT_THAT(host.errors,
                ElementsAre(std::string(SettingOf(c.db)) + " " + path + ": " + c.refusal));
    EXPECT_EQ(Saved("ID.DB"), "earlier result");
  }
  EXPECT_EQ(Bytes(path), damaged);
}

std::function<void(const std::string&)> CountOf(int32_t count) {
  return [count](const std::string& path) { SetInt32At(path, TDbFileHeader::kRecordCount, count); };
}
std::function<void(const std::string&)> CutTo(size_t size) {
  return [size](const std::string& path) { CutFile(path, size); };
}
std::function<void(const std::string&)> Appended(std::string bytes) {
  return [bytes](const std::string& path) { os::WriteWholeFile(path, Bytes(path) + bytes); };
}

constexpr size_t kHeader = TDbFileHeader::kSize;
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedDatabaseTest,
    ::testing::Values(
        DamageCase{"AccountsNegative", Db::kId, CountOf(-1),
                   "not an account database: header counts -1 records, the file holds 2"},
        DamageCase{"AccountsMostNegative", Db::kId, CountOf(INT32_MIN),
                   "not an account database: header counts -2,147,483,648 records, the file "
                   "holds 2"},
        DamageCase{"AccountsZero", Db::kId, CountOf(0),
                   "not an account database: header counts 0 records, the file holds 2"},
        DamageCase{"AccountsOne", Db::kId, CountOf(1),
                   "not an account database: header counts 1 record, the file holds 2"},
        DamageCase{"AccountsOnePastTheEnd", Db::kId, CountOf(3),
                   "the file ends after record 1: header counts 3 records, the file holds 2"},
        DamageCase{"AccountsLargest", Db::kId, CountOf(INT32_MAX),
                   "the file ends after record 1: header counts 2,147,483,647 records, the file "
                   "holds 2"},
        DamageCase{"IndexNegative", Db::kHum, CountOf(-1),
                   "not a character index database: header counts -1 records, the file holds 2"},
        DamageCase{"IndexZero", Db::kHum, CountOf(0),
                   "not a character index database: header counts 0 records, the file holds 2"},
        DamageCase{"IndexOne", Db::kHum, CountOf(1),
                   "not a character index database: header counts 1 record, the file holds 2"},
        DamageCase{"IndexLargest", Db::kHum, CountOf(INT32_MAX),
                   "the file ends after record 1: header counts 2,147,483,647 records, the file "
                   "holds 2"},
        DamageCase{"DataNegative", Db::kZun, CountOf(-1),
                   "not a character database: header counts -1 records, the file holds 2"},
        DamageCase{"DataZero", Db::kZun, CountOf(0),
                   "not a character database: header counts 0 records, the file holds 2"},
        DamageCase{"DataOne", Db::kZun, CountOf(1),
                   "not a character database: header counts 1 record, the file holds 2"},
        DamageCase{"DataLargest", Db::kZun, CountOf(INT32_MAX),
                   "the file ends after record 1: header counts 2,147,483,647 records, the file "
                   "holds 2"},
        DamageCase{"AccountsLastRecordShort", Db::kId, CutTo(kHeader + 2 * 328 - 1),
                   "the file ends inside record 1: header counts 2 records, the file holds 1 and "
                   "327 of the 328 bytes of record 1"},
        DamageCase{"IndexLastRecordShort", Db::kHum, CutTo(kHeader + 2 * 72 - 1),
                   "the file ends inside record 1: header counts 2 records, the file holds 1 and "
                   "71 of the 72 bytes of record 1"},
        DamageCase{"DataLastRecordAfterItsPrefix", Db::kZun, CutTo(kHeader + 6987 + 28),
                   "the file ends inside record 1: header counts 2 records, the file holds 1 and "
                   "28 of the 6,987 bytes of record 1"},
        DamageCase{"DataLastRecordInsideItsPrefix", Db::kZun, CutTo(kHeader + 6987 + 20),
                   "the file ends inside record 1: header counts 2 records, the file holds 1 and "
                   "20 of the 6,987 bytes of record 1"},
        // Every reader stops at the count: part of a record, or zero records, after it lose
        // nothing.
        DamageCase{"AccountsPartOfARecordAfterTheLast", Db::kId, Appended("partial"), ""},
        DamageCase{"DataZeroRecordsAfterTheLast", Db::kZun, Appended(std::string(2 * 6987, '\0')),
                   ""}),
    [](const auto& info) { return std::string(info.param.what); });

// A database shorter than its header is not a database: the run is refused before anything
// is deleted, instead of reading the set as empty.
TEST_F(CorruptInputTest, ADatabaseShorterThanItsHeaderIsRefused) {
  os::WriteWholeFile(settings.SavePath + "ID.DB", "earlier result");
  os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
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
  os::WriteWholeFile(settings.SavePath + "zunmerge-run.incomplete", "");  // a run's mark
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
