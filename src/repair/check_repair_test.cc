#include "repair/check_repair.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/records.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/host.h"
#include "util/os.h"

namespace zun {
namespace {

constexpr TDateStamp kNow = 40422.5;  // 2010-09-01 12:00:00
constexpr size_t kHeader = TDbFileHeader::kSize;
constexpr size_t kData = TCharDataRecord::kSize;
constexpr size_t kIndex = TCharIndexRecord::kSize;

using testing::MakeCharData;

TCharDataRecord Deleted(TCharDataRecord r) {
  r.SetDeleted(1);
  return r;
}

// A Zun.DB's bytes: the header a store would leave, announcing `record_count` when given, then
// the records.
std::string ZunDbBytes(const std::vector<TCharDataRecord>& records,
                       std::optional<int32_t> record_count = std::nullopt) {
  TDbFileHeader header = testing::ZunDbHeader(records, record_count);
  std::string bytes(reinterpret_cast<const char*>(header.data()), kHeader);
  for (const auto& r : records) bytes.append(reinterpret_cast<const char*>(r.data()), kData);
  return bytes;
}

std::string Bytes(const uint8_t* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Record n of a database file's bytes.
std::string RecordBytes(const std::string& file, size_t size, size_t n) {
  return file.substr(kHeader + size * n, size);
}

int32_t RecordCountOf(const std::string& file) {
  return DecodeInt32(reinterpret_cast<const uint8_t*>(file.data()) + TDbFileHeader::kRecordCount);
}

// ---- check ----

struct Invalid {
  int32_t record;
  InvalidReason reason;
};

struct CheckCase {
  const char* name;
  std::string file;
  CheckOutcome outcome;
  std::optional<Invalid> invalid = std::nullopt;  // kInvalid: the record and why
  // The fault's text: set for a file that is no character database or is cut short.
  std::optional<std::string> fault = std::nullopt;
};

// Failures name the case, not its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, FindsFirstInvalidRecord) {
  const CheckCase& c = GetParam();
  testing::TestDir dir;
  os::WriteWholeFile(dir / "Zun.DB", c.file);
  CheckResult r = CheckCharacterData(dir / "Zun.DB");
  EXPECT_EQ(r.outcome, c.outcome);
  if (c.invalid) {
    EXPECT_EQ(r.record, c.invalid->record);
    EXPECT_EQ(r.reason, c.invalid->reason);
  }
  if (c.fault) {
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->text, *c.fault);
  } else {
    EXPECT_FALSE(r.fault) << r.fault->text;
  }
}

std::string PartialAfterDeleted() {
  // The deleted record leaves Level 9 and no account in the buffer; the last record brings only
  // its prefix and a one-letter CharName, so it is tested with that Level and account.
  TCharDataRecord old = Deleted(MakeCharData("Old", "", 9));
  TCharDataRecord last = MakeCharData("x", "acct", 0);
  return ZunDbBytes({old, last}).substr(0, kHeader + kData + 30);
}

// A file of another kind: a character index database of three records.
std::string HumDbBytes() {
  std::vector<TCharIndexRecord> records = {testing::MakeCharIndex("Aa", "acct", 45000),
                                           testing::MakeCharIndex("Bb", "acct", 45000),
                                           testing::MakeCharIndex("Cc", "acct", 45000)};
  return testing::DbFileBytes(testing::HumDbHeader(records), records);
}

constexpr CheckOutcome kClean = CheckOutcome::kClean;
constexpr CheckOutcome kInvalid = CheckOutcome::kInvalid;
constexpr CheckOutcome kNotCharacterData = CheckOutcome::kNotCharacterData;

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    ::testing::Values(
        CheckCase{"Sound",
                  ZunDbBytes({MakeCharData("Aa", "acct", 5), MakeCharData("Bb", "acct", 0)}),
                  kClean},
        CheckCase{"NoRecords", ZunDbBytes({}), kClean},
        CheckCase{"EmptyCharName", ZunDbBytes({MakeCharData("", "acct", 5)}), kInvalid,
                  Invalid{0, InvalidReason::kEmptyCharName}},
        CheckCase{"LevelWithoutAccount",
                  ZunDbBytes({MakeCharData("Aa", "acct", 1), MakeCharData("Bb", "", 5)}), kInvalid,
                  Invalid{1, InvalidReason::kLevelWithoutAccount}},
        // Level 0 without an account passes the check (the repair still drops it).
        CheckCase{"LevelZeroWithoutAccount", ZunDbBytes({MakeCharData("Aa", "", 0)}), kClean},
        CheckCase{
            "DeletedNeverInvalid",
            ZunDbBytes({Deleted(MakeCharData("", "", 7)), Deleted(MakeCharData("Aa", "", 7))}),
            kClean},
        CheckCase{"FirstOfSeveral",
                  ZunDbBytes({MakeCharData("Aa", "acct", 3), Deleted(MakeCharData("", "", 0)),
                              MakeCharData("Bb", "", 2), MakeCharData("", "acct", 1)}),
                  kInvalid, Invalid{2, InvalidReason::kLevelWithoutAccount}},
        // Part of a record after the counted ones is no record: no reader looks at it.
        CheckCase{"PartOfARecordAfterTheCounted",
                  ZunDbBytes({MakeCharData("Aa", "acct", 1), MakeCharData("", "", 1)}, 1)
                      .substr(0, kHeader + kData + 100),
                  kClean},

        // Files that are no character database are not scanned.
        CheckCase{"HeaderCutShort", ZunDbBytes({MakeCharData("", "", 1)}).substr(0, kHeader - 1),
                  kNotCharacterData, std::nullopt,
                  "not a character database: the file is shorter than its 124-byte header (123 "
                  "bytes)"},
        CheckCase{"EmptyFile", "", kNotCharacterData, std::nullopt,
                  "not a character database: the file is shorter than its 124-byte header (0 "
                  "bytes)"},
        // A whole record past RecordCount would never be read: the header is damaged.
        CheckCase{"BeyondRecordCount",
                  ZunDbBytes({MakeCharData("Aa", "acct", 1), MakeCharData("", "", 1)}, 1),
                  kNotCharacterData, std::nullopt,
                  "not a character database: header counts 1 record, the file holds 2"},
        CheckCase{"NegativeRecordCount", ZunDbBytes({MakeCharData("", "", 1)}, -1),
                  kNotCharacterData, std::nullopt,
                  "not a character database: header counts -1 records, the file holds 1"},
        CheckCase{"ACharacterIndexDatabase", HumDbBytes(), kNotCharacterData, std::nullopt,
                  "not a character database: header counts 3 records, the file holds 0, and its "
                  "size is that of 3 character index records (Hum.DB)"},

        // Files cut short: invalid, the first invalid record if any, and where the file ends.
        CheckCase{"RecordCountBeyondFile",
                  ZunDbBytes({MakeCharData("Aa", "acct", 1), MakeCharData("Bb", "", 1)}, 1000),
                  kInvalid, Invalid{1, InvalidReason::kLevelWithoutAccount},
                  "the file ends after record 1: header counts 1,000 records, the file holds 2"},
        CheckCase{"HeaderOnlyWithACount", ZunDbBytes({}, 3), kInvalid,
                  Invalid{0, InvalidReason::kCutShort},
                  "the file ends after its header: header counts 3 records, the file holds 0"},
        CheckCase{"PartialLastRecordKeepsPreviousBytes", PartialAfterDeleted(), kInvalid,
                  Invalid{1, InvalidReason::kLevelWithoutAccount},
                  "the file ends inside record 1: header counts 2 records, the file holds 1 and "
                  "30 of the 6,987 bytes of record 1"},
        // The first record's missing bytes are zero: level 0, so no fault but the cut.
        CheckCase{"PartialFirstRecord",
                  ZunDbBytes({MakeCharData("x", "", 9)}).substr(0, kHeader + 30), kInvalid,
                  Invalid{0, InvalidReason::kCutShort},
                  "the file ends inside record 0: header counts 1 record, the file holds 0 and 30 "
                  "of the 6,987 bytes of record 0"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(CheckCharacterDataTest, ReportsNameAndLevelOfTheInvalidRecord) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "Zun.DB", ZunDbBytes({MakeCharData(Gbk("战神"), "", 42)}));
  CheckResult r = CheckCharacterData(dir / "Zun.DB");
  ASSERT_EQ(r.outcome, CheckOutcome::kInvalid);
  EXPECT_EQ(r.char_name, Gbk("战神"));
  EXPECT_EQ(r.level, 42);
}

TEST(CheckCharacterDataTest, NothingWithoutAFile) {
  testing::TestDir dir;
  EXPECT_EQ(CheckCharacterData("").outcome, CheckOutcome::kNothing);
  EXPECT_EQ(CheckCharacterData(dir / "Zun.DB").outcome, CheckOutcome::kNothing);
}

TEST(CheckCharacterDataTest, AFolderFifoOrDeviceIsAnErrorSayingWhatItIs) {
  // None is waited on or read without end, and none passes as a clean database.
  testing::TestDir dir;
  std::vector<std::pair<std::string, std::string>> cases = {{dir.path(), "这是一个文件夹"}};
#if !defined(_WIN32)
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  cases.push_back({dir / "fifo", "不是普通文件"});
  cases.push_back({"/dev/zero", "不是普通文件"});
#endif
  for (const auto& [path, reason] : cases) {
    try {
      CheckCharacterData(path);
      ADD_FAILURE() << path << " was checked";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(path + " (" + reason), std::string::npos) << e.what();
    }
  }
}

