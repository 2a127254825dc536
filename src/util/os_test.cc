// The durability and locking part of the operating-system layer.
#include "util/os.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "testing/test_dir.h"
#include "util/error.h"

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

TEST(FileStampTest, SeesAnAppendAndAReplacement) {
  testing::TestDir dir;
  const std::string path = dir / "Zun.DB";
  WriteWholeFile(path, "abc");
  auto before = StampFile(path);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->size, 3);
  EXPECT_EQ(StampFile(path), before);
  auto f = File::Open(path, File::Mode::kReadWrite);
  f->WriteAt(3, "d", 1);
  f->Sync();
  f->Close();
  EXPECT_NE(StampFile(path), before);
  EXPECT_FALSE(StampFile(dir / "missing"));
  WriteWholeFile(dir / "other", "abc");
  ASSERT_TRUE(ReplaceFile(dir / "other", path));
  EXPECT_NE(StampFile(path)->id, before->id);
  EXPECT_FALSE(FileExists(dir / "other"));
}

TEST(ListFolderTest, NamesFilesAndFolders) {
  testing::TestDir dir;
  WriteWholeFile(dir / "a.txt", "");
  ASSERT_TRUE(CreateDir(dir / "sub"));
  auto entries = ListFolder(dir.path());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  for (const FolderEntry& e : *entries) EXPECT_EQ(e.folder, e.name == "sub") << e.name;
  EXPECT_FALSE(ListFolder(dir / "missing"));
  SyncFolder(dir.path());
  SyncFile(dir / "a.txt");
  EXPECT_TRUE(SyncFileSystem(dir.path()));
  EXPECT_THROW(SyncFile(dir / "missing"), Error);
}

}  // namespace
}  // namespace zun::os
