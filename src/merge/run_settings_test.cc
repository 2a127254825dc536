#include "merge/run_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "util/error.h"
#include "util/gbk.h"

namespace zun {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Values the window could never hold are refused, naming the key and the value.
TEST(RunSettingsTest, RejectsValuesTheWindowCannotHold) {
  const struct {
    const char* merge_line;
    const char* message;
  } cases[] = {
      {"boRenumberItems=2", "boRenumberItems 必须是 0 或 1, 而不是 \"2\""},
      {"boCleanCharacters=true", "boCleanCharacters 必须是 0 或 1"},
      {"boMergePaidList=", "boMergePaidList 必须是 0 或 1"},
      {"boCompanionEdition= 1x", "boCompanionEdition 必须是 0 或 1"},
      {"nCleanCharDays=0", "nCleanCharDays 必须是 1 到 5000 之间的整数, 而不是 \"0\""},
      {"nCleanCharDays=5001", "nCleanCharDays 必须是 1 到 5000"},
      {"nCleanCharLevel=65536", "nCleanCharLevel 必须是 1 到 65535"},
      {"nCleanAccountDays=-3", "nCleanAccountDays 必须是 1 到 5000"},
      {"nCleanAccountDays=12days", "nCleanAccountDays 必须是 1 到 5000"},
      {"nCleanAccountDays=99999999999", "nCleanAccountDays 必须是 1 到 5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.merge_line);
    try {
      ParseRunSettings(std::string("[Merge]\n") + c.merge_line + "\n", "RUN.ini");
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
      EXPECT_THAT(e.what(), HasSubstr("RUN.ini: [Merge] "));
    }
  }
}

TEST(RunSettingsTest, LimitsAndMissingKeysAreAccepted) {
  TMergeSettings s = ParseRunSettings(
      "[Merge]\nnCleanCharDays=5000\nnCleanCharLevel=1\nboRenumberItems=0\n", "RUN.ini");
  EXPECT_EQ(s.nCleanCharDays, 5000);
  EXPECT_EQ(s.nCleanCharLevel, 1);
  EXPECT_FALSE(s.boRenumberItems);
  TMergeSettings defaults;
  defaults.nCleanCharDays = 5000;
  defaults.nCleanCharLevel = 1;
  defaults.boRenumberItems = false;
  EXPECT_EQ(s, defaults);  // every key not given keeps the window's default
}

// A RUN.ini saved as GBK is read as GBK; one that is neither UTF-8 nor GBK is refused.
TEST(RunSettingsTest, GbkFilesAreReadAndUndecodableOnesRefused) {
  const std::string gbk_path = Gbk("D:/合区/主库/ID.DB");
  TMergeSettings s = ParseRunSettings("[Path]\r\nPrimaryIdPath=" + gbk_path + "\r\n", "RUN.ini");
  EXPECT_EQ(s.PrimaryIdPath, "D:/合区/主库/ID.DB");
  EXPECT_THROW(ParseRunSettings("[Path]\nPrimaryIdPath=\x81\n", "RUN.ini"), Error);
}

TEST(RunSettingsTest, FormattedSettingsReadBackTheSame) {
  TMergeSettings s;
  s.PrimaryIdPath = "/data/主库/ID.DB";
  s.SavePath = "/data/合并/";
  s.boCompanionEdition = true;
  s.nCleanAccountDays = 4999;
  EXPECT_EQ(ParseRunSettings(FormatRunSettings(s), "RUN.ini"), s);
}

// Notepad on Windows saves UTF-8 with a byte-order mark: the first section is still found.
// Without the mark this text is GBK too ("; 示例" reads as "; 绀轰緥"): read when the operator
// says it is UTF-8.
TEST(RunSettingsTest, ReadsUtf8WithAByteOrderMarkOrWhenSaid) {
  const std::string body =
      "; 示例\r\n[Path]\r\nPrimaryIdPath=D:\\服务器\\ID.DB\r\n[Merge]\r\nSavePath=D:\\合并\\\r\n"
      "boMergePaidList=1\r\n";
  for (const auto& [content, plain] : {std::pair{"\xEF\xBB\xBF" + body, PlainEncoding::kEither},
                                       std::pair{"\xEF\xBB\xBF" + body, PlainEncoding::kGbk},
                                       std::pair{body, PlainEncoding::kUtf8}}) {
    const TMergeSettings s = ParseRunSettings(content, "RUN.ini", plain);
    EXPECT_EQ(s.PrimaryIdPath, "D:\\服务器\\ID.DB");
    EXPECT_EQ(s.SavePath, "D:\\合并\\");
    EXPECT_TRUE(s.boMergePaidList);
  }
  EXPECT_THROW(ParseRunSettings(body, "RUN.ini"), Error);
}

// The reader passes over names it does not know: a mistyped one would leave its setting at the
// window's default. Each is refused, naming the line and what was meant.
TEST(RunSettingsTest, UnknownNamesAreRefusedNamingTheLineAndTheNearestKey) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"[Path]\nPrimaryIdPath=a\nPrimaryGuidPath=D:/g/\n",
       "RUN.ini: 第 3 行: [Path] 中没有 PrimaryGuidPath 这个键 (是否想写 PrimaryGuildPath?)"},
      {"[Path]\r\nPrimaryStoraPth=D:/s/\r\n", "(是否想写 PrimaryStoraPath?)"},
      {"[Path]\rPrimarySellPth=D:/s/\r", "第 2 行: [Path] 中没有 PrimarySellPth"},
      {"[Merge]\nboRenumbrItems=0\n",
       "[Merge] 中没有 boRenumbrItems 这个键 (是否想写 boRenumberItems?)"},
      {"[merge]\nsavepth=D:/m/\n", "[merge] 中没有 savepth 这个键 (是否想写 SavePath?)"},
      {"[Path]\nSavePath=D:/m/\n", "[Path] 中没有 SavePath 这个键 (SavePath 属于 [Merge])"},
      {"[Path]\nSecondlyStallPth=x\n", "(是否想写 [Merge] 中的 SecondlyStallPath?)"},
      {"[Set3]\nIdPath=a\nHumPath=b\nZunPath=c\nStoragePath=d\n",
       "第 5 行: [Set3] 中没有 StoragePath 这个键 (是否想写 StoraPath?)"},
      {"[Path]\nIdPath=a\n", "(IdPath 属于 [Set3] 起的集合节)"},
      {"[Pth]\nPrimaryIdPath=a\n", "RUN.ini: 第 1 行: 没有 [Pth] 这个节 (是否想写 [Path]?)"},
      {"[Path]\n[Options]\n", "第 2 行: 没有 [Options] 这个节 (RUN.ini 的节是 [Path], [Merge]"},
      {"[Set03]\nIdPath=a\n", "没有 [Set03] 这个节"},
      {"SavePath=D:/m/\n[Merge]\n", "第 1 行: SavePath 写在了第一个节之前"},
      {"[Path]\nPrimaryIdPath D:/ID.DB\n",
       "第 2 行: 既不是 [节] 也不是 键=值: \"PrimaryIdPath D:/ID.DB\""},
      {"[Path\nPrimaryIdPath=a\n", "第 1 行: 既不是 [节] 也不是 键=值"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseRunSettings(c.text, "RUN.ini");
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  // Nothing near: no guess.
  try {
    ParseRunSettings("[Path]\nColour=blue\n", "RUN.ini");
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("[Path] 中没有 Colour 这个键"));
    EXPECT_THAT(e.what(), Not(HasSubstr("是否")));
  }
}