// ---- repair ----

class RepairTest : public ::testing::Test {
 protected:
  RepairResult Repair(const std::string& source_bytes) {
    os::WriteWholeFile(source_, source_bytes);
    return RepairCharacterData(source_, out_.path(), env_);
  }
  std::string OutZun() { return os::ReadWholeFile(out_ / "Zun.db").value_or("<missing>"); }
  std::string OutHum() { return os::ReadWholeFile(out_ / "Hum.db").value_or("<missing>"); }

  testing::TestDir src_dir_;
  testing::TestDir out_;
  std::string source_ = src_dir_ / "Zun.DB";
  FixedClock clock_{kNow};
  NullHost host_;
  StoreEnv env_{&clock_, &host_, &testing::Files()};
};

TEST_F(RepairTest, KeepsOnlySoundRecords) {
  TCharDataRecord plain = MakeCharData("Aa", "acct1", 5);
  TCharDataRecord marked = MakeCharData("Bb", "acct2", 0);
  marked.SetKindMark(TCharDataRecord::kExemptKindMark);
  TCharDataRecord other_mark = MakeCharData("Cc", "acct2", 0);
  other_mark.SetKindMark(0x41);
  RepairResult r = Repair(ZunDbBytes({
      plain,
      Deleted(MakeCharData("Dd", "acct", 5)),
      MakeCharData("", "acct", 5),
      MakeCharData("Ee", "", 0),  // passes the check, dropped here
      MakeCharData("Ff", "", 5),
      marked,
      MakeCharData("aA", "acct3", 1),  // the KeyName of the first record in other letters
      other_mark,
  }));
  EXPECT_EQ(r.records_read, 8);
  EXPECT_EQ(r.kept, 3);
  EXPECT_EQ(r.dropped_deleted, 1);
  EXPECT_EQ(r.dropped_empty_char_name, 1);
  EXPECT_EQ(r.dropped_empty_account, 2);
  EXPECT_EQ(r.dropped_duplicate_key, 1);
  EXPECT_EQ(r.dropped(), 5);

  std::string zun = OutZun();
  std::string hum = OutHum();
  ASSERT_EQ(zun.size(), kHeader + 3 * kData);
  ASSERT_EQ(hum.size(), kHeader + 3 * kIndex);
  EXPECT_EQ(RecordCountOf(zun), 3);
  EXPECT_EQ(RecordCountOf(hum), 3);
  const char* names[] = {"Aa", "Bb", "Cc"};
  const uint8_t kind_flags[] = {1, 0, 0};  // 1 only where KindMark is 0
  for (size_t n = 0; n < 3; ++n) {
    TCharDataRecord data;
    std::string d = RecordBytes(zun, kData, n);
    std::copy(d.begin(), d.end(), data.data());
    EXPECT_EQ(data.KeyName(), names[n]);
    TCharIndexRecord index;
    std::string i = RecordBytes(hum, kIndex, n);
    std::copy(i.begin(), i.end(), index.data());
    EXPECT_EQ(index.KeyName(), names[n]);
    EXPECT_EQ(index.CharName(), names[n]);
    EXPECT_EQ(index.AccountName(), data.AccountName());
    EXPECT_EQ(index.KindFlag(), kind_flags[n]) << names[n];
  }
}

