// What the three database stores share, tested once over each: the scan at creation yields to
// the host and stops when the application closes; a name taken in another letter case is
// refused without a byte written; a source store never creates or writes its file.
#include "db/db_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/hum_db.h"
#include "db/id_db.h"
#include "db/zun_db.h"
#include "testing/bytes.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/disk_env.h"
#include "util/os.h"
#include "util/sha256.h"
#include "util/written_digests.h"

namespace zun {
namespace {

using testing::CountingHost;
using testing::FileBytes;
using testing::StepClock;
using testing::TestDir;

// How a test makes each store, its records and its file.
struct IdStore {
  using Store = TFileIDDB;
  // The test directory joined with this name gives each test its own database path.
  static constexpr const char* kFile = "ID.DB";
  static TAccountRecord Record(std::string_view name) { return testing::MakeAccount(name, 1.0); }
  static void Write(const std::string& path, const std::vector<std::string>& names) {
    std::vector<TAccountRecord> records;
    for (const std::string& name : names) records.push_back(Record(name));
    testing::WriteIdDb(path, records);
  }
  // The ID store's constructor takes no mode, so the mode is dropped here; that is why ID.DB is
  // left out of SourceStoreTest.
  static std::unique_ptr<Store> Make(const std::string& path, StoreMode, StoreEnv env) {
    return std::make_unique<Store>(path, env);
  }
};

struct HumStore {
  using Store = TFileHumDB;
  static constexpr const char* kFile = "Hum.DB";
  static TCharIndexRecord Record(std::string_view name) {
    return testing::MakeCharIndex(name, "acct", 1.0);
  }
  static void Write(const std::string& path, const std::vector<std::string>& names) {
    std::vector<TCharIndexRecord> records;
    for (const std::string& name : names) records.push_back(Record(name));
    testing::WriteHumDb(path, records);
  }
  static std::unique_ptr<Store> Make(const std::string& path, StoreMode mode, StoreEnv env) {
    return std::make_unique<Store>(path, mode, env);
  }
};

struct ZunStore {
  using Store = TFileDB;
  static constexpr const char* kFile = "Zun.DB";
  static TCharDataRecord Record(std::string_view name) {
    return testing::MakeCharData(name, "acct", 1);
  }
  static void Write(const std::string& path, const std::vector<std::string>& names) {
    std::vector<TCharDataRecord> records;
    for (const std::string& name : names) records.push_back(Record(name));
    testing::WriteZunDb(path, records);
  }
  static std::unique_ptr<Store> Make(const std::string& path, StoreMode mode, StoreEnv env) {
    return std::make_unique<Store>(path, mode, env);
  }
};

// Each test gets its own directory, a clock that starts at 100.0 and a host that counts its
// events.
template <typename Kind>
class DbStoreTest : public ::testing::Test {
 protected:
  std::string db() { return dir_ / Kind::kFile; }
  // The env uses the test's clock and host with the shared test Files; a test can replace files
  // with its own DiskEnv.
  StoreEnv env() { return {&clock_, &host_, &testing::Files()}; }