// What the reader takes stays taken: names in any letter case, comments, blank lines.
TEST(RunSettingsTest, NamesInAnyLetterCaseAndCommentsAreRead) {
  const TMergeSettings s = ParseRunSettings(
      "; settings\r\n# for the test\r\n\r\n[path]\r\n  primaryguildpath = D:/g/\r\n"
      "#PrimaryLimitPath=D:/l.txt\r\n; PrimarySellPath=D:/s/\r\n[MERGE]\r\nBORENUMBERITEMS=0\r\n"
      "[set3]\r\nidpath=a\r\nHUMPATH=b\r\nZunPath=c\r\nname=三区\r\n",
      "RUN.ini", PlainEncoding::kUtf8);
  EXPECT_EQ(s.PrimaryGuildPath, "D:/g/");
  EXPECT_EQ(s.PrimaryLimitPath, "");
  EXPECT_EQ(s.PrimarySellPath, "");
  EXPECT_FALSE(s.boRenumberItems);
  ASSERT_EQ(s.MoreSets.size(), 1u);
  EXPECT_EQ(s.MoreSets[0].Name, "三区");
}

// SavePath=D:\专业\ saved as GBK is D7 A8 D2 B5, also UTF-8 for "\u05E8\u04B5": the run would
// write into a folder nobody named. Refused, unless the operator says which encoding is meant,
// and the further sets' text pairs are read as the operator says too.
TEST(RunSettingsTest, TextThatReadsAsTwoTextsNeedsItsEncodingSaid) {
  const std::string gbk = "[Merge]\r\nSavePath=D:\\" + Gbk("专业") + "\\\r\n[Set3]\r\n" +
                          "IdPath=a\r\nHumPath=b\r\nZunPath=c\r\nTextPairs=p.txt\r\n";
  try {
    ParseRunSettings(gbk, "RUN.ini");
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("RUN.ini: 第 2 行"));
    EXPECT_THAT(e.what(), HasSubstr("\"SavePath=D:\\专业\\\""));
    EXPECT_THAT(e.what(), HasSubstr("\"SavePath=D:\\\u05E8\u04B5\\\""));
  }
  const TMergeSettings as_gbk = ParseRunSettings(gbk, "RUN.ini", PlainEncoding::kGbk);
  EXPECT_EQ(as_gbk.SavePath, "D:\\专业\\");
  ASSERT_EQ(as_gbk.MoreSets.size(), 1u);
  EXPECT_EQ(as_gbk.MoreSets[0].TextPairsEncoding, PlainEncoding::kGbk);
  EXPECT_EQ(ParseRunSettings(gbk, "RUN.ini", PlainEncoding::kUtf8).SavePath, "D:\\\u05E8\u04B5\\");
  // A file `zunmerge gen` writes carries its mark when it holds any non-ASCII text.
  TMergeSettings s;
  s.SavePath = "D:\\专业\\";
  EXPECT_EQ(ParseRunSettings(FormatRunSettings(s), "RUN.ini"), s);
}

}  // namespace
}  // namespace zun
