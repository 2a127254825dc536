#include "sidedata/guilds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    guilds_.BeginRun(testing::Files(), folders_);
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
  Write(primary_, "GuildList.txt", "CON\r\nCONOUT$\r\n");
  os::CreateDir(secondary_ / "Guilds/a");
  Write(secondary_, "Guilds/a/b.txt", "+Sam\n");
  Write(secondary_, "Guilds/龙门.txt", "+Sam\n");
  Write(secondary_, "GuildList.txt", "a/b\r\n..\r\n\x81 \r\n" + gbk_name + "\r\n");
  Run();
  // Unsafe names are passed over without error, and counted, each set's in the order met; the GBK
  // name is found under its UTF-8 file.
  EXPECT_EQ(guilds_.unnamable(/*primary=*/true), (std::vector<std::string>{"CON", "CONOUT$"}));
  guilds_.RenameGuildMember("Sam", "Sama");
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_EQ(Saved("GuildList.txt"), "CON\r\nCONOUT$\r\na/b\r\n..\r\n\x81 \r\n" + gbk_name + "\r\n");
  EXPECT_EQ(Saved("Guilds/龙门.txt"), "+Sama\r\n");
  EXPECT_FALSE(os::DirExists(save_ / "GuildBase/Guilds/a"));
  EXPECT_EQ(guilds_.unnamable(/*primary=*/false), (std::vector<std::string>{"a/b", "..", "\x81 "}));
  EXPECT_EQ(guilds_.unnamable(/*primary=*/true).size(), 2u);
  Run();  // a new run counts afresh
  EXPECT_EQ(guilds_.unnamable(/*primary=*/false), std::vector<std::string>{});
}

// A member or settings file is found by its long name only, as the folder lists it: a guild
// listed under the short (8.3) name that the file system gives another guild's file
// ("ABCDEF~1.txt" of "ABCDEFGHIJ.txt" on Windows) has no files, of either set, as where there
// are no such names (Linux); its member search ends the run as for any missing member file.
TEST_F(GuildMergeTest, AGuildNamedAsTheShortNameOfAnotherGuildsFileHasNoFiles) {
  auto alias_in = [](const testing::TestDir& dir) {
    Write(dir, "Guilds/ABCDEFGHIJ.txt", "+Sam\n");
    Write(dir, "Guilds/ABCDEFGHIJ.ini", "[Guild]\n");
    const std::string short_name = testing::ShortNameOf(dir / os::Native("Guilds/ABCDEFGHIJ.txt"));
#if defined(_WIN32)
    EXPECT_FALSE(short_name.empty()) << "the file system gives no short names";
#endif
    return short_name.empty() ? std::string("ABCDEF~1")
                              : short_name.substr(0, short_name.rfind('.'));
  };
  auto saved_files = [&] {
    return os::ListDir(save_ / os::Native("GuildBase/Guilds/"))
        .value_or(std::vector<os::DirEntry>{});
  };
  const std::string primary_alias = alias_in(primary_);
  Write(primary_, "GuildList.txt", primary_alias + "\r\n");
  Run();
  EXPECT_TRUE(saved_files().empty());
  EXPECT_EQ(Saved("GuildList.txt"), primary_alias + "\r\n");

  const std::string secondary_alias = alias_in(secondary_);
  Write(primary_, "GuildList.txt", "");
  Write(secondary_, "GuildList.txt", secondary_alias + "\r\n");
  Run();
  try {
    guilds_.RenameGuildMember("Sam", "Sama");
    ADD_FAILURE() << "the member was found through the other name";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(secondary_alias + ".txt"), std::string::npos) << e.what();
  }
  guilds_.MergeSecondaryGuilds(renames_);
  EXPECT_TRUE(saved_files().empty());
  EXPECT_EQ(Saved("GuildList.txt"), secondary_alias + "\r\n");
}

TEST_F(GuildMergeTest, PrepareCreatesTheStorageFolderAndFailsWithoutSaveFolder) {
  folders_.PrimaryStoraPath = "/any/storage/";
  Run();
  EXPECT_TRUE(os::DirExists(save_ / "无限仓库"));
  EXPECT_TRUE(os::DirExists(save_ / "GuildBase/Guilds"));

  folders_.SavePath = save_ / "missing/";
  guilds_.BeginRun(testing::Files(), folders_);
  EXPECT_THROW(guilds_.PrepareSideFolders(), Error);
}

}  // namespace
}  // namespace zun
