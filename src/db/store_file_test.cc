#include "db/store_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "db/hum_db.h"
#include "db/id_db.h"
#include "db/zun_db.h"
#include "testing/bytes.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

using testing::ApplyWrite;
using testing::CountingHost;
using testing::FileBytes;
using testing::MakeAccount;
using testing::MakeCharData;
using testing::MakeCharIndex;
using testing::ModelRead;
using testing::StepClock;
using testing::TestDir;

std::unique_ptr<StoreFile> OpenStoreFile(const std::string& path, os::File::Mode mode) {
  auto file = os::File::Open(path, mode);
  if (!file) return nullptr;
  return std::make_unique<StoreFile>(std::move(file));
}

// Random mixes of header rewrites, appends, rewrites in place, writes past the end and reads
// (front to back and scattered): every read, the size and, after Flush, the file answer as if
// each write had gone straight to the file; before Flush the file may lag behind.
TEST(StoreFileTest, DeferredWritesAnswerAsDirectWrites) {
  TestDir dir;
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    const std::string path = dir / ("f" + std::to_string(round));
    std::string model(1000 + rng() % 5000, '\0');
    for (char& c : model) c = static_cast<char>(rng());
    os::WriteWholeFile(path, model);

    auto file = OpenStoreFile(path, os::File::Mode::kReadWrite);
    ASSERT_NE(file, nullptr);
    file->DeferWrites();
    int64_t next_read = 0;
    for (int step = 0; step < 2000; ++step) {
      const int64_t size = static_cast<int64_t>(model.size());
      int64_t offset = 0;
      size_t n = 1 + rng() % 300;
      switch (rng() % 8) {
        case 0:  // the header
          n = 124;
          break;
        case 1:
        case 2:  // an append, now and then a large one
          offset = size;
          if (rng() % 50 == 0) n = 300000;
          break;
        case 3:  // a rewrite somewhere
          offset = static_cast<int64_t>(rng() % static_cast<uint32_t>(size));
          break;
        case 4:  // past the end, leaving a gap
          offset = size + static_cast<int64_t>(rng() % 100);
          break;
        default: {  // a read: mostly continuing the previous one
          offset = rng() % 3 == 0 ? static_cast<int64_t>(rng() % static_cast<uint32_t>(size + 50))
                                  : next_read;
          std::string got(n, '\x7F');
          got.resize(file->ReadAt(offset, got.data(), n));
          ASSERT_EQ(got, ModelRead(model, offset, n)) << "round " << round << " step " << step;
          next_read = offset + static_cast<int64_t>(n);
          continue;
        }
      }
      std::string bytes(n, '\0');
      for (char& c : bytes) c = static_cast<char>(rng());
      file->WriteAt(offset, bytes.data(), n);
      ApplyWrite(model, offset, bytes);
      ASSERT_EQ(file->Size(), static_cast<int64_t>(model.size()));
    }
    file->Flush();
    EXPECT_EQ(FileBytes(path), model) << "round " << round;
  }
}

// Records walked front to back, of sizes that lie across the read-ahead windows' seams, with
// rewrites just ahead of the walk (inside the window or the next one), records skipped now and
// then, and the last record cut short: every read answers the file's bytes, whether writes are
// held back or not.
TEST(StoreFileTest, WalkingRecordsAcrossWindowSeamsAnswersTheFile) {
  TestDir dir;
  struct Case {
    size_t record;
    bool deferred;
    int rewrite_every;  // 0: no rewrites
    int skip_every;     // 0: no record skipped; else up to a dozen skipped every so many
  };
  const Case cases[] = {{6987, false, 0, 0}, {6987, true, 7, 0},   {72, false, 1000, 0},
                        {72, true, 0, 0},    {100000, true, 2, 0}, {72, true, 5, 3},
                        {6987, false, 0, 2}, {6987, true, 3, 4}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    const std::string path = dir / ("walk" + std::to_string(c.record) + (c.deferred ? "d" : "") +
                                    std::to_string(c.skip_every));
    std::string model(124 + c.record * (1200000 / c.record) + c.record / 2, '\0');
    for (char& ch : model) ch = static_cast<char>(rng());
    os::WriteWholeFile(path, model);
    auto file = OpenStoreFile(path, os::File::Mode::kReadWrite);
    ASSERT_NE(file, nullptr);
    if (c.deferred) file->DeferWrites();
    std::string header(124, '\x7F');
    ASSERT_EQ(file->ReadAt(0, header.data(), header.size()), header.size());
    int64_t k = 0;
    for (int64_t at = 124; at < static_cast<int64_t>(model.size()); at += c.record, ++k) {
      const int64_t ahead = at + static_cast<int64_t>(c.record) * (1 + rng() % 40);
      const std::string bytes(std::min<size_t>(c.record, 300), static_cast<char>(k));
      if (c.rewrite_every > 0 && k % c.rewrite_every == 0 &&
          ahead + static_cast<int64_t>(bytes.size()) <= static_cast<int64_t>(model.size())) {
        file->WriteAt(ahead, bytes.data(), bytes.size());
        ApplyWrite(model, ahead, bytes);
      }
      std::string got(c.record, '\x7F');
      got.resize(file->ReadAt(at, got.data(), c.record));
      ASSERT_EQ(got, ModelRead(model, at, c.record))
          << "record size " << c.record << ", record " << k;
      if (c.skip_every > 0 && k % c.skip_every == 0) {
        at += static_cast<int64_t>(c.record) * static_cast<int64_t>(rng() % 12);
      }
    }
  }
}

