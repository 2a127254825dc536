// The operating-system layer where POSIX has its own kinds of entries and processes: locking
// across processes, outputs never written through a link, inputs only regular files and never
// waited on, and paths compared by where they lead through links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/lock_record.h"
#include "util/os.h"

namespace zun::os {
namespace {

TEST(FolderLockTest, OneHolderAtATimeAndNothingLeftBehind) {
  testing::TestDir dir;
  const std::string lock_file = dir / FolderLock::kLockFileName;
  {
    auto first = FolderLock::TryLock(dir.path());
    ASSERT_TRUE(first);
    EXPECT_TRUE(FileExists(lock_file));
    // A second holder in the same process is refused, and so is one in another process.
    EXPECT_FALSE(FolderLock::TryLock(dir.path()));
    EXPECT_TRUE(FolderLock::IsHeld(dir.path()));
    pid_t child = ::fork();
    if (child == 0) ::_exit(FolderLock::TryLock(dir.path()) ? 0 : 3);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 3);
  }
  EXPECT_FALSE(FileExists(lock_file));
  EXPECT_FALSE(FolderLock::IsHeld(dir.path()));
  EXPECT_TRUE(FolderLock::TryLock(dir.path()));
}

// A holder that was killed leaves its file; the lock died with it, and the next holder takes the
// file over and removes it when it ends.
TEST(FolderLockTest, AKilledHolderNeverBlocksTheNext) {
  testing::TestDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto lock = FolderLock::TryLock(dir.path());
    char c = lock ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_FALSE(FolderLock::TryLock(dir.path()));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(FileExists(dir / FolderLock::kLockFileName));
  EXPECT_FALSE(FolderLock::IsHeld(dir.path()));
  {
    auto next = FolderLock::TryLock(dir.path());
    EXPECT_TRUE(next);
  }
  EXPECT_FALSE(FileExists(dir / FolderLock::kLockFileName));
  ::close(ready[0]);
  ::close(ready[1]);
}

// A lock file without a record that nobody has written for long was left by a run killed right
// after it created it, or by an older version of this program: it is taken over.
TEST(FolderLockTest, AnOldLockFileWithoutARecordIsTakenOver) {
  testing::TestDir dir;
  const std::string lock_file = dir / FolderLock::kLockFileName;
  WriteWholeFile(lock_file, "");
  EXPECT_FALSE(FolderLock::TryLock(dir.path()));
  const struct timeval long_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimes(lock_file.c_str(), long_ago), 0);
  EXPECT_FALSE(FolderLock::IsHeld(dir.path()));
  EXPECT_TRUE(FolderLock::TryLock(dir.path()));
}

// Runs that start at once and find the same lock of an ended run: exactly one takes it over.
TEST(FolderLockTest, OnlyOneOfManyRunsTakesOverAnEndedHoldersLock) {
  testing::TestDir dir;
  LockRecord ended = ThisProcessRecord();
  ended.pid = 0x7FFFFFF0;
  constexpr int kRuns = 8;
  for (int round = 0; round < 5; ++round) {
    WriteWholeFile(dir / FolderLock::kLockFileName, LockRecordText(ended));
    int results[2], release[2];
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i) {
      pid_t child = ::fork();
      if (child == 0) {
        ::close(release[1]);
        auto lock = FolderLock::TryLock(dir.path());
        char c = lock ? 'y' : 'n';
        (void)!::write(results[1], &c, 1);
        (void)!::read(release[0], &c, 1);  // holds the lock until every run has tried
        ::_exit(0);
      }
      children.push_back(child);
    }
    ::close(release[0]);
    int taken = 0;
    for (int i = 0; i < kRuns; ++i) {
      char c = 0;
      ASSERT_EQ(::read(results[0], &c, 1), 1);
      taken += c == 'y';
    }
    ::close(release[1]);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    ::close(results[0]);
    ::close(results[1]);
    EXPECT_EQ(taken, 1) << "round " << round;
  }
}

}  // namespace
}  // namespace zun::os

