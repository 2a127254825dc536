// Names taken from the data never build a path outside the save directory. Character names (for
// unlimited-storage files) and guild names (for member and settings files) such as "../x",
// "a/b", "..", ".", names with a NUL byte, a backslash or invalid GBK count as having no files;
// the character or guild is still merged. Bait files wait where such a name would lead, and the
// whole temporary tree is compared before and after the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/merge_fixture.h"
#include "testing/test_dir.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::testing {
namespace {

using Outcome = TMergeEngine::Outcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

const std::string kNul("a\0b", 3);

// Names that must never build a path, and a safe one whose GBK trail byte is 0x5C ("\").
const std::vector<std::string>& UnsafeCharacterNames() {
  static const std::vector<std::string> names = {"../../st", "a/b",  "..",   ".",
                                                 kNul,       "a\\b", "\x81", "\xFF\xFE"};
  return names;
}
const std::string kTrail5C = "\x95\x5C";  // one GBK character whose second byte is "\"

// The temporary tree without the two places a run writes: the save directory and the counter
// file's folder.
Tree Outside(const Tree& tree) { return Without(Without(tree, "w/x/y/save/"), "setup/"); }

// The sets and the save directory sit three folders deep in the temporary tree, so that a name
// climbing out of them lands where the snapshot sees it.
class PathSafetyTest : public MergeFixture {
 protected:
  PathSafetyTest() : base(dir / "w/x/y/") {
    for (const char* d : {"p/storage", "s/storage", "p/guild/Guilds", "s/guild/Guilds", "save"}) {
      std::filesystem::create_directories(base + d);
    }
    for (int set = 0; set < 2; ++set) {
      const std::string p = base + (set == 0 ? "p/" : "s/");
      (set == 0 ? settings.PrimaryIdPath : settings.SecondlyIdPath) = p + "ID.DB";
      (set == 0 ? settings.PrimaryHumPath : settings.SecondlyHumPath) = p + "Hum.DB";
      (set == 0 ? settings.PrimaryZunPath : settings.SecondlyZunPath) = p + "Zun.DB";
      (set == 0 ? settings.PrimaryStoraPath : settings.SecondlyStoraPath) = p + "storage/";
      (set == 0 ? settings.PrimaryGuildPath : settings.SecondlyGuildPath) = p + "guild/";
    }
    settings.SavePath = base + "save/";
  }

  std::string base;
};

TEST_F(PathSafetyTest, CharacterNamesThatCannotBeFileNamesHaveNoStorageFile) {
  // Every unsafe name in both sets (the secondary ones collide and take a suffix), each with
  // bait where its storage file would be if the name were used as a path.
  Account(primary, "pa");
  Account(secondary, "sa");
  for (const std::string& name : UnsafeCharacterNames()) {
    Character(primary, "pa", name);
    Character(secondary, "sa", name);
  }
  Character(primary, "pa", kTrail5C);
  const std::string safe_native = os::NativeName(kTrail5C).value();
  os::WriteWholeFile(settings.PrimaryStoraPath + safe_native + ".DB", std::string(4, '\0'));
  for (const char* bait : {"p/storage/../../st.DB", "s/storage/../../st.DB", "p/storage/a",
                           "s/storage/a", "p/storage/..DB", "p/storage/...DB", "st.DB"}) {
    os::WriteWholeFile(base + bait, std::string("bait"));
  }
  WriteSets();
  const Tree before = SnapshotTree(dir.path());

  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);

  EXPECT_THAT(TreeDifferences(Outside(before), Outside(SnapshotTree(dir.path()))), IsEmpty());
  // Only the safe name's file was carried; every character was merged.
  std::vector<std::string> carried;
  for (const auto& [path, entry] : SnapshotTree(settings.SavePath + "无限仓库")) {
    carried.push_back(path);
  }
  EXPECT_THAT(carried, ElementsAre(safe_native + ".DB"));
  EXPECT_EQ(SavedCharacterNames().size(), 2 * UnsafeCharacterNames().size() + 1);
}

TEST_F(PathSafetyTest, GuildNamesThatCannotBeFileNamesHaveNoMemberFiles) {
  Account(primary, "pa");
  Character(primary, "pa", "P1");
  Account(secondary, "sa");
  Character(secondary, "sa", "S1");
  WriteSets();
  // Names that climb to base/../ (from Guilds/ of a guild folder, four levels up), point into
  // another folder, or are not names at all.
  const Lines guilds = {"../../../../evil", "sub/../../x", "..", ".", kNul, "a\\b", "\x81", "Good"};
  for (const char* set : {"p/guild/", "s/guild/"}) {
    SaveLines(testing::Files(), base + set + "GuildList.txt", guilds);
    std::filesystem::create_directories(base + set + "Guilds/sub");
    for (const char* bait : {"Guilds/Good.txt", "Guilds/Good.ini", "Guilds/sub/x.txt", "x.txt",
                             "Guilds/a.txt", "Guilds/...txt"}) {
      os::WriteWholeFile(base + set + bait, std::string("+S1\r\n"));
    }
  }
  os::WriteWholeFile(dir / "w/x/evil.txt", std::string("bait"));
  const Tree before = SnapshotTree(dir.path());

  ASSERT_EQ(engine.StartMerge(settings), Outcome::kCompleted);

  EXPECT_THAT(TreeDifferences(Outside(before), Outside(SnapshotTree(dir.path()))), IsEmpty());
  // Every guild stands in the merged list; only Good (and its renamed twin) have files.
  Lines merged = SavedLines("GuildBase/GuildList.txt");
  EXPECT_EQ(merged.size(), 2 * guilds.size());
  std::set<std::string> files;
  for (const auto& [path, entry] : SnapshotTree(settings.SavePath + "GuildBase/Guilds")) {
    files.insert(path);
  }
  EXPECT_THAT(files, UnorderedElementsAreArray({"Good.txt", "Good.ini", "Gooda.txt", "Gooda.ini"}));
}

}  // namespace
}  // namespace zun::testing
