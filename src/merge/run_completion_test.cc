// A completed run is really finished: its merged databases are on disk before any report, its
// output is forced to disk, it ran alone in its save directory, its sources held still, and its
// completion record lists what it wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "merge/run_record.h"
#include "testing/merge_fixture.h"
#include "util/error.h"
#include "util/sha256.h"

namespace zun::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Outcome = TMergeEngine::Outcome;

// The status of the run once its checks are done, the save folder locked and the sources noted.
constexpr char kChecksDone[] = "正在清理保存目录...";

// A recording host that calls `on_events` at the run's first chance to handle events once its
// checks are done, and `on_status` with every status text.
class HookHost : public RecordingHost {
 public:
  void ProcessEvents() override {
    if (on_events && checks_done_ && !called_) {
      called_ = true;
      on_events();
    }
  }
  void SetStatus(const std::string& text) override {
    RecordingHost::SetStatus(text);
    checks_done_ = checks_done_ || text == kChecksDone;
    if (on_status) on_status(text);
  }
  bool IsTerminating() override {
    return terminate_when ? terminate_when() : RecordingHost::IsTerminating();
  }
  std::function<void()> on_events;
  std::function<void(const std::string&)> on_status;
  std::function<bool()> terminate_when;

 private:
  bool checks_done_ = false;
  bool called_ = false;
};

class RunCompletionTest : public MergeFixture {
 protected:
  RunCompletionTest() {
    for (int i = 0; i < 12; ++i) {
      Account(primary, "p" + std::to_string(i));
      Character(primary, "p" + std::to_string(i), "P" + std::to_string(i));
      Account(secondary, "s" + std::to_string(i));
      Character(secondary, "s" + std::to_string(i), "S" + std::to_string(i));
    }
    WriteSets();
  }

