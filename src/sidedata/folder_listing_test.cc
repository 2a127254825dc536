#include "sidedata/folder_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    FolderListing listing(testing::Files(), prefix);
    for (const char* name : names) {
      EXPECT_EQ(listing.FileExists(name), os::FileExists(prefix + name)) << prefix << name;
    }
  }
  FolderListing listing(testing::Files(), folder);
  EXPECT_TRUE(listing.FileExists("Hero.DB"));
  EXPECT_FALSE(listing.FileExists("Folder.DB"));
#if !defined(_WIN32)
  EXPECT_TRUE(listing.FileExists("LinkToFile.DB"));
  EXPECT_FALSE(listing.FileExists("Dangling.DB"));
#endif
  EXPECT_TRUE(FolderListing(testing::Files(), dir / "storage").FileExists("Beside.DB"));
}

// A storage file is found as the file system finds it: by its exact name on Linux, without
// regard to letter case on Windows, where "ZORI.DB" is the file that the server opens for Zori.
TEST(FolderListingTest, NamesMatchAsTheFileSystemFindsThem) {
  testing::TestDir dir;
  const std::string folder = dir / "storage/";
  ASSERT_TRUE(os::CreateDir(folder));
  os::WriteWholeFile(folder + "Hero.DB", "x");
  os::WriteWholeFile(folder + "ZORI.DB", "x");
  os::WriteWholeFile(folder + "Xivi.db", "x");
  os::WriteWholeFile(folder + "Ярь.DB", "x");
#if defined(_WIN32)
  constexpr bool kCaseCounts = false;
#else
  constexpr bool kCaseCounts = true;
#endif
  FolderListing listing(testing::Files(), folder);
  EXPECT_TRUE(listing.FileExists("Hero.DB"));
  EXPECT_TRUE(listing.FileExists("ZORI.DB"));
  EXPECT_EQ(listing.FileExists("hero.DB"), !kCaseCounts);
  EXPECT_EQ(listing.FileExists("Zori.DB"), !kCaseCounts);
  EXPECT_EQ(listing.FileExists("Xivi.DB"), !kCaseCounts);
  EXPECT_EQ(listing.FileExists("яРЬ.db"), !kCaseCounts);
  EXPECT_FALSE(listing.FileExists("Xivi.DB.bak"));
  // A prefix naming files beside it matches its last part the same way.
  os::WriteWholeFile(dir / "BesideHero.DB", "x");
  EXPECT_EQ(FolderListing(testing::Files(), dir / "besidE").FileExists("hero.db"), !kCaseCounts);
  EXPECT_TRUE(FolderListing(testing::Files(), dir / "Beside").FileExists("Hero.DB"));
}

// A folder of many files (a storage folder of a large server) answers for each of them, and for
// names that differ from one of them only a little, as the file system does.
TEST(FolderListingTest, AFolderOfManyFilesAnswersForEachName) {
  testing::TestDir dir;
  const std::string folder = dir / "storage/";
  ASSERT_TRUE(os::CreateDir(folder));
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back((i % 3 == 0 ? "英雄" : "Hero") + std::to_string(i) + ".DB");
    os::WriteWholeFile(folder + names.back(), "x");
  }
  FolderListing listing(testing::Files(), folder);
  for (const std::string& name : names) {
    EXPECT_TRUE(listing.FileExists(name)) << name;
    for (const std::string& near : {name + "x", "x" + name, name.substr(0, name.size() - 1),
                                    name.substr(0, name.size() - 3) + ".db"}) {
      EXPECT_EQ(listing.FileExists(near), os::FileExists(folder + near)) << near;
    }
  }
}

// A file with a device name is never a storage file: asking for it opens nothing, on either
// platform (on Windows "COM1.DB" in any folder is the serial port).
TEST(FolderListingTest, DeviceNamesAreNeverFiles) {
  testing::TestDir dir;
  const std::string folder = dir / "storage/";
  ASSERT_TRUE(os::CreateDir(folder));
#if !defined(_WIN32)
  // Windows cannot hold these names; Linux can, and a set copied from it may carry them.
  // Made under another name: the layer refuses to create them.
  for (const char* name : {"COM1.DB", "con.DB", "CONIN$.DB", "conout$"}) {
    os::WriteWholeFile(folder + "plain", "x");
    ASSERT_EQ(std::rename((folder + "plain").c_str(), (folder + name).c_str()), 0);
  }
#endif
  FolderListing listing(testing::Files(), folder);
  for (const char* name : {"COM1.DB", "con.DB", "CONIN$.DB", "conout$", "LPT3.DB", "nul"}) {
    EXPECT_FALSE(listing.FileExists(name)) << name;
  }
}

}  // namespace
}  // namespace zun
