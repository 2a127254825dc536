/*
 * Tests TextPairs reading and writing its pair list, and TextMerge through the order a run needs:
 * BeginRun, then CopyPrimaryTextFiles, any number of TransferCharacterText calls, and Flush at the
 * end. After Flush the merged files under the save directory's "文本文件/" folder are read back and
 * compared byte for byte. The fixture holds a source directory, a save directory, the pair list
 * that AddPair builds and one TextMerge. The failure tests call Flush after the throw, as a run's
 * ending would, and check what the earlier pairs left behind.
 */
#include "sidedata/text_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun {
namespace {

TEST(TextPairsTest, LoadSplitsLinesAndConvertsGbk) {
  testing::TestDir dir;
  // One file mixes CR LF, an empty line, a bare LF, a tab-divided line and GBK bytes. A single
  // Load therefore shows line splitting, skipped empty lines, both dividers and the conversion of
  // GBK to UTF-8.
  os::WriteWholeFile(dir / "Config.ini", "D:/a/x.txt|<==|E:/b/x.txt\r\n\r\n" + Gbk("/主/任务.txt") +
                                             "|<==|" + Gbk("/从/任务.txt") +
                                             "\n/c/y.txt\t<==\t/d/y.txt");
  TextPairs pairs = TextPairs::Load(dir / "Config.ini");
  EXPECT_EQ(pairs.primary, (Lines{"D:/a/x.txt", "/主/任务.txt", "/c/y.txt"}));
  EXPECT_EQ(pairs.secondary, (Lines{"E:/b/x.txt", "/从/任务.txt", "/d/y.txt"}));

  // A missing file is not an error and gives an empty pair list.
  EXPECT_TRUE(TextPairs::Load(dir / "missing.ini").primary.empty());
}

TEST(TextPairsTest, ByteOrderMarksAndUtf16AreRead) {
  // "/主/a.txt|<==|/从/a.txt" as Notepad saves it in UTF-8 and in "Unicode".
  const std::string utf8 = "/主/a.txt|<==|/从/a.txt\r\n";
  // The UTF-16 form is built by hand, each char16_t low byte first after the FF FE mark. The loop
  // stops at the literal's closing zero, which the range-for over u"..." would otherwise copy in
  // as well.
  for (const std::string& content : {"\xEF\xBB\xBF" + utf8, [&] {
                                       std::string utf16 = "\xFF\xFE";
                                       for (char16_t c : u"/主/a.txt|<==|/从/a.txt\r\n") {
                                         if (c == 0) break;
                                         utf16 += static_cast<char>(c & 0xFF);
                                         utf16 += static_cast<char>(c >> 8);
                                       }
                                       return utf16;
                                     }()}) {
    TextPairs pairs = TextPairs::Parse(content, "Config.ini");
    EXPECT_EQ(pairs.primary, (Lines{"/主/a.txt"}));
    EXPECT_EQ(pairs.secondary, (Lines{"/从/a.txt"}));
  }
}

TEST(TextPairsTest, TheWindowKeepsALineThatIsNotAPair) {
  // With kKeep, "only|one" splits at "|" but has no "<==", so it is kept with "only" as the
  // primary path and an empty secondary path.
  TextPairs pairs = TextPairs::Parse("/x.txt|<==|/y.txt\r\nonly|one\r\n", "Config.ini",
                                     TextPairs::BadLines::kKeep);
  EXPECT_EQ(pairs.primary, (Lines{"/x.txt", "only"}));
  EXPECT_EQ(pairs.secondary, (Lines{"/y.txt", ""}));
}

TEST(TextPairsTest, ALineThatIsNotAPairIsRefusedNamingIt) {
  for (const char* line :
       {"only|one", "/a.txt", "/a.txt|<==|", "|<==|/b.txt", "/a.txt|<=|/b.txt", "/a.txt /b.txt"}) {
    try {
      TextPairs::Parse(std::string("/x.txt|<==|/y.txt\r\n") + line + "\r\n", "pairs.txt");
      ADD_FAILURE() << line << " was taken";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("pairs.txt 第 2 行"), std::string::npos) << e.what();
    }
  }
}