  // Runs `body` in a child process and waits for it (on Windows, through handles of its own in
  // this process: the run's sources are opened to share reading and writing all the same).
  static void InAnotherProcess(const std::function<void()>& body) {
#if defined(_WIN32)
    body();
#else
    pid_t child = ::fork();
    if (child == 0) {
      body();
      ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
#endif
  }

  // Appends one character data record to a Zun.DB and counts it in the header, as a server does.
  static void AppendCharacter(const std::string& zun_db, const std::string& name) {
    auto f = os::File::Open(zun_db, os::File::Mode::kReadWrite);
    TDbFileHeader header;
    f->ReadAt(0, header.data(), TDbFileHeader::kSize);
    TCharDataRecord record = MakeCharData(name, "late", 1);
    f->WriteAt(TDbFileHeader::kSize + int64_t{header.RecordCount()} * TCharDataRecord::kSize,
               record.data(), TCharDataRecord::kSize);
    header.SetRecordCount(header.RecordCount() + 1);
    f->WriteAt(0, header.data(), TDbFileHeader::kSize);
    f->Close();
  }

  HookHost hooks;
  TMergeEngine hooked{hooks, clock};
};

TEST_F(RunCompletionTest, TheMergedDatabasesAreCompleteOnDiskBeforeAnyReport) {
  bool checked = false;
  hooks.on_status = [&](const std::string& text) {
    if (text != "正在写入报告...") return;
    checked = true;
    EXPECT_FALSE(os::FileExists(settings.SavePath + "重名人物.txt"));
    const std::string zun = os::ReadWholeFile(settings.SavePath + "Zun.DB").value();
    EXPECT_EQ(zun.size(), TDbFileHeader::kSize + 24 * TCharDataRecord::kSize);
    const std::string hum = os::ReadWholeFile(settings.SavePath + "Hum.DB").value();
    EXPECT_EQ(hum.size(), TDbFileHeader::kSize + 24 * TCharIndexRecord::kSize);
  };
  ASSERT_EQ(hooked.StartMerge(settings), Outcome::kCompleted);
  EXPECT_TRUE(checked);
}

TEST_F(RunCompletionTest, ASecondRunInTheSameProcessIsRefusedWhileTheFirstRuns) {
  RecordingHost second_host;
  TMergeEngine second(second_host, clock);
  Outcome second_outcome = Outcome::kCompleted;
  hooks.on_events = [&] { second_outcome = second.StartMerge(settings); };
  ASSERT_EQ(hooked.StartMerge(settings), Outcome::kCompleted);
  EXPECT_EQ(second_outcome, Outcome::kRejected);
  ASSERT_EQ(second_host.errors.size(), 1u);
  EXPECT_THAT(second_host.errors[0], HasSubstr(settings.SavePath));
  // The first run's result is whole, and the lock left nothing behind.
  EXPECT_EQ(SavedCharacterNames().size(), 24u);
  EXPECT_FALSE(os::FileExists(settings.SavePath + os::FolderLock::kLockFileName));
  EXPECT_TRUE(os::FileExists(settings.SavePath + kRunRecordName));
}

#if !defined(_WIN32)
// A run of another process holds the save directory: this one is refused and deletes nothing.
// Once that process is killed, its lock is gone with it and the next run takes over its file.
TEST_F(RunCompletionTest, ARunOfAnotherProcessBlocksUntilItDies) {
  os::WriteWholeFile(settings.SavePath + "Zun.DB", "old");
  os::WriteWholeFile(settings.SavePath + kRunRecordName, "{}");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    auto lock = os::FolderLock::TryLock(settings.SavePath);
    (void)!::write(ready[1], lock ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(engine.StartMerge(settings), Outcome::kRejected);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_THAT(host.errors[0], HasSubstr(settings.SavePath));
  EXPECT_EQ(Saved("Zun.DB"), "old");
  EXPECT_EQ(Saved(kRunRecordName), "{}");

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(os::FileExists(settings.SavePath + os::FolderLock::kLockFileName));
  EXPECT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  EXPECT_FALSE(os::FileExists(settings.SavePath + os::FolderLock::kLockFileName));
}
#endif

// A game server that still runs appends a character to a source while the merge reads it: the
// run ends with an error naming the file, reports no completion and leaves the counter file as
// it was.
TEST_F(RunCompletionTest, ASourceThatChangesDuringTheRunEndsIt) {
  const std::string counters = "[Setup]\r\nItemNumber=5\r\nItemNumberEx=1073741900\r\n";
  os::WriteWholeFile(settings.SetupPath, counters);
  hooks.on_events = [&] {
    InAnotherProcess([&] { AppendCharacter(settings.SecondlyZunPath, "Late"); });
  };
  try {
    hooked.StartMerge(settings);
    FAIL() << "the run completed";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr(settings.SecondlyZunPath));
    EXPECT_THAT(e.what(), HasSubstr("游戏服务器可能仍在运行"));
  }
  EXPECT_THAT(hooks.statuses, Not(Contains("合并完成...")));
  EXPECT_FALSE(os::FileExists(settings.SavePath + kRunRecordName));
  EXPECT_FALSE(os::FileExists(settings.SavePath + os::FolderLock::kLockFileName));
  EXPECT_EQ(os::ReadWholeFile(settings.SetupPath), counters);
}

// The operator closes the window at a stage of the run: the run stops at its next checkpoint,
// closes the window, writes no completion record and leaves the counter file as it was. Once the
// counter file is being replaced, it is too late: the run completes.
TEST_F(RunCompletionTest, ACancelAtAnyStageBeforeTheCounterFileLeavesItUntouched) {
  struct Case {
    const char* status;
    bool durable;
  };
  const Case cancelled[] = {{"开始合并主库数据...", true}, {"开始合并从库数据...", true},
                            {"正在写入报告...", true},     {"正在写入磁盘...", true},
                            {"正在核对源文件...", true},   {"正在记录运行结果...", true},
                            {"正在核对源文件...", false},  {"正在记录运行结果...", false}};
  const std::string counters = "[Setup]\r\nItemNumber=5\r\nItemNumberEx=1073741900\r\n";
  for (const Case& c : cancelled) {
    SCOPED_TRACE(c.status);
    os::WriteWholeFile(settings.SetupPath, counters);
    HookHost stopping;
    TMergeEngine engine(stopping, clock);
    engine.set_durable(c.durable);
    bool asked = false;
    stopping.on_status = [&](const std::string& text) { asked = asked || text == c.status; };
    stopping.terminate_when = [&] { return asked; };
    EXPECT_EQ(engine.StartMerge(settings), Outcome::kCancelled);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(stopping.closed);
    EXPECT_EQ(os::ReadWholeFile(settings.SetupPath), counters);
    EXPECT_FALSE(os::FileExists(settings.SavePath + kRunRecordName));
    EXPECT_FALSE(os::FileExists(settings.SavePath + os::FolderLock::kLockFileName));
    EXPECT_THAT(stopping.statuses, Not(Contains("合并完成...")));
  }

  HookHost late;
  TMergeEngine engine(late, clock);
  bool asked = false;
  late.on_status = [&](const std::string& text) { asked = asked || text == "正在写入计数器..."; };
  late.terminate_when = [&] { return asked; };
  EXPECT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  EXPECT_TRUE(asked);
  EXPECT_NE(os::ReadWholeFile(settings.SetupPath), counters);
  EXPECT_TRUE(ReadRunRecord(settings.SavePath));
}

// Deleting a large earlier result takes a while; a stop asked for meanwhile ends the run as soon
// as the deletion returned: the earlier result is gone, nothing of this run is written and the
// counter file stays as it was.
TEST_F(RunCompletionTest, ACancelWhileAnEarlierResultIsRemovedEndsTheRunThere) {
  ASSERT_EQ(Run(), Outcome::kCompleted);
  ASSERT_TRUE(ReadRunRecord(settings.SavePath));
  const std::optional<std::string> counters = os::ReadWholeFile(settings.SetupPath);
  ASSERT_TRUE(counters);
  HookHost stopping;
  TMergeEngine engine(stopping, clock);
  // The stop comes once the removal began: the checkpoint right before it still passes.
  int looks = 0;
  stopping.on_status = [&](const std::string& text) { looks = text == kChecksDone ? 1 : looks; };
  stopping.terminate_when = [&] { return looks > 0 && looks++ > 1; };
  EXPECT_EQ(engine.StartMerge(settings), Outcome::kCancelled);
  EXPECT_TRUE(stopping.closed);
  EXPECT_EQ(os::ReadWholeFile(settings.SetupPath), counters);
  for (const char* name : {kRunRecordName, "ID.DB", "Hum.DB", "Zun.DB", kMergeRunIncomplete,
                           os::FolderLock::kLockFileName}) {
    EXPECT_FALSE(os::FileExists(settings.SavePath + name)) << name;
  }
}

// The counter file is the live server's: one that changed during the run is not overwritten.
TEST_F(RunCompletionTest, ACounterFileThatChangesDuringTheRunIsNotOverwritten) {
  os::WriteWholeFile(settings.SetupPath, "[Setup]\r\nItemNumber=5\r\n");
  const std::string servers = "[Setup]\r\nItemNumber=77\r\n";
  hooks.on_events = [&] { os::WriteWholeFile(settings.SetupPath, servers); };
  try {
    hooked.StartMerge(settings);
    FAIL() << "the run completed";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr(settings.SetupPath));
  }
  EXPECT_EQ(os::ReadWholeFile(settings.SetupPath), servers);
}