TEST_F(RepairTest, ExactBytesOfOneKeptCharacter) {
  TCharDataRecord source;
  for (size_t i = 0; i < kData; ++i) source.data()[i] = static_cast<uint8_t>(i * 7 + 3);
  source.SetDeleted(0);
  source.SetUpdateTime(1234.5);
  // Names written over the pattern: the bytes after each text stay in the data record.
  source.SetKeyName("Hero");
  source.SetCharName("Hero");
  source.SetAccountName("acct");
  source.SetLevel(12);
  source.SetKindMark(0);
  RepairResult r = Repair(ZunDbBytes({source}));
  ASSERT_EQ(r.kept, 1);

  // The data record: the source with Deleted 0 and the time of writing.
  TCharDataRecord expected_data = source;
  expected_data.SetUpdateTime(kNow);
  EXPECT_EQ(RecordBytes(OutZun(), kData, 0), Bytes(expected_data.data(), kData));

  // The index record: the source prefix (bytes 0..27) with the time of writing, then only the
  // name texts, KindFlag 1 and CreateTime on zero bytes.
  std::string hum = OutHum();
  ASSERT_EQ(hum.size(), kHeader + kIndex);
  uint8_t expected[kIndex] = {};
  std::copy_n(source.data(), 28, expected);
  EncodeDouble(expected + 4, kNow);
  expected[28] = 4;
  std::copy_n("Hero", 4, expected + 29);
  expected[43] = 4;
  std::copy_n("acct", 4, expected + 44);
  expected[54] = 0;  // CharDeleted
  expected[55] = 1;  // KindFlag: KindMark 0
  EncodeDouble(expected + 56, kNow);
  EXPECT_EQ(RecordBytes(hum, kIndex, 0), Bytes(expected, kIndex));
}