namespace zun {
namespace {

using testing::TestDir;

class OsTest : public ::testing::Test {
 protected:
  OsTest() {
    os::CreateDir(dir / "folder");
    os::WriteWholeFile(dir / "source", "source bytes");
    ::mkfifo((dir / "fifo").c_str(), 0666);
  }
  TestDir dir;
};

TEST_F(OsTest, TypeOfTellsEveryKindWithoutOpeningIt) {
  ::symlink((dir / "source").c_str(), (dir / "link").c_str());
  ::symlink((dir / "folder").c_str(), (dir / "folder-link").c_str());
  struct Case {
    std::string path;
    os::EntryType kept, followed;
  } cases[] = {
      {dir / "source", os::EntryType::kFile, os::EntryType::kFile},
      {dir / "folder/", os::EntryType::kFolder, os::EntryType::kFolder},
      {dir / "fifo", os::EntryType::kSpecial, os::EntryType::kSpecial},
      {"/dev/zero", os::EntryType::kSpecial, os::EntryType::kSpecial},
      {dir / "link", os::EntryType::kLink, os::EntryType::kFile},
      // A trailing "/" does not look through the link.
      {dir / "folder-link/", os::EntryType::kLink, os::EntryType::kFolder},
      {dir / "missing", os::EntryType::kMissing, os::EntryType::kMissing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::TypeOf(c.path, os::Links::kDoNotFollow), c.kept) << c.path;
    EXPECT_EQ(os::TypeOf(c.path, os::Links::kFollow), c.followed) << c.path;
  }
}

TEST_F(OsTest, InputsAreRegularFilesOnlyAndNeverBlock) {
  // A FIFO without a writer would block a plain open for ever; /dev/zero would never end.
  for (const std::string& path : {dir / "fifo", std::string("/dev/zero"), dir / "folder"}) {
    EXPECT_EQ(os::File::Open(path, os::File::Mode::kRead), nullptr) << path;
    EXPECT_EQ(os::ReadWholeFile(path), std::nullopt) << path;
    EXPECT_FALSE(os::CopyFile(path, dir / "copy")) << path;
  }
  EXPECT_EQ(os::ReadWholeFile(dir / "fifo"), std::nullopt);
  EXPECT_EQ(os::LastErrorText(), "不是普通文件 (FIFO、设备或其他特殊文件)");
  EXPECT_EQ(os::ReadWholeFile(dir / "folder"), std::nullopt);
  EXPECT_EQ(os::LastErrorText(), "这是一个文件夹");
  EXPECT_EQ(os::ReadWholeFile(dir / "source"), "source bytes");
}

TEST_F(OsTest, AnOutputThatIsALinkIsReplacedAndItsTargetKept) {
  for (const char* how : {"write", "copy", "create"}) {
    SCOPED_TRACE(how);
    const std::string out = dir / "out";
    ::unlink(out.c_str());
    ASSERT_EQ(::symlink((dir / "source").c_str(), out.c_str()), 0);
    if (std::string(how) == "write") {
      os::WriteWholeFile(out, "new");
    } else if (std::string(how) == "copy") {
      os::WriteWholeFile(dir / "other", "new");
      ASSERT_TRUE(os::CopyFile(dir / "other", out));
    } else {
      auto file = os::File::Open(out, os::File::Mode::kCreate);
      ASSERT_NE(file, nullptr);
      file->Write("new", 3);
      file->Close();
    }
    EXPECT_EQ(os::ReadWholeFile(dir / "source"), "source bytes");
    EXPECT_EQ(os::TypeOf(out, os::Links::kDoNotFollow), os::EntryType::kFile);
    EXPECT_EQ(os::ReadWholeFile(out), "new");
  }
}

TEST_F(OsTest, AFifoAHardLinkOrALinkDanglingOrNotIsNeverWrittenThrough) {
  // A FIFO where an output goes is removed instead of blocking the writer.
  os::WriteWholeFile(dir / "fifo", "x");
  EXPECT_EQ(os::TypeOf(dir / "fifo", os::Links::kDoNotFollow), os::EntryType::kFile);
  // A dangling link would otherwise create its target.
  ::symlink((dir / "elsewhere").c_str(), (dir / "dangling").c_str());
  os::WriteWholeFile(dir / "dangling", "x");
  EXPECT_EQ(os::TypeOf(dir / "elsewhere", os::Links::kFollow), os::EntryType::kMissing);
  // A second name of a source is replaced, not truncated with it.
  ::link((dir / "source").c_str(), (dir / "hard").c_str());
  os::WriteWholeFile(dir / "hard", "x");
  EXPECT_EQ(os::ReadWholeFile(dir / "hard"), "x");
  // Reopening an existing output for writing refuses a link.
  ::symlink((dir / "source").c_str(), (dir / "rw-link").c_str());
  EXPECT_EQ(os::File::Open(dir / "rw-link", os::File::Mode::kReadWrite), nullptr);
  EXPECT_EQ(os::ReadWholeFile(dir / "source"), "source bytes");
}

// The stamps a folder's handle answers are the ones of each entry's full path, whatever the
// entry is: links are followed, and what is not there has no stamp.
TEST_F(OsTest, FolderStampsAnswerAsEachFullPathDoes) {
  ::symlink((dir / "source").c_str(), (dir / "link").c_str());
  ::symlink((dir / "elsewhere").c_str(), (dir / "dangling").c_str());
  ::symlink((dir / "link-loop").c_str(), (dir / "link-loop").c_str());
  os::WriteWholeFile(dir / "plain", "a plain file on Linux");
  ASSERT_EQ(::rename((dir / "plain").c_str(), (dir / "COM1.DB").c_str()), 0);
  const os::FolderStamps stamps(dir.path());
  for (const std::string name : {"source", "link", "dangling", "link-loop", "fifo", "folder",
                                 "missing", "COM1.DB", ".", "..", "folder/../source", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(stamps.Stamp(name), os::StampFile(dir / name));
  }
  EXPECT_NE(stamps.Stamp("source"), std::nullopt);
  EXPECT_EQ(stamps.Stamp("link"), stamps.Stamp("source"));
  EXPECT_EQ(stamps.Stamp("COM1.DB"), std::nullopt);

  // A folder that cannot be opened, or a path that is no folder, still answers by full paths.
  const os::FolderStamps not_a_folder(dir / "source/");
  EXPECT_EQ(not_a_folder.Stamp("x"), std::nullopt);
  const os::FolderStamps no_separator(dir / "folder");
  EXPECT_EQ(no_separator.Stamp("source"), std::nullopt);
  EXPECT_EQ(os::FolderStamps(dir / "fold").Stamp("er"), os::StampFile(dir / "folder"));
}

TEST_F(OsTest, PathsCompareByWhereTheyLead) {
  ::symlink((dir / "folder").c_str(), (dir / "alias").c_str());
  ::link((dir / "source").c_str(), (dir / "hard").c_str());
  struct Case {
    std::string a, b;
    bool same, inside;
  } cases[] = {
      {dir / "source", dir / "source", true, true},
      {dir / "folder/../source", dir / "source", true, true},
      {dir / "hard", dir / "source", true, true},  // one file under two names
      {dir / "alias/", dir / "folder/", true, true},
      {dir / "alias/new/x.txt", dir / "folder", false, true},  // not there yet, below it
      {dir / "folder/sub/../../folder/y", dir / "folder/", false, true},
      {dir / "missing/a", dir / "missing/a", true, true},
      {dir / "folderx/a", dir / "folder", false, false},
      {dir / "source", dir / "folder", false, false},
      {dir / "folder", dir / "folder/inner", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::SamePath(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(os::IsSameOrInside(c.a, c.b), c.inside) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace zun
