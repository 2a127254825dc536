#include "util/held_files.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_dir.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun::os {
namespace {

using testing::TestDir;

// Through the overlay, the whole-file functions answer for the held folder from memory and
// nothing reaches the disk there; a path beside it is the disk's; once the folder is released,
// its path is the disk's again. The held files outlive one overlay: the next step's sees them.
TEST(HeldFilesTest, AHeldFolderLivesInMemoryOnly) {
  TestDir dir;
  const std::string held_folder = dir / "held/";
  const std::string beside = dir / "beside.txt";
  DiskEnv disk = DiskEnv::Unfenced();
  HeldFiles held;
  held.Hold(held_folder);
  {
    HeldFilesEnv env(held, disk);
    EXPECT_TRUE(env.DirExists(held_folder));
    EXPECT_TRUE(env.DirExists(dir / "held"));
    EXPECT_FALSE(env.FileExists(held_folder + "a.txt"));
    EXPECT_EQ(env.ReadWholeFile(held_folder + "a.txt"), std::nullopt);

    env.WriteWholeFile(held_folder + "a.txt", "one");
    EXPECT_TRUE(env.FileExists(held_folder + "a.txt"));
    EXPECT_FALSE(env.DirExists(held_folder + "a.txt"));
    EXPECT_EQ(env.TypeOf(held_folder + "a.txt", Links::kFollow), EntryType::kFile);
    EXPECT_EQ(env.ReadWholeFile(held_folder + "a.txt"), "one");
    env.WriteWholeFile(held_folder + "a.txt", "two");
    EXPECT_EQ(env.ReadWholeFile(held_folder + "a.txt"), "two");
    // Names match as the file system matches them.
    EXPECT_EQ(env.FileExists(held_folder + "A.TXT"), FileNameKey("A.TXT") == FileNameKey("a.txt"));

    const std::string sub = held_folder + Native("文本文件/");
    EXPECT_FALSE(env.DirExists(sub));
    EXPECT_TRUE(env.CreateDir(sub));
    EXPECT_TRUE(env.DirExists(sub));
    EXPECT_TRUE(env.CreateDirs(held_folder + Native("x/y/")));
    EXPECT_TRUE(env.DirExists(held_folder + "x"));
    env.WriteWholeFile(sub + "t.txt", "text");
    EXPECT_EQ(env.ReadWholeFile(sub + "t.txt"), "text");
    const auto listed = env.ListDir(held_folder);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 3u);  // a.txt, 文本文件, x

    EXPECT_TRUE(env.DeleteFile(held_folder + "a.txt"));
    EXPECT_FALSE(env.FileExists(held_folder + "a.txt"));
    EXPECT_FALSE(env.DeleteFile(held_folder + "a.txt"));

    env.WriteWholeFile(beside, "disk");
    // Nothing of the held folder is on disk.
    EXPECT_EQ(TypeOf(held_folder, Links::kDoNotFollow), EntryType::kMissing);
  }
  EXPECT_EQ(ReadWholeFile(beside), "disk");
  EXPECT_FALSE(DirExists(held_folder));
  {
    HeldFilesEnv env(held, disk);
    EXPECT_EQ(env.ReadWholeFile(held_folder + Native("文本文件/t.txt")), "text");
    held.Release(held_folder);
    EXPECT_FALSE(env.DirExists(held_folder));
    EXPECT_TRUE(env.CreateDir(held_folder));
  }
  EXPECT_EQ(TypeOf(held_folder, Links::kDoNotFollow), EntryType::kFolder);
}

// A held file is only read and written whole: a loader that opened one as a file, or copied or
// renamed one, would leave the memory for the disk. Each is refused, and nothing reaches the disk.
TEST(HeldFilesTest, WhatWouldLeaveTheMemoryIsRefused) {
  TestDir dir;
  const std::string held_folder = dir / "held/";
  DiskEnv disk = DiskEnv::Unfenced();
  HeldFiles held;
  held.Hold(held_folder);
  HeldFilesEnv env(held, disk);
  env.WriteWholeFile(held_folder + "a.txt", "one");
  const std::string on_disk = dir / "disk.txt";
  WriteWholeFile(on_disk, "disk");
  EXPECT_THROW(env.Open(held_folder + "a.txt", File::Mode::kRead), Error);
  EXPECT_THROW(env.Open(held_folder + "b.txt", File::Mode::kCreate), Error);
  EXPECT_THROW(env.CopyFile(on_disk, held_folder + "c.txt"), Error);
  EXPECT_THROW(env.CopyFile(held_folder + "a.txt", dir / "c.txt"), Error);
  EXPECT_THROW(env.ReplaceFile(held_folder + "a.txt", dir / "d.txt"), Error);
  EXPECT_THROW(env.RemoveTree(held_folder), Error);
  EXPECT_THROW(env.RemoveEmptyDir(held_folder), Error);
  EXPECT_EQ(TypeOf(held_folder, Links::kDoNotFollow), EntryType::kMissing);
  EXPECT_EQ(TypeOf(dir / "c.txt", Links::kDoNotFollow), EntryType::kMissing);
  EXPECT_EQ(env.ReadWholeFile(held_folder + "a.txt"), "one");
  // Beside the held folder, the disk answers.
  EXPECT_NE(env.Open(on_disk, File::Mode::kRead), nullptr);
}

}  // namespace
}  // namespace zun::os