TEST(TextPairsTest, SaveWritesGbkWhenEveryPathConverts) {
  testing::TestDir dir;
  TextPairs pairs;
  pairs.primary = {"D:/a/x.txt", "/主/任务.txt"};
  pairs.secondary = {"E:/b/x.txt", "/从/任务.txt"};
  // Every path has a GBK form, so the expected file has no mark: the ASCII line stays as it is and
  // the second line is GBK bytes.
  pairs.Save(testing::Files(), dir / "Config.ini");
  EXPECT_EQ(*os::ReadWholeFile(dir / "Config.ini"),
            "D:/a/x.txt|<==|E:/b/x.txt\r\n" + Gbk("/主/任务.txt|<==|/从/任务.txt") + "\r\n");
  TextPairs again = TextPairs::Load(dir / "Config.ini");
  EXPECT_EQ(again.primary, pairs.primary);
  EXPECT_EQ(again.secondary, pairs.secondary);

  // One path with no GBK form switches the whole file to UTF-8 with a byte-order mark, including
  // the lines that would have converted.
  pairs.secondary[0] = "/e/\xF0\x9F\x98\x80.txt";  // no GBK form
  pairs.Save(testing::Files(), dir / "Config.ini");
  EXPECT_EQ(*os::ReadWholeFile(dir / "Config.ini"),
            "\xEF\xBB\xBF"
            "D:/a/x.txt|<==|/e/\xF0\x9F\x98\x80.txt\r\n/主/任务.txt|<==|/从/任务.txt\r\n");

  // Saving into a folder that does not exist must throw rather than fail quietly.
  EXPECT_THROW(pairs.Save(testing::Files(), dir / "missing/Config.ini"), Error);
}

TEST(TextPairsTest, SaveNeverStartsWithBytesThatReadAsAByteOrderMark) {
  testing::TestDir dir;
  // Paths whose GBK form starts with the UTF-8 mark ("锘俊") or the UTF-16 little-endian mark
  // (FF is a one-byte character of code page 936).
  for (std::string_view bytes : {"\xEF\xBB\xBF\xA1/x.txt", "\xFF\xFE\x50/x.txt"}) {
    // The GBK bytes are taken back to UTF-8 as a path. Written plainly as GBK, such a path would
    // begin the file with mark-like bytes, so the round trip checks that Load still reads what
    // Save wrote.
    std::optional<std::string> primary = GbkToUtf8(bytes);
    ASSERT_TRUE(primary) << bytes;
    TextPairs pairs;
    pairs.primary = {*primary};
    pairs.secondary = {"/y.txt"};
    pairs.Save(testing::Files(), dir / "Config.ini");
    TextPairs again = TextPairs::Load(dir / "Config.ini");
    EXPECT_EQ(again.primary, pairs.primary);
    EXPECT_EQ(again.secondary, pairs.secondary);
  }
}

class TextMergeTest : public ::testing::Test {
 protected:
  static void Write(const std::string& path, const std::string& content) {
    os::WriteWholeFile(path, content);
  }
  // An absent file gives "<missing>", so a failed expectation prints a readable difference instead
  // of dereferencing an empty optional.
  std::string Merged(const std::string& name) {
    std::optional<std::string> content = os::ReadWholeFile(save_ / ("文本文件/" + name));
    return content ? *content : "<missing>";
  }
  void AddPair(const std::string& primary, const std::string& secondary) {
    pairs_.primary.push_back(primary);
    pairs_.secondary.push_back(secondary);
  }

  testing::TestDir src_, save_;
  TextPairs pairs_;
  TextMerge merge_;
};

TEST_F(TextMergeTest, EntriesAppendToTheMergedFilesInTransferOrder) {
  os::CreateDir(src_ / "p");
  os::CreateDir(src_ / "s");
  Write(src_ / "p/names.txt", "Pat\nPam");
  Write(src_ / "s/names.txt", "Tom\r\nSam\r\nSam\r\n");
  Write(src_ / "p/quests.txt", "[Pat]\nq=1\n");
  Write(src_ / "s/quests.txt", "[Samuel]\nq=9\n\n[Sam]\nk1=1\nk2=2\n\n[Ann]\nq=3\n");
  AddPair(src_ / "p/names.txt", src_ / "s/names.txt");
  AddPair(src_ / "p/quests.txt", src_ / "s/quests.txt");
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);
  merge_.CopyPrimaryTextFiles();
  EXPECT_EQ(Merged("names.txt"), "Pat\r\nPam\r\n");
  // "Sam" has entries in both secondary files, "Ann" only in quests.txt and "Nobody" in neither.
  // Each entry that is found is appended in call order under the new name.
  merge_.TransferCharacterText("Sam", "Sama");
  merge_.TransferCharacterText("Ann", "Ann");
  merge_.TransferCharacterText("Nobody", "Nobodya");
  merge_.Flush();
  // names.txt lists "Sam" twice, yet only one "Sama" is added, because only the first entry is
  // taken. The primary's "Pat\nPam" gains CR LF after its last line as well.
  EXPECT_EQ(Merged("names.txt"), "Pat\r\nPam\r\nSama\r\n");
  // "[Samuel]" comes first and contains "Sam".
  EXPECT_EQ(Merged("quests.txt"), "[Pat]\r\nq=1\r\n[Sama]\r\nq=9\r\n[Ann]\r\nq=3\r\n");
  // The sources are only read.
  EXPECT_EQ(*os::ReadWholeFile(src_ / "p/names.txt"), "Pat\nPam");
}

