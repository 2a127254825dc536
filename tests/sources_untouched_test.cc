// The source sets are only read: a merge under every option combination that reaches another
// file, a check and a repair leave every file of both sets byte for byte as it was, with its
// modification time, and create nothing in a source folder. The sets carry trusted index files
// beside their databases, unlimited-storage files, guild, market, stall, time-limited, paid and
// text files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "db/mud_util.h"
#include "db/records.h"
#include "e2e_support.h"
#include "merge/merge_engine.h"
#include "merge/run_settings.h"
#include "repair/check_repair.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/date_stamp.h"
#include "util/error.h"
#include "util/host.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::IsEmpty;

std::string Bytes(const std::string& path) { return os::ReadWholeFile(path).value(); }

template <typename Record>
std::vector<Record> RecordsOf(const std::string& bytes, TDbFileHeader& header) {
  std::copy_n(bytes.data(), TDbFileHeader::kSize, header.data());
  std::vector<Record> out;
  for (int32_t n = 0; n < header.RecordCount(); ++n) {
    Record r;
    std::copy_n(bytes.data() + TDbFileHeader::kSize + size_t(n) * Record::kSize, Record::kSize,
                r.data());
    out.push_back(r);
  }
  return out;
}

// Index files that the stores trust, beside a set's Zun.DB and ID.DB.
void AddIndexFiles(const std::string& set_dir) {
  TDbFileHeader zun_header, id_header;
  IndexNames names, accounts;
  auto data = RecordsOf<TCharDataRecord>(Bytes(set_dir + "Zun.DB"), zun_header);
  for (size_t n = 0; n < data.size(); ++n) names.push_back({data[n].KeyName(), int32_t(n)});
  WriteZunIndex(set_dir + "Zun.DB.idx", ZunIndexMatching(zun_header, names));
  auto ids = RecordsOf<TAccountRecord>(Bytes(set_dir + "ID.DB"), id_header);
  for (size_t n = 0; n < ids.size(); ++n) accounts.push_back({ids[n].AccountName(), int32_t(n)});
  std::sort(accounts.begin(), accounts.end(),
            [](const auto& a, const auto& b) { return CompareName(a.first, b.first) < 0; });
  WriteIdIndex(set_dir + "ID.DB.idx", IdIndexMatching(id_header, accounts));
}

class SourcesUntouchedTest : public ::testing::Test {
 protected:
  SourcesUntouchedTest() : sample(GenerateSample(dir / "sample", 40, 9)) {
    for (const char* set : {"primary/", "secondary/"}) AddIndexFiles(sample.dir + set);
    before = Sources();
  }

  // Both sets, the text files of the pairs included.
  Tree Sources() const {
    Tree tree;
    for (const char* set : {"primary", "secondary"}) {
      for (auto& [path, entry] : SnapshotTree(sample.dir + set)) tree[set + ("/" + path)] = entry;
    }
    return tree;
  }

  TestDir dir;
  Sample sample;
  Tree before;
};

TEST_F(SourcesUntouchedTest, TheGeneratedSetsHoldEveryKindOfSourceFile) {
  for (const char* set : {"primary/", "secondary/"}) {
    SCOPED_TRACE(set);
    bool storage = false;
    for (const auto& [path, entry] : before) {
      storage |= path.starts_with(std::string(set) + "Market_Storage/") && !entry.folder;
    }
    EXPECT_TRUE(storage);
    for (const char* file :
         {"Zun.DB.idx", "ID.DB.idx", "BaiTan.Sell", "LimitItem.txt", "付费列表.txt",
          "GuildBase/GuildList.txt", "Market_SellOff/UserSellOff.sell", "text/任务.txt"}) {
      EXPECT_TRUE(before.contains(set + std::string(file))) << file;
    }
  }
}

