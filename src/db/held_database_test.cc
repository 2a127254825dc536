#include "db/held_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "testing/bytes.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun {
namespace {

using testing::ApplyWrite;
using testing::ModelRead;
using testing::TestDir;

constexpr size_t kHeader = 16;
constexpr size_t kRecord = 40;

std::string Read(HeldDatabase& held, int64_t offset, size_t n) {
  std::string out(n, '\x55');
  out.resize(held.ReadAt(offset, out.data(), n));
  return out;
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % 4 == 0 ? rng() : 0);
  return s;
}

// A few bytes changed here and there, as a merge changes a record (names, serials, marks).
std::string Changed(std::mt19937& rng, std::string bytes) {
  for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
    const size_t at = rng() % bytes.size();
    const size_t n = std::min<size_t>(1 + rng() % 9, bytes.size() - at);
    for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(rng());
  }
  return bytes;
}

int64_t RecordAt(size_t n) { return static_cast<int64_t>(kHeader + n * kRecord); }

// Every read answers what a file would hold had each write reached it: across the header and
// records, in part and whole, past the end, and for records that refer to bytes in files on disk
// (a source cut short inside its last record reads zeros there, as the record read from it did).
// A held database made from another one's records answers the same once the first is gone: it
// refers only to the files on disk.
TEST(HeldDatabaseTest, ReadsAnswerAsAFileWrittenTheSameWay) {
  TestDir dir;
  std::mt19937 rng(7);
  std::string sources[2];
  std::string source_paths[2];
  for (int s = 0; s < 2; ++s) {
    sources[s] = RandomBytes(rng, 24 + 30 * kRecord + kRecord / 2);  // the last record cut short
    source_paths[s] = dir / ("source" + std::to_string(s) + ".DB");
    os::WriteWholeFile(source_paths[s], sources[s]);
  }
  // A record as a store reads it from a source at `offset`: zeros where the file has none.
  auto read_source = [&](int s, int64_t offset) {
    std::string raw = ModelRead(sources[s], offset, kRecord);
    raw.resize(kRecord, '\0');
    return raw;
  };

  for (int round = 0; round < 30; ++round) {
    // Heads kept at hand answer reads within them as the records do.
    auto first = std::make_shared<HeldDatabase>(testing::Files(), "first", kHeader, kRecord, 12);
    EXPECT_FALSE(first->created());
    first->Create();
    std::string model;
    for (int op = 0; op < 60; ++op) {
      const unsigned kind = rng() % 5;
      if (kind <= 1) {
        // A record read from a source and written whole, changed or not.
        const int s = static_cast<int>(rng() % 2);
        RecordOrigin origin;
        origin.path = source_paths[s];
        origin.offset = 24 + static_cast<int64_t>((rng() % 31) * kRecord);
        const std::string raw = read_source(s, origin.offset);
        origin.raw.assign(raw.begin(), raw.end());
        const std::string bytes = kind == 0 ? raw : Changed(rng, raw);
        const int64_t at = RecordAt(rng() % 12);
        first->WriteFrom(at, bytes.data(), bytes.size(), origin);
        ApplyWrite(model, at, bytes);
      } else if (kind == 2) {
        // The header, a record's head, or any run of bytes, maybe across records or past the end.
        const int64_t at =
            rng() % 3 == 0 ? 0 : static_cast<int64_t>(rng() % (kHeader + 14 * kRecord));
        const std::string bytes = RandomBytes(rng, 1 + rng() % (2 * kRecord));
        first->WriteAt(at, bytes.data(), bytes.size());
        ApplyWrite(model, at, bytes);
      } else {
        const int64_t at = static_cast<int64_t>(rng() % (model.size() + 10));
        const size_t n = 1 + rng() % (3 * kRecord);
        ASSERT_EQ(Read(*first, at, n), ModelRead(model, at, n)) << round << " " << op;
      }
      ASSERT_EQ(first->Size(), static_cast<int64_t>(model.size()));
    }
    ASSERT_EQ(Read(*first, 0, model.size() + 5), model);

    // The next step: records of the first, read whole, written (changed or not) into a second.
    HeldDatabase second(testing::Files(), "second", kHeader, kRecord, 5);
    second.Create();
    std::string second_model;
    const size_t records = (model.size() - std::min(model.size(), kHeader)) / kRecord;
    for (size_t k = 0; k < records; ++k) {
      const std::string as_read = Read(*first, RecordAt(k), kRecord);
      ASSERT_EQ(as_read.size(), kRecord);
      RecordOrigin origin;
      first->OriginAt(RecordAt(k), kRecord, as_read.data(), origin);
      const std::string bytes = rng() % 2 ? as_read : Changed(rng, as_read);
      second.WriteFrom(RecordAt(k), bytes.data(), bytes.size(), origin);
      ApplyWrite(second_model, RecordAt(k), bytes);
    }
    const std::string header = RandomBytes(rng, kHeader);
    second.WriteAt(0, header.data(), header.size());
    ApplyWrite(second_model, 0, header);
    first.reset();
    ASSERT_EQ(Read(second, 0, second_model.size()), second_model) << round;
    for (size_t k = 0; k < records; ++k) {
      EXPECT_EQ(Read(second, RecordAt(k) + 3, 11), ModelRead(second_model, RecordAt(k) + 3, 11));
    }
  }
}

// A record carried unchanged from a file on disk costs no bytes of its own; a changed one costs
// about what changed, not the record.
TEST(HeldDatabaseTest, ARecordHoldsOnlyTheBytesThatDifferFromItsOrigin) {
  TestDir dir;
  const size_t record = 14000;
  std::string source(record, '\0');
  for (size_t i = 0; i < record; ++i) source[i] = static_cast<char>(i * 7 + 1);
  const std::string path = dir / "Zun.DB";
  os::WriteWholeFile(path, source);
  RecordOrigin origin{path, 0, std::vector<uint8_t>(source.begin(), source.end())};

  HeldDatabase held(testing::Files(), "held", kHeader, record);
  held.Create();
  held.WriteFrom(kHeader, source.data(), record, origin);
  EXPECT_EQ(held.patch_bytes(), 0u);

  std::string changed = source;
  changed[100] = 'x';
  changed[5000] = 'y';
  changed[5001] = 'z';
  held.WriteFrom(kHeader + record, changed.data(), record, origin);
  EXPECT_LE(held.patch_bytes(), 20u);
  std::string back(record, '\0');
  ASSERT_EQ(held.ReadAt(kHeader + record, back.data(), record), record);
  EXPECT_TRUE(back == changed);
}

// A source that can no longer be read when a record of it is read ends the run naming it.
TEST(HeldDatabaseTest, ASourceThatIsGoneIsAnErrorNamingIt) {
  TestDir dir;
  const std::string path = dir / "gone.DB";
  RecordOrigin origin{path, 0, std::vector<uint8_t>(kRecord, 1)};
  HeldDatabase held(testing::Files(), "held", kHeader, kRecord);
  held.Create();
  const std::string bytes(kRecord, '\2');
  held.WriteFrom(kHeader, bytes.data(), kRecord, origin);
  std::string out(kRecord, '\0');
  try {
    held.ReadAt(kHeader, out.data(), kRecord);
    FAIL() << "read a record of a missing source";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zun
