/*
 * Checks the layout table against the windows as operators know them. Each key must appear once
 * and after its parent, and every path row must have its field and picker. Each listed control
 * must sit at its position, with its caption and its enabled and hidden state. The option boxes
 * must carry their defaults, ranges, hints and colours, and FittingDpi must pick the expected DPI
 * for a range of screens. Rows are found through Control(), so a key missing from the table makes
 * the test fail with std::out_of_range.
 */
#include "layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "path_rows.h"
#include "util/os.h"

namespace zun::form {
namespace {

// Short for kFitText in the case tables: a side the view sizes to the control's text.
constexpr int F = kFitText;

// insert answers false for a key already in the set. A non-window row must name a key seen
// earlier, which holds only if every parent is created before its children.
TEST(LayoutTest, KeysAreUniqueAndParentsComeBeforeTheirChildren) {
  std::set<std::string> seen;
  for (const ControlDef& row : Controls()) {
    SCOPED_TRACE(row.key);
    EXPECT_TRUE(seen.insert(row.key).second) << "duplicate key";
    if (row.kind == ControlKind::kWindow) {
      EXPECT_STREQ(row.parent, "");
    } else {
      EXPECT_TRUE(seen.count(row.parent)) << "parent " << row.parent;
    }
  }
  // Every row of kPathRows must have an edit field under its own name and a picker button under
  // the key PathButtonKey composes for it.
  for (const PathFieldDef& row : kPathRows) {
    EXPECT_EQ(Control(row.name).kind, ControlKind::kField);
    EXPECT_EQ(Control(PathButtonKey(row)).kind, ControlKind::kPickerButton);
  }
  // Edit17 is RepairPath's name on the original form, and Control() must not find rows by form
  // names.
  EXPECT_THROW(Control("Edit17"), std::out_of_range) << "original names are not keys";
}

// The windows as operators know them: any change here changes what they see.
TEST(LayoutTest, ControlsSitWhereTheyBelongWithTheirCaptions) {
  const struct {
    const char* key;
    const char* parent;
    int x, y, width, height;
    const char* caption;
    bool enabled;
  } cases[] = {
      {"MainWindow", "", 0, 0, 720, 458, "TAVO英雄版数据合并(Build 2010/09/01)", true},
      {"Pages", "MainWindow", 0, 0, 720, 458, "", true},
      {"MergePage", "Pages", 0, 0, F, F, "数据合并", true},
      {"TextPage", "Pages", 0, 0, F, F, "文本设置", true},
      {"RepairPage", "Pages", 0, 0, F, F, "数据修正", true},
      {"PrimaryGroup", "MergePage", 3, 0, 350, 209, "主库", true},
      {"SecondaryGroup", "MergePage", 359, 0, 350, 209, "从库", true},
      {"OptionsGroup", "MergePage", 3, 216, 706, 105, "合并设置", true},
      {"SaveGroup", "MergePage", 3, 328, 373, 81, "数据保存", true},
      {"PrimaryIdPathLabel", "PrimaryGroup", 8, 16, F, 20, "ID.DB:", true},
      {"PrimaryIdPath", "PrimaryGroup", 64, 16, 249, 20, "", true},
      {"PrimaryIdPathButton", "PrimaryGroup", 320, 16, 20, 20, "", true},
      {"PrimaryHumPathLabel", "PrimaryGroup", 8, 40, F, 20, "Hum.DB:", true},
      {"PrimaryZunPathLabel", "PrimaryGroup", 8, 64, F, 20, "Zun.DB:", true},
      {"SecondlyGuildPathLabel", "SecondaryGroup", 8, 88, F, 20, "行会目录:", true},
      {"SecondlyStoraPath", "SecondaryGroup", 64, 112, 249, 20, "", true},
      {"PrimarySellPathLabel", "PrimaryGroup", 8, 136, F, 20, "拍卖物品:", true},
      {"PrimaryLimitPathButton", "PrimaryGroup", 320, 160, 20, 20, "", true},
      {"PrimaryStallPathLabel", "PrimaryGroup", 8, 184, F, 20, "摆摊物品:", true},
      {"PrimaryStallPath", "PrimaryGroup", 64, 184, 249, 20, "", false},
      {"SecondlyStallPathButton", "SecondaryGroup", 320, 184, 20, 20, "", false},
      {"SavePathLabel", "SaveGroup", 8, 16, F, 20, "保存目录:", true},
      {"SavePath", "SaveGroup", 64, 16, 281, 20, "", true},
      {"SavePathButton", "SaveGroup", 348, 16, 22, 20, "", true},
      {"StatusLabel", "SaveGroup", 8, 54, 153, F, "准备合并...", true},
      {"StartMergeButton", "SaveGroup", 200, 48, 81, 25, "开始合并(&S)", true},
      {"ShowLogButton", "SaveGroup", 286, 48, 81, 25, "合并日志(&O)", true},
      {"HintLabel", "MergePage", 384, 376, F, F,
       "提示:无限仓库,拍卖物品,限时装备如果没有请不要选择目录.", true},
      {"NoticeLabel", "MergePage", 384, 392, F, F, "注意:此程序只适用于2009-11-10之后的Q5", true},
      {"ProgressBar", "MergePage", 1, 412, 710, 17, "", true},
      {"boCleanCharacters", "OptionsGroup", 8, 18, F, 17, "清理人物-> 创建", true},
      {"nCleanCharDays", "OptionsGroup", 120, 16, 50, 20, "", true},
      {"nCleanCharDaysLabel", "OptionsGroup", 172, 16, F, 20, "天 未到", true},
      {"nCleanCharLevel", "OptionsGroup", 216, 16, 50, 20, "", true},
      {"nCleanCharLevelLabel", "OptionsGroup", 268, 16, F, 20, "级", true},
      {"boCleanAccounts", "OptionsGroup", 8, 42, F, 17, "清理帐号-> 距今", true},
      {"nCleanAccountDays", "OptionsGroup", 120, 40, 50, 20, "", true},
      {"nCleanAccountDaysLabel", "OptionsGroup", 172, 40, F, 20, "天未登录", true},
      {"boCleanEmptyAccounts", "OptionsGroup", 8, 62, F, 17, "清理无角色帐号", true},
      {"boCleanDeletedChars", "OptionsGroup", 8, 82, F, 17, "清理已删除人物", true},
      {"boDeleteCopiedItems", "OptionsGroup", 296, 16, F, 17, "删除复制物品", true},
      {"boRenumberItems", "OptionsGroup", 296, 32, F, 17, "重新排列物品ID", true},
      {"boCompanionEdition", "OptionsGroup", 296, 49, F, 17, "英雄版", true},
      {"boMergePaidList", "OptionsGroup", 408, 16, F, 17, "合并帐号点卡记录", true},
      {"SetupPathLabel", "OptionsGroup", 294, 84, F, F, "!Setup.txt路径:", true},
      {"SetupPath", "OptionsGroup", 384, 80, 313, 20, "D:/Veriziror/Zun200/!Setup.txt", true},
      {"TextPrimaryLabel", "TextPage", 16, 8, F, 20, "主:", true},
      {"TextPrimaryPath", "TextPage", 18, 8, 310, 20, "", true},
      {"TextPrimaryButton", "TextPage", 330, 8, 20, 20, "", true},
      {"TextSecondaryLabel", "TextPage", 376, 8, F, 20, "从:", true},
      {"TextSecondaryPath", "TextPage", 378, 8, 310, 20, "", true},
      {"TextSecondaryButton", "TextPage", 690, 8, 20, 20, "", true},
      {"TextPairList", "TextPage", 0, 32, 713, 361, "", true},
      {"SingleMergeButton", "TextPage", 432, 400, 65, 25, "单独合并", true},
      {"SavePairsButton", "TextPage", 504, 400, 65, 25, "保存(&S)", true},
      {"AddPairButton", "TextPage", 576, 400, 65, 25, "添加(&A)", true},
      {"DeletePairButton", "TextPage", 648, 400, 65, 25, "删除(&D)", false},
      {"RepairPathLabel", "RepairPage", 46, 8, F, 20, "Zun.DB", true},
      {"RepairPath", "RepairPage", 48, 8, 241, 20, "D:/数据/old/Zun.DB", true},
      {"RepairPathButton", "RepairPage", 290, 8, 20, 20, "", true},
      {"RepairButton", "RepairPage", 144, 32, 65, 25, "修复(&R)", false},
      {"CheckButton", "RepairPage", 216, 32, 65, 25, "检测(&C)", true},
      {"RepairAdviceLabel", "RepairPage", 8, 64, F, F,
       "合并前请先分别对主库和从库进行检测,确保数据没有错误时在进行合区操作.", true},
      {"RepairLogList", "RepairPage", 8, 80, 561, 313, "", true},
      {"ReportViewer", "", 0, 0, 699, 446, "日志查看", true},
      {"AccountRenamesGroup", "ReportViewer", 6, 8, 227, 321, "帐号重名(0)", true},
      {"CharacterRenamesGroup", "ReportViewer", 238, 8, 227, 321, "人物重名(0)", true},
      {"GuildRenamesGroup", "ReportViewer", 470, 8, 227, 321, "行会重名(0)", true},
      {"AccountRenamesBox", "AccountRenamesGroup", 7, 16, 212, 297, "", true},
      {"GuildRenamesBox", "GuildRenamesGroup", 7, 16, 212, 297, "", true},
      {"LeftOutLabel", "ReportViewer", 8, 332, 683, 16,
       "未随人物合并而略去: 摆摊物品 0, 拍卖物品 0, 拍卖金币 0, 限时物品 0", true},
      {"MissingPathsLabel", "ReportViewer", 8, 350, 683, 56, "不存在而未合并的路径: 无", true},
      {"UnnamableStorageLabel", "ReportViewer", 8, 408, 683, 16,
       "人物名不能作文件名而未合并的仓库文件: 无", true},
      {"UnnamableGuildsLabel", "ReportViewer", 8, 426, 683, 16,
       "行会名不能作文件名而未合并的成员和设置文件: 无", true},
  };
  // Each case is looked up by key and compared field by field. SCOPED_TRACE attaches the key to
  // every failure, so a single run reports all the mismatches.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const ControlDef& row = Control(c.key);
    EXPECT_STREQ(row.parent, c.parent);
    EXPECT_EQ(row.x, c.x);
    EXPECT_EQ(row.y, c.y);
    EXPECT_EQ(row.width, c.width);
    EXPECT_EQ(row.height, c.height);
    // The default paths show in the platform's form.
    const bool path = std::string(c.key) == "SetupPath" || std::string(c.key) == "RepairPath";
    EXPECT_EQ(row.caption, path ? os::Native(c.caption) : std::string(c.caption));
    EXPECT_EQ(row.enabled, c.enabled);
    // Every listed row is expected to be visible, except the repair log list.
    EXPECT_EQ(row.hidden, std::string(c.key) == "RepairLogList");
  }
  // Labels in front of fields end two pixels before them.
  for (const char* key : {"TextPrimaryLabel", "TextSecondaryLabel", "RepairPathLabel"}) {
    EXPECT_EQ(Control(key).anchor, Anchor::kRightEnd) << key;
  }
  // form_name keeps the original form's name even where the key differs from it.
  EXPECT_EQ(Control("RepairButton").form_name, std::string("Button7"));
#if defined(_WIN32)
  EXPECT_STREQ(Control("SetupPath").caption, "D:\\Veriziror\\Zun200\\!Setup.txt");
  EXPECT_STREQ(Control("RepairPath").caption, "D:\\数据\\old\\Zun.DB");
  EXPECT_STREQ(Control("PrimaryGuildPathButton").hint, ".\\Zun200\\GuildBase\\");
#endif
}

// A window too large for its screen's work area is laid out at the largest lower DPI at which it
// fits, frame included; never below half the table's size.
TEST(LayoutTest, AWindowIsLaidOutAtTheLargestDpiAtWhichItFitsTheWorkArea) {
  const ControlDef& window = Control(keys::kMainWindow);
  // A frame of 16 x 39 pixels around the table's client area scaled to the DPI.
  auto outer = [&](int dpi) {
    // Integer division truncates. At 144 DPI, the outer size is 720*144/96+16 = 1096 wide by
    // 458*144/96+39 = 726 high.
    return PixelSize{window.width * dpi / kTableDpi + 16, window.height * dpi / kTableDpi + 39};
  };
  struct Case {
    const char* what;
    int dpi;
    PixelSize work;
    int fits_at;
  };
  // One pixel too narrow: 1095 fails at 144, while 143 gives 1072+16 = 1088. On the 640 x 440
  // screen at 96 DPI, 84 is 646 wide, which is too wide, while 83 gives 638 x 434. A 300 x 200
  // screen fits nothing above 48, so the floor of 48 is answered.
  const Case cases[] = {
      {"a large screen", 144, {2560, 1400}, 144},
      {"exactly the window's size", 144, outer(144), 144},
      {"one pixel too narrow", 144, {outer(144).width - 1, 1400}, 143},
      {"1024 x 600 at 144 DPI less a task bar", 144, {1024, 560}, 109},
      {"the table's own DPI on a small screen", 96, {640, 440}, 83},
      {"too small for half the table", 144, {300, 200}, kTableDpi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int dpi = FittingDpi(c.dpi, c.work, outer);
    EXPECT_EQ(dpi, c.fits_at);
    // At the floor the window may still be too large, so the fit is checked only for answers above
    // half the table's DPI.
    if (dpi > kTableDpi / 2) {
      EXPECT_LE(outer(dpi).width, c.work.width);
      EXPECT_LE(outer(dpi).height, c.work.height);
    }
  }
}

// The starting values a view gives the merge options, and the tool tips and colours that set
// particular controls apart.
TEST(LayoutTest, OptionDefaultsRangesHintsAndColours) {
  const struct {
    const char* key;
    int min, max, value;
  } spins[] = {{"nCleanCharDays", 1, 5000, 90},
               {"nCleanCharLevel", 1, 65535, 35},
               {"nCleanAccountDays", 1, 5000, 90}};
  for (const auto& s : spins) {
    EXPECT_EQ(Control(s.key).min, s.min) << s.key;
    EXPECT_EQ(Control(s.key).max, s.max) << s.key;
    EXPECT_EQ(Control(s.key).value, s.value) << s.key;
  }
  const struct {
    const char* key;
    bool checked;
  } boxes[] = {{"boCleanCharacters", true},    {"boCleanAccounts", false},
               {"boCleanEmptyAccounts", true}, {"boCleanDeletedChars", true},
               {"boDeleteCopiedItems", true},  {"boRenumberItems", true},
               {"boCompanionEdition", false},  {"boMergePaidList", false}};
  for (const auto& b : boxes) EXPECT_EQ(Control(b.key).checked, b.checked) << b.key;

  const struct {
    const char* key;
    const char* hint;
  } hints[] = {
      {"PrimaryGuildPathButton", "./Zun200/GuildBase/"},
      {"SecondlyGuildPathButton", "./Zun200/GuildBase"},
      {"PrimaryStoraPathButton", "./Envir/Market_Storage"},
      {"SecondlySellPathButton", "./Envir/Market_SellOff"},
      {"PrimaryLimitPathButton", "./Envir/UserData/LimitItem.txt"},
      {"SecondlyStallPathButton", "./Envir/UserData/BaiTan/BaiTan.Sell"},
      {"boCompanionEdition", "有英雄时选择此选项."},
      {"boMergePaidList", "没有可不选."},
      {"PrimaryIdPathButton", ""},
  };
  // Expected hints are written in portable form and compared after os::Native, so the same table
  // passes on every platform.
  for (const auto& h : hints) EXPECT_EQ(Control(h.key).hint, os::Native(h.hint)) << h.key;

  const struct {
    const char* key;
    Colour colour;
  } colours[] = {{"StatusLabel", Colour::kRed},           {"NoticeLabel", Colour::kRed},
                 {"RepairAdviceLabel", Colour::kRed},     {"HintLabel", Colour::kBlue},
                 {"boCompanionEdition", Colour::kPurple}, {"SetupPathLabel", Colour::kDefault}};
  for (const auto& c : colours) EXPECT_EQ(Control(c.key).colour, c.colour) << c.key;
  const Rgb purple = ColourRgb(Colour::kPurple);
  // Packing the channels as 0xRRGGBB gives 0x800080: 128 red, 0 green and 128 blue.
  EXPECT_EQ(purple.r * 65536 + purple.g * 256 + purple.b, 0x800080);
}

}  // namespace
}  // namespace zun::form