TEST_F(SourcesUntouchedTest, NoMergeOptionWritesToTheSources) {
  TMergeSettings base = LoadRunSettings(sample.run_ini);
  base.SavePath = dir / "save/";
  FixedClock clock(ParseDateStamp("2026-12-12 12:00:00").value());
  NullHost host;
  const std::string counters = os::ReadWholeFile(base.SetupPath).value();
  for (int combination = 0; combination < 32; ++combination) {
    TMergeSettings s = base;
    // Each run starts from the generated counters: those a renumbering run leaves are behind the
    // primary serials, which a run that keeps them refuses.
    os::WriteWholeFile(s.SetupPath, counters);
    s.boRenumberItems = combination & 1;
    s.boCompanionEdition = combination & 2;
    s.boMergePaidList = combination & 4;
    const bool text_pairs = combination & 8;
    if (combination & 16) {
      s.PrimaryStoraPath.clear();
      s.SecondlyStoraPath.clear();
      s.PrimaryGuildPath.clear();
      s.SecondlyGuildPath.clear();
    }
    SCOPED_TRACE("combination " + std::to_string(combination));
    TMergeEngine engine(host, clock);
    if (text_pairs) engine.text_pairs() = TextPairs::Load(sample.text_pairs);
    ASSERT_EQ(engine.StartMerge(s), TMergeEngine::Outcome::kCompleted);
    ASSERT_THAT(TreeDifferences(before, Sources()), IsEmpty());
  }
}

TEST_F(SourcesUntouchedTest, AnEngineRunningTwiceWritesNothingToTheSources) {
  TMergeSettings s = LoadRunSettings(sample.run_ini);
  s.SavePath = dir / "save/";
  FixedClock clock(ParseDateStamp("2026-12-12 12:00:00").value());
  NullHost host;
  TMergeEngine engine(host, clock);
  engine.text_pairs() = TextPairs::Load(sample.text_pairs);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(engine.StartMerge(s), TMergeEngine::Outcome::kCompleted);
  }
  EXPECT_THAT(TreeDifferences(before, Sources()), IsEmpty());
}

TEST_F(SourcesUntouchedTest, CheckAndRepairOnlyReadTheirDatabase) {
  FixedClock clock(ParseDateStamp("2026-12-12 12:00:00").value());
  NullHost host;
  os::CreateDir(dir / "repaired");
  for (const char* set : {"primary/", "secondary/"}) {
    const std::string zun = sample.dir + set + "Zun.DB";
    CheckCharacterData(zun);
    RepairCharacterData(zun, dir / "repaired/", StoreEnv{&clock, &host, &testing::Files()});
  }
  EXPECT_THAT(TreeDifferences(before, Sources()), IsEmpty());
}

TEST_F(SourcesUntouchedTest, TheCommandLineOnlyReadsTheSources) {
  const std::string ini = RunIniWith(sample, dir / "run.ini", {{"SavePath", dir / "save/"}});
  EXPECT_EQ(RunZunmerge(MergeArgs(sample, ini)).exit_code, 0);
  EXPECT_EQ(RunZunmerge({"check", sample.dir + "primary/Zun.DB"}).exit_code, 0);
  os::CreateDir(dir / "repaired");
  EXPECT_EQ(RunZunmerge({"repair", sample.dir + "secondary/Zun.DB", "--out", dir / "repaired",
                         "--clock", "2026-12-12 12:00:00"})
                .exit_code,
            0);
  EXPECT_THAT(TreeDifferences(before, Sources()), IsEmpty());
}

// A save directory that is one of the source folders: the run would write its merged market,
// guild and storage files over or beside the sources (the market files would be overwritten).
// The input checks refuse it before anything is written.
TEST_F(SourcesUntouchedTest, ASaveDirectoryThatIsASourceFolderWritesNothingThere) {
  const TMergeSettings loaded = LoadRunSettings(sample.run_ini);
  FixedClock clock(ParseDateStamp("2026-12-12 12:00:00").value());
  NullHost host;
  for (const std::string* folder : {&loaded.PrimarySellPath, &loaded.SecondlySellPath,
                                    &loaded.PrimaryGuildPath, &loaded.SecondlyStoraPath}) {
    SCOPED_TRACE(*folder);
    TMergeSettings s = loaded;
    s.SavePath = *folder;
    TMergeEngine engine(host, clock);
    EXPECT_EQ(engine.StartMerge(s), TMergeEngine::Outcome::kRejected);
    EXPECT_THAT(TreeDifferences(before, Sources()), IsEmpty());
  }
}

}  // namespace
}  // namespace zun::testing