TEST_F(RepairTest, NamesAreCutToTheIndexFields) {
  TCharDataRecord source = MakeCharData("Hero", "acct", 1);
  // Length bytes beyond the capacities: the index takes 14 and 10 bytes.
  source.data()[TCharDataRecord::kCharName] = 20;
  std::copy_n("ABCDEFGHIJKLMNOPQRST", 20, source.data() + TCharDataRecord::kCharName + 1);
  source.data()[TCharDataRecord::kAccountName] = 12;
  std::copy_n("abcdefghijkl", 12, source.data() + TCharDataRecord::kAccountName + 1);
  Repair(ZunDbBytes({source}));
  TCharIndexRecord index;
  std::string i = RecordBytes(OutHum(), kIndex, 0);
  std::copy(i.begin(), i.end(), index.data());
  EXPECT_EQ(index.CharName(), "ABCDEFGHIJKLMN");
  EXPECT_EQ(index.AccountName(), "abcdefghij");
  EXPECT_EQ(index.CharDeleted(), 0);
}

TEST_F(RepairTest, PartialLastRecordTakesThePreviousBytes) {
  // Only the prefix of the last record arrives; its CharName and account come from the deleted
  // record before it, so it is kept with that body.
  TCharDataRecord old = Deleted(MakeCharData("Old", "acct", 3));
  TCharDataRecord last = MakeCharData("New", "", 0);
  RepairResult r = Repair(ZunDbBytes({old, last}).substr(0, kHeader + kData + 28));
  EXPECT_EQ(r.records_read, 2);
  EXPECT_EQ(r.dropped_deleted, 1);
  ASSERT_EQ(r.kept, 1);
  TCharDataRecord expected = old;
  std::copy_n(last.data(), 28, expected.data());
  expected.SetUpdateTime(kNow);
  EXPECT_EQ(RecordBytes(OutZun(), kData, 0), Bytes(expected.data(), kData));
  // The summary says that the last record was cut and where its missing bytes came from.
  EXPECT_EQ(CutShortSummary(r),
            "the file ends inside record 1: header counts 2 records, the file holds 1 and 28 of "
            "the 6,987 bytes of record 1; the last record was cut: its missing 6,959 bytes were "
            "filled from record 0, and it was kept");
}

TEST_F(RepairTest, ACutFirstRecordIsFilledWithZerosAndSaysWhetherItWasKept) {
  // Only the prefix arrives: no CharName, so the record is dropped.
  RepairResult r = Repair(ZunDbBytes({MakeCharData("Aa", "acct", 1)}).substr(0, kHeader + 28));
  EXPECT_EQ(r.records_read, 1);
  EXPECT_EQ(r.kept, 0);
  EXPECT_EQ(CutShortSummary(r),
            "the file ends inside record 0: header counts 1 record, the file holds 0 and 28 of "
            "the 6,987 bytes of record 0; the last record was cut: its missing 6,959 bytes were "
            "filled with zeros, and it was dropped");
}

