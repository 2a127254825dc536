// Source databases that are not what their settings say, through the zunmerge binary: another
// kind of database, a header whose RecordCount has its sign bit set, a header over no records, a
// file cut inside a record, ten megabytes of noise. The merge is refused with exit 1 before
// anything is deleted, naming the setting, the file and what is wrong; `check` of the same file
// says the same (exit 2 for a file that is no character database, exit 1 for one cut short).
// The whole tree (both sets, the counter file, the previous result) is compared byte for byte,
// with modification times, before and after.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "db/records.h"
#include "e2e_support.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/ini_file.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

std::string Read(const std::string& path) { return os::ReadWholeFile(path).value(); }

std::string WithInt32At(std::string bytes, size_t offset, int32_t v) {
  EncodeInt32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, v);
  return bytes;
}

int32_t RecordCountOf(const std::string& bytes) {
  return DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + TDbFileHeader::kRecordCount);
}

// What a case makes of the sample: the file a setting is pointed at (a source file of the sample
// itself, or a damaged copy written beside the sets), and what the merge and the check say.
struct WrongCase {
  const char* name;
  const char* setting;  // the [Path] key pointed at the file
  // The file, given the sample's folders: a source path ("primary/Zun.DB") or "damaged/..." made
  // by `make` from the bytes of `from`.
  const char* file;
  const char* from;  // empty when `file` is a source of the sample
  std::function<std::string(const std::string&)> make;
  std::string reason;        // what the merge says after "<setting> <path>: "; a prefix is enough
  int check_exit;            // of `zunmerge check FILE`, which takes every file for a Zun.DB
  std::string check_reason;  // what the check says of it (a prefix, as `reason`)
};

void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

class WrongDatabaseTest : public ::testing::TestWithParam<WrongCase> {
 protected:
  WrongDatabaseTest() : sample(GenerateSample(dir / "w/sample", 12, 5)) {
    ChildResult first = RunZunmerge(MergeArgs(sample, sample.run_ini), Deadline());
    EXPECT_EQ(first.exit_code, 0) << first.err;
    std::filesystem::create_directories(dir / "w/sample/damaged");
  }

  TestDir dir;
  TestDir inis;  // the settings file of the run, outside the compared tree
  Sample sample;
};

TEST_P(WrongDatabaseTest, MergeIsRefusedWithNothingChangedAndCheckSaysTheSame) {
  const WrongCase& c = GetParam();
  const std::string file = sample.dir + c.file;
  if (c.make) os::WriteWholeFile(file, c.make(Read(sample.dir + c.from)));
  const std::string run_ini = inis / "run.ini";
  os::WriteWholeFile(run_ini, UpdateIniContent(Read(sample.run_ini), "Path", c.setting, file));
  const Tree before = SnapshotTree(dir.path());

  ChildResult merge = RunZunmerge(MergeArgs(sample, run_ini), Deadline());
  EXPECT_EQ(merge.exit_code, 1) << merge.err;
  EXPECT_THAT(merge.err, StartsWith(std::string(c.setting) + " " + file + ": " + c.reason));
  EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());

  ChildResult check = RunZunmerge({"--lang", "en", "check", file}, Deadline());
  EXPECT_EQ(check.exit_code, c.check_exit) << check.out << check.err;
  if (c.check_exit == 2) {
    EXPECT_THAT(check.err, StartsWith(file + ": " + c.check_reason));
    EXPECT_THAT(check.out, IsEmpty());
  } else if (c.check_exit == 1) {
    EXPECT_THAT(check.out, HasSubstr("\n" + c.check_reason));
  } else {
    EXPECT_EQ(check.out, c.check_reason);
  }
  EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());
}

std::string SignBitSet(const std::string& db) {
  return WithInt32At(db, TDbFileHeader::kRecordCount, RecordCountOf(db) | INT32_MIN);
}

// The header of `db` over no records, still counting them.
std::string HeaderOnly(const std::string& db) { return db.substr(0, TDbFileHeader::kSize); }

// `db` cut 100 bytes into its third record.
std::string CutInRecord2(const std::string& db) {
  return db.substr(0, TDbFileHeader::kSize + 2 * TCharDataRecord::kSize + 100);
}

std::string Noise(const std::string&) { return NoiseBytes(10 << 20, 22); }

INSTANTIATE_TEST_SUITE_P(
    Files, WrongDatabaseTest,
    ::testing::Values(
        // A sound character data database, named as the primary accounts.
        WrongCase{"CharacterDataAsAccounts", "PrimaryIdPath", "primary/Zun.DB", "", nullptr,
                  "not an account database: header counts ", 0, "No errors found!\n"},
        WrongCase{"CharacterIndexAsCharacterData", "SecondlyZunPath", "secondary/Hum.DB", "",
                  nullptr, "not a character database: header counts ", 2,
                  "not a character database: header counts "},
        WrongCase{"AccountsAsCharacterIndex", "PrimaryHumPath", "primary/ID.DB", "", nullptr,
                  "not a character index database: header counts ", 2,
                  "not a character database: header counts "},
        WrongCase{"SignBitInTheAccountCount", "SecondlyIdPath", "damaged/ID.DB", "secondary/ID.DB",
                  SignBitSet, "not an account database: header counts -2,147,48", 2,
                  "not a character database: header counts -2,147,48"},
        WrongCase{"SignBitInTheCharacterCount", "PrimaryZunPath", "damaged/Zun.DB",
                  "primary/Zun.DB", SignBitSet, "not a character database: header counts -2,147,48",
                  2, "not a character database: header counts -2,147,48"},
        WrongCase{"HeaderOnlyWithACount", "PrimaryZunPath", "damaged/Zun.DB", "primary/Zun.DB",
                  HeaderOnly, "the file ends after its header: header counts ", 1,
                  "the file ends after its header: header counts "},
        WrongCase{"CutInsideARecord", "SecondlyZunPath", "damaged/Zun.DB", "secondary/Zun.DB",
                  CutInRecord2, "the file ends inside record 2: header counts ", 1,
                  "the file ends inside record 2: header counts "},
        WrongCase{"NoiseAsCharacterData", "PrimaryZunPath", "damaged/Zun.DB", "primary/Zun.DB",
                  Noise, "not a character database: ", 2, "not a character database: "},
        WrongCase{"NoiseAsAccounts", "SecondlyIdPath", "damaged/ID.DB", "secondary/ID.DB", Noise,
                  "not an account database: ", 2, "not a character database: "}),
    [](const ::testing::TestParamInfo<WrongCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zun::testing