TEST(StoreFileTest, DeferredWritesWaitForFlushAndDirectOnesDoNot) {
  TestDir dir;
  const std::string path = dir / "f";
  os::WriteWholeFile(path, "0123456789");
  auto file = OpenStoreFile(path, os::File::Mode::kReadWrite);
  file->WriteAt(0, "ab", 2);
  EXPECT_EQ(FileBytes(path), "ab23456789");

  file->DeferWrites();
  file->WriteAt(10, "XY", 2);
  file->WriteAt(0, "cd", 2);
  EXPECT_EQ(FileBytes(path), "ab23456789");
  EXPECT_EQ(file->Size(), 12);
  file->Flush();
  EXPECT_EQ(FileBytes(path), "cd23456789XY");
}

TEST(StoreFileTest, AFailingFlushThrowsNamingTheFileAndDropsThePendingWrites) {
  TestDir dir;
  const std::string path = dir / "read_only";
  os::WriteWholeFile(path, "abc");
  auto file = OpenStoreFile(path, os::File::Mode::kRead);
  file->DeferWrites();
  file->WriteAt(3, "def", 3);  // held back: nothing fails yet
  try {
    file->Flush();
    FAIL() << "Flush did not throw";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_NO_THROW(file->Flush());
  EXPECT_EQ(FileBytes(path), "abc");
}

// More than a megabyte held goes to the writer thread; its failure comes back at the next hand-over
// or at Flush, whichever comes first, and takes every later write with it.
TEST(StoreFileTest, AFailingBackgroundWriteIsThrownLaterAndDropsTheLaterWrites) {
  TestDir dir;
  const std::string path = dir / "read_only";
  os::WriteWholeFile(path, "abc");
  auto file = OpenStoreFile(path, os::File::Mode::kRead);
  file->DeferWrites();
  const std::string block(300000, 'x');
  bool thrown = false;
  try {
    for (int k = 0; k < 8; ++k) {
      file->WriteAt(3 + k * static_cast<int64_t>(block.size()), block.data(), block.size());
    }
    file->Flush();
  } catch (const Error& e) {
    thrown = true;
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(file->Size(), 3);
  EXPECT_NO_THROW(file->Flush());
  EXPECT_EQ(FileBytes(path), "abc");
  char got[4] = {};
  EXPECT_EQ(file->ReadAt(0, got, 4), 3u);
}

// The same adds, updates and refusals on two copies of a database, one store deferring its
// writes: once flushed, both files hold the same bytes, and both stores gave the same answers.
class DeferredStoreTest : public ::testing::Test {
 protected:
  StoreEnv env(StepClock& clock) { return {&clock, &host_, &testing::Files()}; }

  // Runs `work(store)` on a store over a copy of `original` at path a (direct) and b (deferred),
  // each with a clock of its own, and compares the files and the answers.
  template <typename Store, typename Make, typename Work>
  void ExpectSameFiles(const std::string& original, Make make, Work work) {
    std::vector<bool> answers[2];
    std::string bytes[2];
    for (int deferred = 0; deferred < 2; ++deferred) {
      const std::string path = dir_ / (deferred ? "deferred.DB" : "direct.DB");
      os::WriteWholeFile(path, original);
      StepClock clock(100.0);
      std::unique_ptr<Store> store = make(path, env(clock));
      if (deferred) store->DeferWrites();
      work(*store, answers[deferred]);
      store->Flush();
      bytes[deferred] = FileBytes(path);
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_GT(bytes[1].size(), original.size());
  }

  TestDir dir_;
  CountingHost host_;
};

TEST_F(DeferredStoreTest, AccountStore) {
  // RecordCount 1 over two records: adds append after the count and overwrite the second.
  const std::string original_path = dir_ / "ID.DB";
  testing::WriteIdDb(original_path, {MakeAccount("kept", 1.0), MakeAccount("over", 1.0)}, 1);
  ExpectSameFiles<TFileIDDB>(
      FileBytes(original_path),
      [](const std::string& path, StoreEnv env) { return std::make_unique<TFileIDDB>(path, env); },
      [](TFileIDDB& store, std::vector<bool>& answers) {
        for (int i = 0; i < 3000; ++i) {
          answers.push_back(store.Open());
          answers.push_back(store.AddRecord(MakeAccount("a" + std::to_string(i % 2500), 2.0)));
          store.Close();
        }
      });
}

TEST_F(DeferredStoreTest, CharacterIndexStore) {
  // RecordCount 1 over two records, the second deleted: the first add reads it and takes its
  // place.
  const std::string original_path = dir_ / "Hum.DB";
  TCharIndexRecord deleted = MakeCharIndex("Gone", "x", 1.0);
  deleted.SetDeleted(1);
  testing::WriteHumDb(original_path, {MakeCharIndex("Kept", "x", 1.0), deleted}, 1);
  ExpectSameFiles<TFileHumDB>(
      FileBytes(original_path),
      [](const std::string& path, StoreEnv env) {
        return std::make_unique<TFileHumDB>(path, StoreMode::kOutput, env);
      },
      [](TFileHumDB& store, std::vector<bool>& answers) {
        for (int i = 0; i < 3000; ++i) {
          answers.push_back(store.Open());
          answers.push_back(store.AddRecord(MakeCharIndex("c" + std::to_string(i % 2500), "y", 2)));
          store.Close();
        }
        TCharIndexRecord read;
        answers.push_back(store.OpenExisting() && store.ReadRecord(1500, read));
        answers.push_back(read.KeyName() == "c1499");
      });
}

TEST_F(DeferredStoreTest, CharacterDataStoreWithFreeSlotsAndUpdates) {
  // Records 1 and 3 are free (deleted, empty KeyName): the first adds reuse them.
  const std::string original_path = dir_ / "Zun.DB";
  TCharDataRecord deleted = MakeCharData("Gone", "x", 1);
  deleted.SetDeleted(1);
  testing::WriteZunDb(original_path, {MakeCharData("Aa", "x", 1), deleted,
                                      MakeCharData("Bb", "x", 1), MakeCharData("", "x", 1)});
  ExpectSameFiles<TFileDB>(
      FileBytes(original_path),
      [](const std::string& path, StoreEnv env) {
        return std::make_unique<TFileDB>(path, StoreMode::kOutput, env);
      },
      [](TFileDB& store, std::vector<bool>& answers) {
        for (int i = 0; i < 1500; ++i) {
          TCharDataRecord r = MakeCharData("c" + std::to_string(i % 1200), "y", 2);
          r.data()[5000] = static_cast<uint8_t>(i);
          answers.push_back(store.Open());
          answers.push_back(store.AddRecord(r));
          store.Close();
        }
        // Read back and update records written moments ago, as the companion stage does.
        for (int i = 0; i < 1200; i += 7) {
          TCharDataRecord r;
          answers.push_back(store.Open());
          const int position = store.FindName("C" + std::to_string(i));
          answers.push_back(store.GetRecordAt(position, r) >= 0);
          answers.push_back(r.data()[5000] == static_cast<uint8_t>(i));
          r.SetLevel(static_cast<uint16_t>(i));
          answers.push_back(store.UpdateRecordAt(position, r));
          store.Close();
        }
      });
}

}  // namespace
}  // namespace zun