// Both primary files are named x.txt, so b's copy replaces a's. Then pair 1's entry "Sam" and pair
// 2's "[Sam]" section append, in pair order, to the one shared merged file.
TEST_F(TextMergeTest, PairsWithOneFileNameShareTheMergedFile) {
  os::CreateDir(src_ / "a");
  os::CreateDir(src_ / "b");
  Write(src_ / "a/x.txt", "from a");
  Write(src_ / "b/x.txt", "from b");
  Write(src_ / "s1.txt", "Sam");
  Write(src_ / "s2.txt", "[Sam]\nv=2");
  AddPair(src_ / "a/x.txt", src_ / "s1.txt");
  AddPair(src_ / "b/x.txt", src_ / "s2.txt");
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);
  merge_.CopyPrimaryTextFiles();
  merge_.TransferCharacterText("Sam", "Sam");
  merge_.Flush();
  EXPECT_EQ(Merged("x.txt"), "from b\r\nSam\r\n[Sam]\r\nv=2\r\n");
}

// With no pairs, TransferCharacterText and Flush have nothing to touch, but the copy step still
// creates the folder.
TEST_F(TextMergeTest, NoPairsStillCreatesTheFolder) {
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);
  merge_.CopyPrimaryTextFiles();
  merge_.TransferCharacterText("Sam", "Sama");
  merge_.Flush();
  EXPECT_TRUE(os::DirExists(save_ / "文本文件"));
}

// s.txt holds only "Tom", so "Sam" finds no entry. The merged file still turns from "one\ntwo"
// into "one\r\ntwo\r\n".
TEST_F(TextMergeTest, ACharacterWithoutEntryStillRewritesTheMergedFile) {
  // A merged file this run did not copy (the copy step was left out) is read from the disk and
  // written back in its CR LF form.
  os::CreateDir(save_ / "文本文件");
  Write(save_ / "文本文件/x.txt", "one\ntwo");
  Write(src_ / "s.txt", "Tom\n");
  AddPair(src_ / "x.txt", src_ / "s.txt");
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);
  merge_.TransferCharacterText("Sam", "Sama");
  merge_.Flush();
  EXPECT_EQ(Merged("x.txt"), "one\r\ntwo\r\n");
}

// Pair 1 takes Sam's entry before pair 2's secondary file fails to open. The error must name that
// missing path.
TEST_F(TextMergeTest, MissingSecondaryFileEndsTheRunAfterTheEarlierPairs) {
  Write(src_ / "p1.txt", "P1");
  Write(src_ / "s1.txt", "Sam\nAnn\n");
  Write(src_ / "p2.txt", "P2");
  AddPair(src_ / "p1.txt", src_ / "s1.txt");
  AddPair(src_ / "p2.txt", src_ / "s2-missing.txt");
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);
  merge_.CopyPrimaryTextFiles();
  try {
    merge_.TransferCharacterText("Sam", "Sama");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(src_ / "s2-missing.txt"), std::string::npos) << e.what();
  }
  // The run's common ending writes what came before the failure: pair 1 took Sam's entry.
  merge_.Flush();
  EXPECT_EQ(Merged("p1.txt"), "P1\r\nSama\r\n");
  EXPECT_EQ(Merged("p2.txt"), "P2\r\n");
}

// The copy stops at the second pair. p1's merged file, written first, must still be on disk after
// Flush.
TEST_F(TextMergeTest, MissingPrimaryFileEndsTheCopyAfterTheEarlierPairs) {
  Write(src_ / "p1.txt", "P1\n");
  AddPair(src_ / "p1.txt", src_ / "s1.txt");
  AddPair(src_ / "p2-missing.txt", src_ / "s2.txt");
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);
  try {
    merge_.CopyPrimaryTextFiles();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(src_ / "p2-missing.txt"), std::string::npos) << e.what();
  }
  merge_.Flush();
  EXPECT_EQ(Merged("p1.txt"), "P1\r\n");
}

// With no copy step and nothing in the save directory, reading the merged file fails on the first
// transfer.
TEST_F(TextMergeTest, MissingMergedFileEndsTheRun) {
  Write(src_ / "s.txt", "Sam\n");
  AddPair(src_ / "p.txt", src_ / "s.txt");
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);  // no copy: the merged file is not there
  EXPECT_THROW(merge_.TransferCharacterText("Sam", "Sama"), Error);
}

TEST_F(TextMergeTest, PrimaryPathWithoutFileNamePartFails) {
  // A path without "/" names a file in the working folder; its merged file would be the folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working folder is process-wide, so it is changed only for this test and set back at its
  // end. "name-only.txt" then resolves inside src_.
  std::filesystem::current_path(src_.path());
  Write("name-only.txt", "x");
  AddPair("name-only.txt", src_ / "s.txt");
  merge_.BeginRun(testing::Files(), save_.path(), pairs_);
  EXPECT_THROW(merge_.CopyPrimaryTextFiles(), Error);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace zun
