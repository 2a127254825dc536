#include "sidedata/folder_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/test_dir.h"
#include "util/os.h"

namespace zun {
namespace {

// Every answer equals a file-system lookup of the same path, whatever kind of entry the name
// meets: a file, a folder, links to either, a dangling link, nothing.
TEST(FolderListingTest, AnswersAsALookupOfEachPath) {
  testing::TestDir dir;
  const std::string folder = dir / "storage/";
  ASSERT_TRUE(os::CreateDir(folder));
  os::WriteWholeFile(folder + "Hero.DB", "x");
  os::WriteWholeFile(folder + "英雄.DB", "x");
  ASSERT_TRUE(os::CreateDir(folder + "Folder.DB"));
  ASSERT_EQ(::symlink("Hero.DB", (folder + "LinkToFile.DB").c_str()), 0);
  ASSERT_EQ(::symlink("Folder.DB", (folder + "LinkToFolder.DB").c_str()), 0);
  ASSERT_EQ(::symlink("Nothing.DB", (folder + "Dangling.DB").c_str()), 0);
  os::WriteWholeFile(dir / "storageBeside.DB", "x");  // beside the folder, named with its prefix

  const char* names[] = {"Hero.DB",         "英雄.DB",     "Folder.DB", "LinkToFile.DB",
                         "LinkToFolder.DB", "Dangling.DB", "Absent.DB", "hero.DB",
                         "Beside.DB",       "Hero.DB.bak"};
  for (const std::string& prefix : {folder, dir / "storage", dir / "missing/"}) {
    FolderListing listing(prefix);
    for (const char* name : names) {
      EXPECT_EQ(listing.FileExists(name), os::FileExists(prefix + name)) << prefix << name;
    }
  }
  FolderListing listing(folder);
  EXPECT_TRUE(listing.FileExists("Hero.DB"));
  EXPECT_TRUE(listing.FileExists("LinkToFile.DB"));
  EXPECT_FALSE(listing.FileExists("Folder.DB"));
  EXPECT_FALSE(listing.FileExists("Dangling.DB"));
  EXPECT_TRUE(FolderListing(dir / "storage").FileExists("Beside.DB"));
}

}  // namespace
}  // namespace zun
