#include "util/held_files.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::os {
namespace {

using testing::TestDir;

// While the held files are lent, the whole-file functions answer for the held folder from memory
// and nothing reaches the disk there; a path beside it is the disk's; without the lend, or once the
// folder is released, the held folder is the disk's again.
TEST(HeldFilesTest, AHeldFolderLivesInMemoryOnly) {
  TestDir dir;
  const std::string held_folder = dir / "held/";
  const std::string beside = dir / "beside.txt";
  HeldFiles held;
  held.Hold(held_folder);
  {
    const HeldFiles::Lend lend(&held);
    EXPECT_TRUE(DirExists(held_folder));
    EXPECT_TRUE(DirExists(dir / "held"));
    EXPECT_FALSE(FileExists(held_folder + "a.txt"));
    EXPECT_EQ(ReadWholeFile(held_folder + "a.txt"), std::nullopt);

    WriteWholeFile(held_folder + "a.txt", "one");
    EXPECT_TRUE(FileExists(held_folder + "a.txt"));
    EXPECT_FALSE(DirExists(held_folder + "a.txt"));
    EXPECT_EQ(ReadWholeFile(held_folder + "a.txt"), "one");
    WriteWholeFile(held_folder + "a.txt", "two");
    EXPECT_EQ(ReadWholeFile(held_folder + "a.txt"), "two");
    // Names match as the file system matches them.
    EXPECT_EQ(FileExists(held_folder + "A.TXT"), FileNameKey("A.TXT") == FileNameKey("a.txt"));

    const std::string sub = held_folder + Native("文本文件/");
    EXPECT_FALSE(DirExists(sub));
    EXPECT_TRUE(CreateDir(sub));
    EXPECT_TRUE(DirExists(sub));
    EXPECT_TRUE(CreateDirs(held_folder + Native("x/y/")));
    EXPECT_TRUE(DirExists(held_folder + "x"));
    WriteWholeFile(sub + "t.txt", "text");
    EXPECT_EQ(ReadWholeFile(sub + "t.txt"), "text");

    EXPECT_TRUE(DeleteFile(held_folder + "a.txt"));
    EXPECT_FALSE(FileExists(held_folder + "a.txt"));
    EXPECT_FALSE(DeleteFile(held_folder + "a.txt"));

    WriteWholeFile(beside, "disk");
    // Nothing of the held folder is on disk.
    EXPECT_EQ(TypeOf(held_folder, Links::kDoNotFollow), EntryType::kMissing);
  }
  EXPECT_EQ(ReadWholeFile(beside), "disk");
  EXPECT_FALSE(DirExists(held_folder));
  {
    const HeldFiles::Lend lend(&held);
    EXPECT_EQ(ReadWholeFile(held_folder + Native("文本文件/t.txt")), "text");
    {
      // The innermost lend answers: none here.
      const HeldFiles::Lend none(nullptr);
      EXPECT_FALSE(DirExists(held_folder));
    }
    held.Release(held_folder);
    EXPECT_FALSE(DirExists(held_folder));
    EXPECT_TRUE(CreateDir(held_folder));
  }
  EXPECT_EQ(TypeOf(held_folder, Links::kDoNotFollow), EntryType::kFolder);
}

}  // namespace
}  // namespace zun::os