// Before it reports completion the run forces every file it wrote and the folders holding them to
// disk; the record lists exactly those files with their sizes and digests.
TEST_F(RunCompletionTest, DurableCompletionAndTheRecordCoverEveryFileWritten) {
  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);
  const auto record = ReadRunRecord(settings.SavePath);
  ASSERT_TRUE(record);
  EXPECT_EQ(engine.stats().files_synced, static_cast<int64_t>(record->files.size()));
  EXPECT_GE(engine.stats().folders_synced, 2);  // the save directory and its parent
  EXPECT_EQ(record->files.size(), 7u);
  for (const RunRecordFile& f : record->files) {
    FileDigest now = DigestFile(settings.SavePath + f.path);
    EXPECT_EQ(now.size, f.size) << f.path;
    EXPECT_EQ(now.sha256, f.sha256) << f.path;
  }
  EXPECT_EQ(record->version, ProgramVersion());
  const auto settings_json = nlohmann::json::parse(record->settings);
  EXPECT_EQ(settings_json["SavePath"], settings.SavePath);
  const auto summary = nlohmann::json::parse(record->summary);
  EXPECT_EQ(summary["primary"]["characters_moved"], 12);
  EXPECT_EQ(summary["secondary"]["characters_moved"], 12);
  EXPECT_EQ(host.statuses.back(), "合并完成...");

  // Without durable completion nothing is forced to disk; the record is written all the same.
  RecordingHost scratch_host;
  TMergeEngine scratch(scratch_host, clock);
  scratch.set_durable(false);
  ASSERT_EQ(scratch.StartMerge(settings), Outcome::kCompleted);
  EXPECT_EQ(scratch.stats().files_synced, 0);
  EXPECT_EQ(scratch.stats().folders_synced, 0);
  EXPECT_TRUE(ReadRunRecord(settings.SavePath));
}

}  // namespace
}  // namespace zun::testing
