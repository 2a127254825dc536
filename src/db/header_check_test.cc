/*
 * Checks the header check against files built the way each store leaves them, and against copies
 * with one field or one length changed. Each parameterized case is written to a temporary file,
 * reopened to read and passed to CheckDbFile with its kind. The fault's kind and its exact text
 * are then compared. Noise, the numbers inside a cut-short fault and GroupedNumber have tests of
 * their own.
 */
#include "db/header_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/records.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/os.h"

namespace zun {
namespace {

using testing::DbFileBytes;
using testing::MakeAccount;
using testing::MakeCharData;
using testing::MakeCharIndex;

constexpr TDateStamp kDay = 46000.25;  // 2025-12-09 06:00

// Files as the stores leave them: `n` records, the header counting `count` when given.
std::string IdBytes(int n, std::optional<int32_t> count = std::nullopt) {
  std::vector<TAccountRecord> records;
  for (int i = 0; i < n; ++i) records.push_back(MakeAccount("acct" + std::to_string(i), kDay));
  return DbFileBytes(testing::IdDbHeader(records, count), records);
}
std::string HumBytes(int n, std::optional<int32_t> count = std::nullopt) {
  std::vector<TCharIndexRecord> records;
  for (int i = 0; i < n; ++i)
    records.push_back(MakeCharIndex("Hero" + std::to_string(i), "a", kDay));
  return DbFileBytes(testing::HumDbHeader(records, count), records);
}
std::string ZunBytes(int n, std::optional<int32_t> count = std::nullopt) {
  std::vector<TCharDataRecord> records;
  for (int i = 0; i < n; ++i) {
    records.push_back(MakeCharData("Hero" + std::to_string(i), "a", 10));
    records.back().SetUpdateTime(kDay);
  }
  return DbFileBytes(testing::ZunDbHeader(records, count), records);
}

// Both helpers return a copy of `bytes` with one field overwritten in the stores' own encoding, so
// a case damages exactly one field. The expected texts place UpdateTime at byte 116 and
// LastWriteTime at byte 96.
std::string WithInt32At(std::string bytes, size_t offset, int32_t v) {
  EncodeInt32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, v);
  return bytes;
}
std::string WithDoubleAt(std::string bytes, size_t offset, double v) {
  EncodeDouble(reinterpret_cast<uint8_t*>(bytes.data()) + offset, v);
  return bytes;
}

using FaultKind = DbFileFault::Kind;

struct Expected {
  FaultKind kind;
  std::string text;  // empty: only the start of the text is pinned (NotThisKind)
};

struct HeaderCase {
  const char* name;
  DbKind kind;
  std::string file;
  std::optional<Expected> fault;  // nullopt: plausible
};

// Lets gtest name a failing case by its name instead of printing the parameter, whose file bytes
// can run to thousands.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderCheckTest : public ::testing::TestWithParam<HeaderCase> {};

// Each case goes through a real file because the checks take an os::File, its size included, not a
// byte string.
TEST_P(HeaderCheckTest, AnswersWhatIsWrong) {
  const HeaderCase& c = GetParam();
  testing::TestDir dir;
  os::WriteWholeFile(dir / "db", c.file);
  auto file = os::File::Open(dir / "db", os::File::Mode::kRead);
  ASSERT_TRUE(file);
  std::optional<DbFileFault> fault = CheckDbFile(*file, c.kind);
  if (!c.fault) {
    // gtest builds the streamed message only when the expectation fails, which is only when a
    // fault came back, so fault->text is read only when a fault exists.
    EXPECT_FALSE(fault) << fault->text;
    return;
  }
  // Stops the case before fault is dereferenced when no fault came back.
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->kind, c.fault->kind) << fault->text;
  EXPECT_EQ(fault->text, c.fault->text);
}

// The header's size, 124 bytes by the cases' texts. It is used to cut files at a record's edge.
constexpr size_t kHeader = TDbFileHeader::kSize;
// OR-ing this into 2 gives -2,147,483,646, the count the SignBitInTheCount text quotes, while the
// file still holds 2 sound records.
constexpr int32_t kSignBit = INT32_MIN;