  TestDir dir_;
  StepClock clock_{100.0};
  CountingHost host_;
};

using StoreKinds = ::testing::Types<IdStore, HumStore, ZunStore>;
TYPED_TEST_SUITE(DbStoreTest, StoreKinds);

TYPED_TEST(DbStoreTest, ScanStopsWhenTheApplicationCloses) {
  // The records are written in the order c, a, b; the store is built with a source mode, and
  // building it scans those records.
  TypeParam::Write(this->db(), {"c", "a", "b"});
  // Per the assertions below, this host ends the application at its second event. So the scan
  // indexes c and a, then stops before b.
  CountingHost closing(2);
  auto store =
      TypeParam::Make(this->db(), StoreMode::kSource, {&this->clock_, &closing, &testing::Files()});
  EXPECT_EQ(closing.events(), 2);
  EXPECT_EQ(store->names().Count(), 2);
  EXPECT_LT(store->FindName("b"), 0);
}

TYPED_TEST(DbStoreTest, RefusesATakenNameInAnotherCaseAndAddsOnlyWhileOpen) {
  TypeParam::Write(this->db(), {"Hero"});
  auto store = TypeParam::Make(this->db(), StoreMode::kOutput, this->env());
  ASSERT_TRUE(store->Open());
  const std::string before = FileBytes(this->db());
  const TDbFileHeader header_before = store->header();
  // "hERO" differs from the stored "Hero" only in letter case, so the add must be refused, and the
  // record passed in must come back unchanged.
  auto taken = TypeParam::Record("hERO");
  const auto original = taken;
  EXPECT_FALSE(store->AddRecord(taken));
  EXPECT_EQ(taken, original);
  // After Close the bracket is shut, so even a free name is refused. The file bytes, the header
  // and the name index must all show no trace of either attempt.
  store->Close();
  auto other = TypeParam::Record("Other");
  EXPECT_FALSE(store->AddRecord(other));
  EXPECT_EQ(FileBytes(this->db()), before);
  EXPECT_EQ(store->header(), header_before);
  EXPECT_LT(store->FindName("other"), 0);
}

// A store that wrote its file notes the digest of the bytes the file ends with (its header
// rewritten with every add, so the first bytes changed after they were first written).
TYPED_TEST(DbStoreTest, OutputStoreNotesTheDigestOfItsFinalBytes) {
  // A DiskEnv that keeps digests, so the output store has a book in which to note its file.
  DiskEnv files(Fence::Open(), DiskEnv::Digests::kKeep);
  const WrittenDigests& book = *files.digests();
  StoreEnv env = this->env();
  env.files = &files;
  auto store = TypeParam::Make(this->db(), StoreMode::kOutput, env);
  ASSERT_TRUE(store->Open());
  // With writes deferred, the header rewritten by each add stays in memory until CloseFile flushes
  // it.
  store->DeferWrites();
  for (const char* name : {"a", "b", "c"}) {
    auto record = TypeParam::Record(name);
    ASSERT_TRUE(store->AddRecord(record));
  }
  store->Close();
  EXPECT_FALSE(book.Find(this->db())) << "noted before the file was closed";
  store->CloseFile();
  const std::optional<FileDigest> noted = book.Find(this->db());
  ASSERT_TRUE(noted);
  // The noted digest must match the bytes now on disk, including the header's last rewrite, not
  // the bytes first written.
  EXPECT_EQ(*noted, DigestFile(this->db()));
}

// The stores that also read a source set (ID.DB is only ever written).
template <typename Kind>
class SourceStoreTest : public DbStoreTest<Kind> {};
using SourceStoreKinds = ::testing::Types<HumStore, ZunStore>;
TYPED_TEST_SUITE(SourceStoreTest, SourceStoreKinds);

TYPED_TEST(SourceStoreTest, NeverCreatesOrWrites) {
  {
    // With no file present, every attempt fails, and the file must not exist after the store is
    // destroyed.
    auto store = TypeParam::Make(this->db(), StoreMode::kSource, this->env());
    EXPECT_FALSE(store->Open());
    EXPECT_FALSE(store->OpenExisting());
    auto record = TypeParam::Record("Hero");
    EXPECT_FALSE(store->AddRecord(record));
    store->Close();
  }
  EXPECT_FALSE(os::FileExists(this->db()));

  TypeParam::Write(this->db(), {"Hero"});
  const std::string before = FileBytes(this->db());
  auto store = TypeParam::Make(this->db(), StoreMode::kSource, this->env());
  // An existing file opens, but an add is still refused and the bytes stay the same.
  ASSERT_TRUE(store->Open());
  auto record = TypeParam::Record("Other");
  EXPECT_FALSE(store->AddRecord(record));
  store->Close();
  EXPECT_EQ(FileBytes(this->db()), before);
}

TYPED_TEST(SourceStoreTest, NotesNoDigest) {
  TypeParam::Write(this->db(), {"Hero"});
  DiskEnv files(Fence::Open(), DiskEnv::Digests::kKeep);
  const WrittenDigests& book = *files.digests();
  StoreEnv env = this->env();
  env.files = &files;
  auto store = TypeParam::Make(this->db(), StoreMode::kSource, env);
  ASSERT_TRUE(store->Open());
  store->Close();
  // A source store passes no book to CloseFile, so closing it must note nothing even though the
  // env keeps digests.
  store->CloseFile();
  EXPECT_FALSE(book.Find(this->db()));
}

}  // namespace
}  // namespace zun
