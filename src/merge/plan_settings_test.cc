#include "merge/plan_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "merge/run_settings.h"
#include "util/error.h"

namespace zun {
namespace {

using ::testing::HasSubstr;

constexpr const char* kSetKeys = "IdPath=D:/s/ID.DB\nHumPath=D:/s/Hum.DB\nZunPath=D:/s/Zun.DB\n";

// The further sets come in order with their paths, names (the default "set N") and text pairs;
// section and key names take any letter case, as every key of the file does.
TEST(PlanSettingsTest, ReadsEverySetInOrder) {
  const std::string text = std::string("[Path]\nPrimaryIdPath=D:/p/ID.DB\n[set3]\nName=三区\n") +
                           kSetKeys +
                           "GuildPath=D:/s/GuildBase/\nTextPairs=D:/s/pairs.txt\n[Set4]\n"
                           "idpath=D:/t/ID.DB\nHumPath=D:/t/Hum.DB\nZunPath=D:/t/Zun.DB\n"
                           "StallPath=D:/t/BaiTan.Sell\n";
  // The test's text is UTF-8, which "三区" is as much as it is GBK.
  const TMergeSettings s = ParseRunSettings(text, "RUN.ini", PlainEncoding::kUtf8);
  ASSERT_EQ(s.MoreSets.size(), 2u);
  EXPECT_EQ(s.MoreSets[0].Name, "三区");
  EXPECT_EQ(s.MoreSets[0].GuildPath, "D:/s/GuildBase/");
  EXPECT_EQ(s.MoreSets[0].TextPairsPath, "D:/s/pairs.txt");
  EXPECT_EQ(s.MoreSets[0].StoraPath, "");
  EXPECT_EQ(s.MoreSets[1].Name, "set 4");
  EXPECT_EQ(s.MoreSets[1].IdPath, "D:/t/ID.DB");
  EXPECT_EQ(s.MoreSets[1].StallPath, "D:/t/BaiTan.Sell");
  EXPECT_EQ(s.PrimaryIdPath, "D:/p/ID.DB");
  EXPECT_EQ(SetCount(s), 4u);
  EXPECT_EQ(SetOf(s, 3).Name, "set 4");
  EXPECT_EQ(SetOf(s, 0).Name, "主库");
}

// What gen writes reads back as the same settings.
TEST(PlanSettingsTest, FormattedSetsReadBackAsThemselves) {
  TMergeSettings s;
  s.PrimaryIdPath = "D:/p/ID.DB";
  for (int k = 3; k <= 5; ++k) {
    SourceSet set;
    set.Name = "服务器 " + std::to_string(k);
    set.IdPath = "D:/" + std::to_string(k) + "/ID.DB";
    set.HumPath = "D:/" + std::to_string(k) + "/Hum.DB";
    set.ZunPath = "D:/" + std::to_string(k) + "/Zun.DB";
    set.SellPath = "D:/" + std::to_string(k) + "/Market_SellOff/";
    s.MoreSets.push_back(set);
  }
  s.MoreSets[1].TextPairsPath = "D:/4/pairs.txt";
  EXPECT_EQ(ParseRunSettings(FormatRunSettings(s), "RUN.ini"), s);
}

// A faulty plan is refused naming its section and key, or the section that is missing.
TEST(PlanSettingsTest, RefusesFaultyPlansNamingSectionAndKey) {
  std::string many;
  for (int k = 3; k <= 65; ++k) many += "[Set" + std::to_string(k) + "]\n" + kSetKeys;
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {std::string("[Set3]\n") + kSetKeys + "StoragePath=D:/s/\n",
       "[Set3] 中没有 StoragePath 这个键"},
      {std::string("[Set3]\n") + kSetKeys + "PrimaryIdPath=D:/s/ID.DB\n",
       "[Set3] 中没有 PrimaryIdPath 这个键 (PrimaryIdPath 属于 [Path])"},
      {"[Set3]\nIdPath=D:/s/ID.DB\nHumPath=D:/s/Hum.DB\n", "[Set3] 缺少 ZunPath"},
      {"[Set3]\nName=三区\n", "[Set3] 缺少 IdPath"},
      {std::string("[Set3]\n") + kSetKeys + "[Set5]\n" + kSetKeys, "缺少 [Set4] 节"},
      {std::string("[Set4]\n") + kSetKeys, "缺少 [Set3] 节"},
      {std::string("[Set2]\n") + kSetKeys, "[Set2] 不能使用"},
      {many, "[Set65]: 一次最多合并 64 个集合"},
      {std::string("[Set3]\n") + kSetKeys + "LimitPath=" + std::string(40000, 'x') + "\n",
       "[Set3] LimitPath "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ParseRunSettings(c.text, "RUN.ini", PlainEncoding::kUtf8);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// Sections that only look like a set's are no set, and no section RUN.ini has.
TEST(PlanSettingsTest, OtherSectionsAreNoSets) {
  for (const char* section : {"[Set]", "[Set03]", "[Settings]", "[Set3a]", "[Set-3]"}) {
    SCOPED_TRACE(section);
    try {
      ParseRunSettings(std::string(section) + "\nIdPath=a\n", "RUN.ini");
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("第 1 行: 没有 ") + section + " 这个节"));
    }
  }
}

}  // namespace
}  // namespace zun
