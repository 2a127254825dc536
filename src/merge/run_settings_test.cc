#include "merge/run_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "util/error.h"
#include "util/gbk.h"

namespace zun {
namespace {

using ::testing::HasSubstr;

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
TEST(RunSettingsTest, ReadsUtf8WithOrWithoutByteOrderMark) {
  const std::string body =
      "; 示例\r\n[Path]\r\nPrimaryIdPath=D:\\服务器\\ID.DB\r\n[Merge]\r\nSavePath=D:\\合并\\\r\n"
      "boMergePaidList=1\r\n";
  for (const std::string& content : {body, "\xEF\xBB\xBF" + body}) {
    const TMergeSettings s = ParseRunSettings(content, "RUN.ini");
    EXPECT_EQ(s.PrimaryIdPath, "D:\\服务器\\ID.DB");
    EXPECT_EQ(s.SavePath, "D:\\合并\\");
    EXPECT_TRUE(s.boMergePaidList);
  }
}

}  // namespace
}  // namespace zun