TEST_F(RepairTest, ASourceHoldingEveryCountedRecordHasNoCutSummary) {
  RepairResult r = Repair(ZunDbBytes({MakeCharData("Aa", "acct", 1)}));
  EXPECT_FALSE(r.cut_short);
  EXPECT_EQ(CutShortSummary(r), "");
}

TEST_F(RepairTest, RecordCountBeyondTheFileEndsAtItsEnd) {
  RepairResult r = Repair(ZunDbBytes({MakeCharData("Aa", "acct", 1)}, 50));
  EXPECT_EQ(r.records_read, 1);
  EXPECT_EQ(r.kept, 1);
  EXPECT_EQ(CutShortSummary(r),
            "the file ends after record 0: header counts 50 records, the file holds 1; the repair "
            "read the 1 whole record the file holds");
}

// Records read from a file of another kind or behind a damaged header would be copied as
// characters: such a source is refused before anything in the output folder is touched.
TEST_F(RepairTest, AFileThatIsNoCharacterDatabaseIsRefusedBeforeAnythingIsDeleted) {
  std::vector<TCharIndexRecord> index = {testing::MakeCharIndex("Aa", "acct", 45000)};
  const std::pair<const char*, std::string> cases[] = {
      {"shorter than its header", ZunDbBytes({MakeCharData("Aa", "acct", 1)}).substr(0, 100)},
      {"negative count", ZunDbBytes({MakeCharData("Aa", "acct", 1)}, INT32_MIN + 1)},
      {"a character index database", testing::DbFileBytes(testing::HumDbHeader(index), index)},
      {"noise", testing::NoiseBytes(1 << 20, 7)},
  };
  os::WriteWholeFile(out_ / "Zun.db", "old zun");
  os::WriteWholeFile(out_ / "Hum.db", "old hum");
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    os::WriteWholeFile(source_, bytes);
    try {
      RepairCharacterData(source_, out_.path(), env_);
      ADD_FAILURE() << "repaired";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(source_ + ": not a character database: ", 0), 0u)
          << e.what();
    }
    EXPECT_EQ(OutZun(), "old zun");
    EXPECT_EQ(OutHum(), "old hum");
    EXPECT_EQ(os::ReadWholeFile(source_), bytes);
  }
}

TEST_F(RepairTest, ReplacesEarlierOutputAndLeavesSourceAlone) {
  os::WriteWholeFile(out_ / "Zun.db", ZunDbBytes({MakeCharData("Stale", "acct", 1)}));
  os::WriteWholeFile(out_ / "Hum.db", "junk");
  os::WriteWholeFile(out_ / "other.txt", "keep");
  const std::string source_bytes = ZunDbBytes({MakeCharData("Aa", "acct", 1)});
  Repair(source_bytes);
  EXPECT_EQ(OutZun().size(), kHeader + kData);
  EXPECT_EQ(OutHum().size(), kHeader + kIndex);
  EXPECT_EQ(os::ReadWholeFile(out_ / "other.txt"), "keep");
  EXPECT_EQ(os::ReadWholeFile(source_), source_bytes);
}

TEST_F(RepairTest, SameOutputFromRunToRun) {
  TCharDataRecord marked = MakeCharData("Bb", "acct", 0);
  marked.SetKindMark(TCharDataRecord::kExemptKindMark);
  Repair(ZunDbBytes({MakeCharData("Aa", "acct", 1), marked}));
  std::string zun = OutZun();
  std::string hum = OutHum();
  testing::TestDir second;
  RepairCharacterData(source_, second.path(), env_);
  EXPECT_EQ(os::ReadWholeFile(second / "Zun.db"), zun);
  EXPECT_EQ(os::ReadWholeFile(second / "Hum.db"), hum);
}