// How another kind's file reads as this one. 2 character data records make 124 + 2 × 6,987 =
// 14,098 bytes, which hold (14,098 − 124) / 328 = 42 whole account records. 3 index records (216
// bytes) hold 216 / 6,987 = 0 data records. 2 account records (656 bytes) hold 656 / 72 = 9 index
// records. Truncated keeps 124 + 6,987 + 100 bytes: record 0 whole and 100 bytes of record 1. The
// last argument names each instantiation by its case.
INSTANTIATE_TEST_SUITE_P(
    Files, HeaderCheckTest,
    ::testing::Values(
        HeaderCase{"SoundAccounts", DbKind::kAccount, IdBytes(3), std::nullopt},
        HeaderCase{"SoundIndex", DbKind::kCharIndex, HumBytes(3), std::nullopt},
        HeaderCase{"SoundData", DbKind::kCharData, ZunBytes(3), std::nullopt},
        HeaderCase{"EmptyDatabase", DbKind::kCharData, ZunBytes(0), std::nullopt},
        // Every reader stops at the count: a part of a record after it loses nothing, nor do
        // zero records after it (a file grown ahead of its records).
        HeaderCase{"PartOfARecordAfterTheCounted", DbKind::kCharIndex, HumBytes(2) + "partial",
                   std::nullopt},
        HeaderCase{"ZeroRecordsAfterTheCounted", DbKind::kAccount,
                   IdBytes(1) + std::string(2 * 328 + 5, '\0'), std::nullopt},
        // The character index store never sets LastWriteTime: whatever it holds is no fault.
        HeaderCase{"IndexLastWriteTimeNotRead", DbKind::kCharIndex,
                   WithDoubleAt(HumBytes(1), TDbFileHeader::kLastWriteTime, 1e300), std::nullopt},

        // Another kind named as this one.
        HeaderCase{"DataNamedAsAccounts", DbKind::kAccount, ZunBytes(2),
                   Expected{FaultKind::kNotThisKind,
                            "not an account database: header counts 2 records, the file holds "
                            "42, and its size is that of 2 character data records (Zun.DB)"}},
        HeaderCase{"IndexNamedAsData", DbKind::kCharData, HumBytes(3),
                   Expected{FaultKind::kNotThisKind,
                            "not a character database: header counts 3 records, the file holds "
                            "0, and its size is that of 3 character index records (Hum.DB)"}},
        HeaderCase{"AccountsNamedAsIndex", DbKind::kCharIndex, IdBytes(2),
                   Expected{FaultKind::kNotThisKind,
                            "not a character index database: header counts 2 records, the file "
                            "holds 9, and its size is that of 2 account records (ID.DB)"}},

        // Damaged headers.
        HeaderCase{"SignBitInTheCount", DbKind::kAccount,
                   WithInt32At(IdBytes(2), TDbFileHeader::kRecordCount, kSignBit | 2),
                   Expected{FaultKind::kNotThisKind,
                            "not an account database: header counts -2,147,483,646 records, the "
                            "file holds 2"}},
        HeaderCase{"FewerCountedThanHeld", DbKind::kAccount, IdBytes(3, 1),
                   Expected{FaultKind::kNotThisKind,
                            "not an account database: header counts 1 record, the file holds 3"}},
        HeaderCase{"UpdateTimeNoDate", DbKind::kCharData,
                   WithDoubleAt(ZunBytes(1), TDbFileHeader::kUpdateTime, 1e300),
                   Expected{FaultKind::kNotThisKind,
                            "not a character database: damaged header: its UpdateTime (at byte "
                            "116) is no date (1e+300)"}},
        HeaderCase{"LastWriteTimeNoDate", DbKind::kAccount,
                   WithDoubleAt(IdBytes(1), TDbFileHeader::kLastWriteTime, -3),
                   Expected{FaultKind::kNotThisKind,
                            "not an account database: damaged header: its LastWriteTime (at byte "
                            "96) is no date (-3)"}},
        // A file of zeros: every record in it would read as nothing.
        HeaderCase{"AllZeroBytes", DbKind::kCharData, std::string(124 + 3 * 6987, '\0'),
                   Expected{FaultKind::kNotThisKind,
                            "not a character database: its 124-byte header is all zero bytes (no "
                            "database writes such a header)"}},
        HeaderCase{"ZeroHeaderOnly", DbKind::kAccount, std::string(124, '\0'),
                   Expected{FaultKind::kNotThisKind,
                            "not an account database: its 124-byte header is all zero bytes (no "
                            "database writes such a header)"}},
        HeaderCase{"ShorterThanItsHeader", DbKind::kCharIndex, HumBytes(0).substr(0, 100),
                   Expected{FaultKind::kNotThisKind,
                            "not a character index database: the file is shorter than its "
                            "124-byte header (100 bytes)"}},

        // Sound headers over files that end early.
        HeaderCase{"HeaderOnlyWithACount", DbKind::kCharData, ZunBytes(0, 5),
                   Expected{FaultKind::kCutShort,
                            "the file ends after its header: header counts 5 records, the file "
                            "holds 0"}},
        HeaderCase{"Truncated", DbKind::kCharData, ZunBytes(3).substr(0, kHeader + 6987 + 100),
                   Expected{FaultKind::kCutShort,
                            "the file ends inside record 1: header counts 3 records, the file "
                            "holds 1 and 100 of the 6,987 bytes of record 1"}},
        HeaderCase{"CountBeyondTheRecords", DbKind::kCharData, ZunBytes(2, 2147483000),
                   Expected{FaultKind::kCutShort,
                            "the file ends after record 1: header counts 2,147,483,000 records, "
                            "the file holds 2"}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// Ten megabytes of noise are no database of any kind, whatever their "header" counts.
TEST(HeaderCheckNoiseTest, RandomBytesAreNoDatabase) {
  // Each seed writes 10 << 20 bytes over the same path, replacing the file before. Every kind is
  // then asked of the same open handle.
  testing::TestDir dir;
  for (uint32_t seed : {1u, 2u, 3u}) {
    os::WriteWholeFile(dir / "noise", testing::NoiseBytes(10 << 20, seed));
    auto file = os::File::Open(dir / "noise", os::File::Mode::kRead);
    for (DbKind kind : {DbKind::kAccount, DbKind::kCharIndex, DbKind::kCharData}) {
      std::optional<DbFileFault> fault = CheckDbFile(*file, kind);
      ASSERT_TRUE(fault) << seed;
      EXPECT_EQ(fault->kind, FaultKind::kNotThisKind) << seed << " " << fault->text;
    }
  }
}

// Checks the fault's numbers beyond its text. Cutting a four-record file at 124 + 2 × 6,987 + 28
// bytes leaves counted 4, whole 2 and partial_bytes 28; the record cut is record 2.
TEST(HeaderCheckFaultTest, CutShortSaysWhatTheFileHolds) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "db", ZunBytes(4).substr(0, kHeader + 2 * 6987 + 28));
  auto file = os::File::Open(dir / "db", os::File::Mode::kRead);
  std::optional<DbFileFault> fault = CheckCharDataDbFile(*file);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->counted, 4);
  EXPECT_EQ(fault->whole, 2);
  EXPECT_EQ(fault->partial_bytes, 28);
}

// INT64_MIN is pinned because its magnitude does not fit an int64_t, so negating it before
// grouping would overflow. -2,147,483,648 is the lowest value RecordCount can hold.
TEST(GroupedNumberTest, GroupsThousands) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(415), "415");
  EXPECT_EQ(GroupedNumber(6987), "6,987");
  EXPECT_EQ(GroupedNumber(2147483000), "2,147,483,000");
  EXPECT_EQ(GroupedNumber(-2147483648), "-2,147,483,648");
  EXPECT_EQ(GroupedNumber(INT64_MIN), "-9,223,372,036,854,775,808");
}

}  // namespace
}  // namespace zun
