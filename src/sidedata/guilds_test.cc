#include "sidedata/guilds.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun {
namespace {

class GuildMergeTest : public ::testing::Test {
 protected:
  GuildMergeTest() {
    folders_.PrimaryGuildPath = primary_.path();
    folders_.SecondlyGuildPath = secondary_.path();
    folders_.SavePath = save_.path();
    os::CreateDir(primary_ / "Guilds");
    os::CreateDir(secondary_ / "Guilds");
  }

  static void Write(const testing::TestDir& dir, const std::string& name,
                    const std::string& content) {
    os::WriteWholeFile(dir / name, content);
  }
  std::string Saved(const std::string& name) {
    std::optional<std::string> content = os::ReadWholeFile(save_ / ("GuildBase/" + name));
    return content ? *content : "<missing>";
  }
  void Run() {
    guilds_.BeginRun(folders_);
    guilds_.PrepareSideFolders();
  }

  testing::TestDir primary_, secondary_, save_;
  GuildFolders folders_;
  GuildMerge guilds_;
  Lines renames_;
};

TEST_F(GuildMergeTest, SecondaryGuildsTakeFreeNamesAndAreReported) {
  Write(primary_, "GuildList.txt", "Alpha\r\n\r\nBeta\r\n");
  Write(primary_, "Guilds/Alpha.txt", "alpha members\n");
  Write(primary_, "Guilds/Alpha.ini", "[alpha]\n");
  Write(primary_, "Guilds/Beta.txt", "primary beta");
  Write(secondary_, "GuildList.txt", "Beta\n\nGamma\nbeta\nBeta\n");
  Write(secondary_, "Guilds/Beta.txt", "secondary beta\n");
  Write(secondary_, "Guilds/Beta.ini", "secondary ini");
  Write(secondary_, "Guilds/Gamma.txt", "gamma");
  Run();
  EXPECT_EQ(Saved("GuildList.txt"), "Alpha\r\n\r\nBeta\r\n");
  EXPECT_EQ(Saved("Guilds/Alpha.txt"), "alpha members\n");
  EXPECT_EQ(Saved("Guilds/Alpha.ini"), "[alpha]\n");
  EXPECT_EQ(Saved("Guilds/Beta.ini"), "<missing>");

  renames_ = {"earlier line"};
  guilds_.MergeSecondaryGuilds(renames_);
  // The primary empty line stays; the secondary one is dropped. "beta" is taken by "Beta": where
  // letter case does not count (Windows) its files are that guild's files.
  EXPECT_EQ(Saved("GuildList.txt"), "Alpha\r\n\r\nBeta\r\nBetaa\r\nGamma\r\nbetaab\r\nBetaabc\r\n");
  EXPECT_EQ(renames_,
            (Lines{"earlier line", "Beta <==> Betaa", "beta <==> betaab", "Beta <==> Betaabc"}));
  // Unchanged files are copied byte for byte; both secondary Beta entries copy the same files,
  // and the primary's Beta keeps its own.
  EXPECT_EQ(Saved("Guilds/Beta.txt"), "primary beta");
  EXPECT_EQ(Saved("Guilds/Betaa.txt"), "secondary beta\n");
  EXPECT_EQ(Saved("Guilds/Betaabc.txt"), "secondary beta\n");
  EXPECT_EQ(Saved("Guilds/Betaabc.ini"), "secondary ini");
  EXPECT_EQ(Saved("Guilds/Gamma.txt"), "gamma");
  EXPECT_EQ(Saved("Guilds/Gamma.ini"), "<missing>");
}

TEST_F(GuildMergeTest, NamesThatDifferInLetterCaseOnlyNeverShareFiles) {
  Write(primary_, "GuildList.txt", Gbk("Ｋnights\r\nΩ队\r\n"));
  Write(primary_, "Guilds/Ｋnights.txt", "primary knights");
  Write(primary_, "Guilds/Ω队.txt", "primary omega");
  Write(secondary_, "GuildList.txt", Gbk("ｋnights\r\nω队\r\n"));
  Run();
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(renames_, (Lines{Gbk("ｋnights <==> ｋnightsa"), Gbk("ω队 <==> ω队a")}));
  EXPECT_EQ(Saved("Guilds/Ｋnights.txt"), "primary knights");
  EXPECT_EQ(Saved("Guilds/Ω队.txt"), "primary omega");
}

TEST_F(GuildMergeTest, SuffixLettersStartAgainAfterZ) {
  std::string list = "X\r\n";
  std::string taken = "X";
  for (char c = 'a'; c <= 'z'; ++c) {
    taken += c;
    list += taken + "\r\n";
  }
  Write(primary_, "GuildList.txt", list);
  Write(secondary_, "GuildList.txt", "X\r\n");
  Run();
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(renames_, Lines{"X <==> Xabcdefghijklmnopqrstuvwxyza"});
}

TEST_F(GuildMergeTest, NothingMergesWithoutAMergedList) {
  folders_.PrimaryGuildPath.clear();  // no folders, no merged list
  Write(secondary_, "GuildList.txt", "Beta\r\n");
  Run();
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_FALSE(os::DirExists(save_ / "GuildBase"));
  EXPECT_TRUE(renames_.empty());

  // A merged list left by an earlier run takes the secondary guilds.
  os::CreateDir(save_ / "GuildBase");
  os::CreateDir(save_ / "GuildBase/Guilds");
  Write(save_, "GuildBase/GuildList.txt", "Beta");
  Run();
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(Saved("GuildList.txt"), "Beta\r\nBetaa\r\n");
}

TEST_F(GuildMergeTest, MemberLinesFollowRenamesInTheFirstGuildOnly) {
  Write(primary_, "GuildList.txt", "");
  Write(secondary_, "GuildList.txt", "One\r\nTwo\r\nThree\r\n");
  Write(secondary_, "Guilds/One.txt", "title\n+Samuel\n+sam\nSam\n+Sam\n+Ann\n");
  Write(secondary_, "Guilds/Two.txt", "+Sam\n+Sama\n");
  Write(secondary_, "Guilds/Three.txt", "+Bob\n+Sam");
  Run();
  guilds_.RenameGuildMember("Sam", "Sama");    // One's "+Sam" only
  guilds_.RenameGuildMember("Sama", "Samaa");  // Two's own "+Sama", not One's new line
  guilds_.RenameGuildMember("Sam", "Sam");     // the next "+Sam": Two's, rewritten as it was
  guilds_.RenameGuildMember("Nobody", "X");
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(Saved("Guilds/One.txt"), "title\r\n+Samuel\r\n+sam\r\nSam\r\n+Sama\r\n+Ann\r\n");
  EXPECT_EQ(Saved("Guilds/Two.txt"), "+Sam\r\n+Samaa\r\n");
  EXPECT_EQ(Saved("Guilds/Three.txt"), "+Bob\n+Sam");  // unchanged: copied byte for byte
  // The source folder is never written.
  EXPECT_EQ(*os::ReadWholeFile(secondary_ / "Guilds/One.txt"),
            "title\n+Samuel\n+sam\nSam\n+Sam\n+Ann\n");
}

TEST_F(GuildMergeTest, UnchangedNameStillRewritesTheMemberFile) {
  Write(primary_, "GuildList.txt", "");
  Write(secondary_, "GuildList.txt", "One");
  Write(secondary_, "Guilds/One.txt", "+Ann\n+Bob");
  Run();
  guilds_.RenameGuildMember("Bob", "Bob");
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(Saved("Guilds/One.txt"), "+Ann\r\n+Bob\r\n");
}

TEST_F(GuildMergeTest, WorkingCopiesBelongToOneRun) {
  Write(primary_, "GuildList.txt", "");
  Write(secondary_, "GuildList.txt", "One");
  Write(secondary_, "Guilds/One.txt", "+Ann\n");
  Run();
  guilds_.RenameGuildMember("Ann", "Anna");
  Write(primary_, "GuildList.txt", "");
  Run();  // the next run starts from the source files again
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(Saved("Guilds/One.txt"), "+Ann\n");
}

TEST_F(GuildMergeTest, SearchReachingAMissingMemberFileEndsTheRun) {
  Write(primary_, "GuildList.txt", "Alpha\r\n");
  Write(secondary_, "GuildList.txt", "One\r\nLost\r\nThree\r\n");
  Write(secondary_, "Guilds/One.txt", "+Sam\n");
  Write(secondary_, "Guilds/Three.txt", "+Bob\n");
  Run();
  guilds_.RenameGuildMember("Sam", "Sama");  // found before the search reaches "Lost"
  try {
    guilds_.RenameGuildMember("Bob", "Boba");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(secondary_ / os::Native("Guilds/Lost.txt")),
              std::string::npos)
        << e.what();
  }
  // What the preparation wrote stays.
  EXPECT_EQ(Saved("GuildList.txt"), "Alpha\r\n");
}