TEST_F(RepairTest, MissingSourceTouchesNothing) {
  os::WriteWholeFile(out_ / "Zun.db", "old zun");
  os::WriteWholeFile(out_ / "Hum.db", "old hum");
  testing::TestDir empty_out;
  for (const std::string* folder : {&out_.path(), &empty_out.path()}) {
    try {
      RepairCharacterData(source_, *folder, env_);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(source_), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(OutZun(), "old zun");
  EXPECT_EQ(OutHum(), "old hum");
  EXPECT_FALSE(os::FileExists(empty_out / "Zun.db"));
  EXPECT_FALSE(os::FileExists(empty_out / "Hum.db"));
}

TEST_F(RepairTest, FolderAsSourceIsAnError) {
  try {
    RepairCharacterData(src_dir_.path(), out_.path(), env_);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(src_dir_.path()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(os::FileExists(out_ / "Zun.db"));
}

TEST_F(RepairTest, SourceThatIsAnOutputFileIsRefused) {
  const std::string bytes = ZunDbBytes({MakeCharData("Aa", "acct", 1)});
  os::WriteWholeFile(out_ / "Zun.db", bytes);
  EXPECT_THROW(RepairCharacterData(out_ / "Zun.db", out_.path(), env_), Error);
  EXPECT_EQ(OutZun(), bytes);
}

// One repair per output folder: a second one, here or in another process, is refused before it
// deletes anything; a repair that ends leaves no lock file behind.
TEST_F(RepairTest, ALockedOutputFolderIsRefusedAndNothingIsLeftBehind) {
  os::WriteWholeFile(source_, ZunDbBytes({MakeCharData("Aa", "acct", 1)}));
  os::WriteWholeFile(out_ / "Zun.db", "old zun");
  {
    auto held = os::FolderLock::TryLock(out_.path());
    ASSERT_TRUE(held);
    try {
      RepairCharacterData(source_, out_.path(), env_);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(out_.path()), std::string::npos) << e.what();
    }
    EXPECT_EQ(OutZun(), "old zun");
  }
  RepairCharacterData(source_, out_.path(), env_);
  EXPECT_EQ(OutZun().size(), kHeader + kData);
  EXPECT_FALSE(os::FileExists(out_ / os::FolderLock::kLockFileName));
}

// A clock that, the first time the repair asks it for "now", has another process append a record
// to the source, as a game server that still runs would.
class AppendingClock : public Clock {
 public:
  explicit AppendingClock(std::string source) : source_(std::move(source)) {}
  TDateStamp Now() const override {
    if (!appended_) {
      appended_ = true;
      auto append = [&] {
        auto f = os::File::Open(source_, os::File::Mode::kReadWrite);
        const std::string record = ZunDbBytes({MakeCharData("Late", "acct", 1)}).substr(kHeader);
        f->WriteAt(f->Size(), record.data(), record.size());
        f->Close();
      };
#if defined(_WIN32)
      append();  // through a handle of its own, sharing the file as a server's would
#else
      pid_t child = ::fork();
      if (child == 0) {
        append();
        ::_exit(0);
      }
      ::waitpid(child, nullptr, 0);
#endif
    }
    return kNow;
  }

 private:
  std::string source_;
  mutable bool appended_ = false;
};

TEST_F(RepairTest, ASourceThatChangesDuringTheRepairIsAnError) {
  os::WriteWholeFile(source_, ZunDbBytes({MakeCharData("Aa", "acct", 1)}));
  AppendingClock clock(source_);
  try {
    RepairCharacterData(source_, out_.path(), StoreEnv{&clock, &host_, &testing::Files()},
                        /*durable=*/false);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(source_), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("游戏服务器可能仍在运行"), std::string::npos) << e.what();
  }
}

TEST_F(RepairTest, AnOutputFolderThatIsOrLiesInTheSourceFolderIsRefused) {
  // "Zun.db" beside "Zun.DB" is the source itself where letter case does not count.
  const std::string bytes = ZunDbBytes({MakeCharData("Aa", "acct", 1)});
  os::WriteWholeFile(source_, bytes);
  os::CreateDir(src_dir_ / "out");
  for (const std::string& folder : {src_dir_.path(), src_dir_ / "out/", src_dir_ / "out/../"}) {
    EXPECT_THROW(RepairCharacterData(source_, folder, env_), Error) << folder;
  }
  EXPECT_EQ(os::ReadWholeFile(source_), bytes);
  // Where letter case does not count "Zun.db" is the source, whose bytes were checked above.
  if (!os::SamePath(src_dir_ / "Zun.db", source_)) {
    EXPECT_FALSE(os::FileExists(src_dir_ / "Zun.db"));
  }
  EXPECT_FALSE(os::FileExists(src_dir_ / "out/Hum.db"));
}

TEST_F(RepairTest, MissingOutputFolderIsAnError) {
  os::WriteWholeFile(source_, ZunDbBytes({MakeCharData("Aa", "acct", 1)}));
  EXPECT_THROW(RepairCharacterData(source_, out_ / "absent/", env_), Error);
}

}  // namespace
}  // namespace zun
