#include "sidedata/folder_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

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
  os::WriteWholeFile(dir / "storageBeside.DB", "x");  // beside the folder, named with its prefix
  std::vector<const char*> names = {"Hero.DB",   "英雄.DB",   "Folder.DB",
                                    "Absent.DB", "Beside.DB", "Hero.DB.bak"};
#if !defined(_WIN32)
  // Links need rights on Windows that a test does not have; there, names also compare without
  // regard to letter case, which the listing does not follow (next test).
  ASSERT_EQ(::symlink("Hero.DB", (folder + "LinkToFile.DB").c_str()), 0);
  ASSERT_EQ(::symlink("Folder.DB", (folder + "LinkToFolder.DB").c_str()), 0);
  ASSERT_EQ(::symlink("Nothing.DB", (folder + "Dangling.DB").c_str()), 0);
  names.insert(names.end(), {"LinkToFile.DB", "LinkToFolder.DB", "Dangling.DB", "hero.DB"});
#endif

  for (const std::string& prefix : {folder, dir / "storage", dir / "missing/"}) {
    FolderListing listing(prefix);
    for (const char* name : names) {
      EXPECT_EQ(listing.FileExists(name), os::FileExists(prefix + name)) << prefix << name;
    }
  }
  FolderListing listing(folder);
  EXPECT_TRUE(listing.FileExists("Hero.DB"));
  EXPECT_FALSE(listing.FileExists("Folder.DB"));
#if !defined(_WIN32)
  EXPECT_TRUE(listing.FileExists("LinkToFile.DB"));
  EXPECT_FALSE(listing.FileExists("Dangling.DB"));
#endif
  EXPECT_TRUE(FolderListing(dir / "storage").FileExists("Beside.DB"));
}

// A storage file is found by its exact name on every platform, so that a data set merges to the
// same result on Windows (whose file names ignore letter case) as on Linux.
TEST(FolderListingTest, NamesCompareByExactCase) {
  testing::TestDir dir;
  const std::string folder = dir / "storage/";
  ASSERT_TRUE(os::CreateDir(folder));
  os::WriteWholeFile(folder + "Hero.DB", "x");
  FolderListing listing(folder);
  EXPECT_TRUE(listing.FileExists("Hero.DB"));
  EXPECT_FALSE(listing.FileExists("hero.DB"));
  EXPECT_FALSE(listing.FileExists("HERO.DB"));
}

}  // namespace
}  // namespace zun
