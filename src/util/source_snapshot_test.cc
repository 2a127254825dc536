#include "util/source_snapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/test_dir.h"
#include "util/os.h"

namespace zun {
namespace {

TEST(SourceSnapshotTest, SeesAFileChangeAppearAndGoAway) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "Hero.DB", "x");
  SourceSnapshot snapshot;
  snapshot.AddFolder(dir.path());
  EXPECT_EQ(snapshot.FindChange(), std::nullopt);
  os::WriteWholeFile(dir / "Hero.DB", "xy");
  EXPECT_EQ(snapshot.FindChange(), dir / "Hero.DB");

  SourceSnapshot again;
  again.AddFolder(dir.path());
  os::WriteWholeFile(dir / "New.DB", "x");
  EXPECT_EQ(again.FindChange(), dir.path());
}

// Files recorded one by one (a database with its header) and files recorded with their folders
// (two folders holding the same names): a change to any one of them is reported with its own
// whole path.
TEST(SourceSnapshotTest, NamesTheWholePathOfTheFileThatChanged) {
  testing::TestDir dir;
  ASSERT_TRUE(os::CreateDir(dir / "a"));
  ASSERT_TRUE(os::CreateDir(dir / "b"));
  const std::string files[] = {dir / "Hum.DB", dir / "LimitItem.txt", dir / "a/Hero.DB",
                               dir / "a/Zed.DB", dir / "b/Hero.DB"};
  for (const std::string& changed : files) {
    SCOPED_TRACE(changed);
    for (const std::string& f : files) os::WriteWholeFile(f, std::string(124, 'h'));
    SourceSnapshot snapshot;
    snapshot.AddFile(dir / "Hum.DB", /*database=*/true);
    snapshot.AddFile(dir / "LimitItem.txt");
    snapshot.AddFolder(dir / "a/");
    snapshot.AddFolder(dir / "b/");
    EXPECT_EQ(snapshot.FindChange(), std::nullopt);
    os::WriteWholeFile(changed, std::string(125, 'h'));
    EXPECT_EQ(snapshot.FindChange(), changed);
  }
}

// A folder's files are looked at by name in the folder found at its path when the check runs: a
// folder moved away and replaced by a copy of it, names and sizes alike, is another set of files.
TEST(SourceSnapshotTest, AFolderReplacedByALookAlikeIsAChange) {
  testing::TestDir dir;
  ASSERT_TRUE(os::CreateDir(dir / "Storage"));
  for (const char* name : {"Ann.DB", "Bob.DB"}) os::WriteWholeFile(dir / "Storage/" + name, "x");
  SourceSnapshot snapshot;
  snapshot.AddFolder(dir / "Storage/");
  snapshot.AddFile(dir / "Storage/Bob.DB");
  EXPECT_EQ(snapshot.FindChange(), std::nullopt);

  ASSERT_EQ(std::rename((dir / "Storage").c_str(), (dir / "Moved").c_str()), 0);
  ASSERT_TRUE(os::CreateDir(dir / "Storage"));
  for (const char* name : {"Ann.DB", "Bob.DB"}) os::WriteWholeFile(dir / "Storage/" + name, "x");
  EXPECT_EQ(snapshot.FindChange(), dir / "Storage/Ann.DB");

  // Files of two folders, one after the other, are each compared with their own folder's.
  SourceSnapshot two;
  two.AddFolder(dir / "Storage/");
  two.AddFolder(dir / "Moved/");
  EXPECT_EQ(two.FindChange(), std::nullopt);
  os::WriteWholeFile(dir / "Moved/Bob.DB", "xy");
  EXPECT_EQ(two.FindChange(), dir / "Moved/Bob.DB");
}

// The walk of a source folder names a device-named entry and never looks at it: on Windows
// "COM1.DB" in a storage folder is the serial port. Linux holds such names as plain files.
TEST(SourceSnapshotTest, ADeviceNamedEntryIsNamedNotLookedAt) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "Hero.DB", "x");
#if !defined(_WIN32)
  os::WriteWholeFile(dir / "plain", "x");
  ASSERT_EQ(std::rename((dir / "plain").c_str(), (dir / "COM1.DB").c_str()), 0);
#endif
  SourceSnapshot snapshot;
  snapshot.AddFolder(dir.path());
  EXPECT_EQ(snapshot.size(), 2u);  // the folder and Hero.DB
  EXPECT_EQ(snapshot.FindChange(), std::nullopt);
  snapshot.AddFile(dir / "conin$");
  EXPECT_EQ(snapshot.FindChange(), std::nullopt);
}

}  // namespace
}  // namespace zun
