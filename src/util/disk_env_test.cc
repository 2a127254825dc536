#include "util/disk_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun {
namespace {

using os::EntryType;
using os::Links;

// A run's fence: the save folder's tree and the counter file with its replacement's temporary
// file. Every kind of change at a path outside it is refused before the system is asked, naming
// the path, and leaves the disk as it was; the same changes inside it are made; reading is free.
TEST(DiskEnvTest, EveryKindOfChangeOutsideTheFenceIsRefused) {
  testing::TestDir dir;
  const std::string save = dir / "save/";
  const std::string counter = dir / "!Setup.txt";
  const std::string source = dir / "source.txt";
  os::CreateDirs(save + "sub/");
  os::WriteWholeFile(source, "source");
  os::WriteWholeFile(counter, "[Setup]\r\n");
  os::CreateDirs(dir / "src-folder/");
  DiskEnv env(Fence().AllowTree(save).AllowReplacedFile(counter));

  const struct {
    const char* name;
    std::string path;  // what the error names
    std::function<void()> change;
  } outside[] = {
      {"create", dir / "new.txt", [&] { env.Open(dir / "new.txt", os::File::Mode::kCreate); }},
      {"truncate a source", source, [&] { env.Open(source, os::File::Mode::kCreate); }},
      {"open a source to write", source, [&] { env.Open(source, os::File::Mode::kReadWrite); }},
      {"write a whole file", source, [&] { env.WriteWholeFile(source, "x"); }},
      {"make a folder", dir / "made", [&] { env.CreateDir(dir / "made"); }},
      {"make folders", dir / "made/deep", [&] { env.CreateDirs(dir / "made/deep"); }},
      {"delete a source", source, [&] { env.DeleteFile(source); }},
      {"remove a folder", dir / "src-folder/", [&] { env.RemoveEmptyDir(dir / "src-folder/"); }},
      {"remove a tree", dir / "src-folder/", [&] { env.RemoveTree(dir / "src-folder/"); }},
      {"copy over a source", source, [&] { env.CopyFile(save + "sub/x", source); }},
      {"rename a source into the save folder", source,
       [&] { env.ReplaceFile(source, save + "taken.txt"); }},
      {"rename over a source", source, [&] { env.ReplaceFile(save + "sub/x", source); }},
      // Names that climb out of the save folder, with either separator on Windows.
      {"climb out with ..", save + "../source.txt",
       [&] { env.WriteWholeFile(save + "../source.txt", "x"); }},
      {"climb out from below", save + "sub/../../source.txt",
       [&] { env.DeleteFile(save + "sub/../../source.txt"); }},
      {"a folder beside the save folder named like it", dir / "save2/x",
       [&] { env.WriteWholeFile(dir / "save2/x", "x"); }},
      {"the counter file's folder", dir / "other.txt",
       [&] { env.WriteWholeFile(dir / "other.txt", "x"); }},
  };
  os::WriteWholeFile(save + "sub/x", "x");
  for (const auto& c : outside) {
    SCOPED_TRACE(c.name);
    try {
      c.change();
      ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(os::PathForMessage(c.path)), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(os::ReadWholeFile(source), "source");
  EXPECT_EQ(os::TypeOf(dir / "new.txt", Links::kDoNotFollow), EntryType::kMissing);
  EXPECT_EQ(os::TypeOf(dir / "made", Links::kDoNotFollow), EntryType::kMissing);
  EXPECT_EQ(os::TypeOf(dir / "src-folder", Links::kDoNotFollow), EntryType::kFolder);
  EXPECT_EQ(os::TypeOf(save + "taken.txt", Links::kDoNotFollow), EntryType::kMissing);
  EXPECT_EQ(os::TypeOf(dir / "other.txt", Links::kDoNotFollow), EntryType::kMissing);

  // Inside: the save folder's tree, the counter file replaced through its temporary file.
  EXPECT_TRUE(env.CreateDirs(save + "a/b/"));
  env.WriteWholeFile(save + "a/b/c.txt", "c");
  EXPECT_TRUE(env.CopyFile(source, save + "copy.txt"));
  EXPECT_TRUE(env.ReplaceFile(save + "copy.txt", save + "moved.txt"));
  EXPECT_TRUE(env.DeleteFile(save + "moved.txt"));
  ReplaceWholeFile(env, counter, "[Setup]\r\nItemNumber=5\r\n", /*sync=*/false);
  EXPECT_EQ(os::ReadWholeFile(counter), "[Setup]\r\nItemNumber=5\r\n");
  env.RemoveTree(save + "a/");
  EXPECT_EQ(os::TypeOf(save + "a", Links::kDoNotFollow), EntryType::kMissing);
  // Reading is never fenced.
  EXPECT_EQ(env.ReadWholeFile(source), "source");
  EXPECT_NE(env.Open(source, os::File::Mode::kRead), nullptr);
}

// A fence around nothing lets nothing change: the Env of a step that must not touch the disk, or
// of a reader.
TEST(DiskEnvTest, AnEmptyFenceLetsNothingChange) {
  testing::TestDir dir;
  DiskEnv env{Fence()};
  EXPECT_THROW(env.WriteWholeFile(dir / "a.txt", "a"), Error);
  EXPECT_THROW(env.CreateDirs(dir.path()), Error);
  EXPECT_EQ(os::TypeOf(dir / "a.txt", Links::kDoNotFollow), EntryType::kMissing);
}

}  // namespace
}  // namespace zun