TEST_F(GuildMergeTest, NamesThatBuildNoPathHaveNoFiles) {
  const std::string gbk_name = Gbk("龙门");
  Write(primary_, "GuildList.txt", "");
  os::CreateDir(secondary_ / "Guilds/a");
  Write(secondary_, "Guilds/a/b.txt", "+Sam\n");
  Write(secondary_, "Guilds/龙门.txt", "+Sam\n");
  Write(secondary_, "GuildList.txt", "a/b\r\n..\r\n\x81 \r\n" + gbk_name + "\r\n");
  Run();
  // Unsafe names are passed over without error; the GBK name is found under its UTF-8 file.
  guilds_.RenameGuildMember("Sam", "Sama");
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(Saved("GuildList.txt"), "a/b\r\n..\r\n\x81 \r\n" + gbk_name + "\r\n");
  EXPECT_EQ(Saved("Guilds/龙门.txt"), "+Sama\r\n");
  EXPECT_FALSE(os::DirExists(save_ / "GuildBase/Guilds/a"));
}

TEST_F(GuildMergeTest, PrepareCreatesTheStorageFolderAndFailsWithoutSaveFolder) {
  folders_.PrimaryStoraPath = "/any/storage/";
  Run();
  EXPECT_TRUE(os::DirExists(save_ / "无限仓库"));
  EXPECT_TRUE(os::DirExists(save_ / "GuildBase/Guilds"));

  folders_.SavePath = save_ / "missing/";
  guilds_.BeginRun(folders_);
  EXPECT_THROW(guilds_.PrepareSideFolders(), Error);
}

}  // namespace
}  // namespace zun
