/*
 * These tests fill the report viewer in FakeView and read back each control's text. They cover the
 * empty state against the layout's own captions, GBK rename lines shown as text with their counts,
 * and the missing side paths. They also cover the left-out counts summed over both sets and the
 * names of unnamable storage and guild files, cut after ten per set.
 */
#include "report_viewer.h"

#include <gtest/gtest.h>

#include "fake_view.h"
#include "util/gbk.h"

namespace zun::form {
namespace {

using zun::form::testing::FakeView;

TEST(ReportViewerTest, BeforeAnyRunTheListsAreEmptyAndCountedAsNone) {
  FakeView view;
  FillReportViewer(view, {}, {}, {}, MergeStats{});
  const char* captions[3] = {"帐号重名(0)", "人物重名(0)", "行会重名(0)"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(view.Text(keys::kRenameGroups[k]), captions[k]);
    // An empty fill must reproduce the captions the layout gives these controls, so the viewer
    // looks the same before any run as after a fill with nothing.
    EXPECT_EQ(view.Text(keys::kRenameGroups[k]), Control(keys::kRenameGroups[k]).caption)
        << "the viewer as created shows the same";
    EXPECT_EQ(view.Text(keys::kRenameBoxes[k]), "");
  }
  EXPECT_EQ(view.Text(keys::kLeftOut), Control(keys::kLeftOut).caption);
  EXPECT_EQ(view.Text(keys::kMissingPaths), Control(keys::kMissingPaths).caption);
  EXPECT_EQ(view.Text(keys::kUnnamableStorage), Control(keys::kUnnamableStorage).caption);
  EXPECT_EQ(view.Text(keys::kUnnamableGuilds), Control(keys::kUnnamableGuilds).caption);
}

TEST(ReportViewerTest, FillShowsTheGbkLinesAsTextAndCountsThem) {
  FakeView view;
  // Text typed into a box must be replaced by the next fill.
  view.SetText(keys::kRenameBoxes[0], "typed by the operator");
  FillReportViewer(view, {Gbk("风云 <==> 风云a"), "tom <==> tomb"}, {},
                   {Gbk("行会1 <==> 行会1a"), "\xff <==> x"}, MergeStats{});
  EXPECT_EQ(view.Text(keys::kRenameGroups[0]), "帐号重名(2)");
  EXPECT_EQ(view.Text(keys::kRenameGroups[1]), "人物重名(0)");
  EXPECT_EQ(view.Text(keys::kRenameGroups[2]), "行会重名(2)");
  EXPECT_EQ(view.Text(keys::kRenameBoxes[0]), "风云 <==> 风云a\ntom <==> tomb");
  EXPECT_EQ(view.Text(keys::kRenameBoxes[1]), "");
  // The expectation for the line with byte 0xff uses Printable itself, since the shown form is
  // whatever Printable makes of it.
  EXPECT_EQ(view.Text(keys::kRenameBoxes[2]), "行会1 <==> 行会1a\n" + Printable("\xff <==> x"));
}

TEST(ReportViewerTest, ListsTheSidePathsTheRunWentOnWithout) {
  MergeStats stats;
  // Each entry gives a field key, its path and a note. The expected text shows the set and the
  // field's caption, and adds the note in parentheses only when it is not empty.
  stats.missing_side_paths = {
      {"PrimaryGuildPath", "D:/Envir/GuildBse/", "两个库的行会都不会被合并"},
      {"PrimaryStoraPath", "D:/Envir/Market_Storag/", ""},
      {"SecondlyLimitPath", "E:/LimitItem.txt", ""}};
  FakeView view;
  FillReportViewer(view, {}, {}, {}, stats);
  // It names what else a path's absence leaves out.
  EXPECT_EQ(view.Text(keys::kMissingPaths),
            "不存在而未合并的路径: 主库 行会目录: D:/Envir/GuildBse/ (两个库的行会都不会被合并); "
            "主库 无限仓库: D:/Envir/Market_Storag/; 从库 限时装备: E:/LimitItem.txt");
  // A later fill with no missing paths replaces the list with "无".
  FillReportViewer(view, {}, {}, {}, MergeStats{});
  EXPECT_EQ(view.Text(keys::kMissingPaths), "不存在而未合并的路径: 无");
}

TEST(ReportViewerTest, ShowsWhatTheRunLeftOutOfBothSets) {
  MergeStats stats;
  stats.primary.stall_goods_left_out = 2;
  stats.secondary.stall_goods_left_out = 3;
  stats.primary.sell_records_left_out = 1;
  stats.secondary.gold_records_left_out = 4;
  stats.primary.limit_lines_left_out = 6;
  // The stall goods add 2 and 3 to give 5; each other count comes from one set only.
  EXPECT_EQ(LeftOutText(stats),
            "未随人物合并而略去: 摆摊物品 5, 拍卖物品 1, 拍卖金币 4, 限时物品 6");
}

// The storage files that stayed behind because the character's name cannot name a file, per set
// in the order met, the names (GBK) shown as text; a long list shows its first names and how
// many more there are.
TEST(ReportViewerTest, NamesTheStorageFilesNotCarriedBecauseTheNameCannotNameAFile) {
  std::vector<std::string> many;
  // k % 10 yields COM1 to COM9, then COM0, COM1, COM2: twelve names, so only the first ten appear,
  // followed by "另 2 个".
  for (int k = 1; k <= 12; ++k) many.push_back("COM" + std::to_string(k % 10));
  struct Case {
    std::vector<std::string> primary, secondary;
    std::string text;
  };
  // The cases are no names, primary names only, a secondary name with a control byte shown through
  // Printable, and both sets, with the primary set first and separated by "; ".
  const Case cases[] = {
      {{}, {}, "人物名不能作文件名而未合并的仓库文件: 无"},
      {{Gbk("冰云:1"), "CON"}, {}, "人物名不能作文件名而未合并的仓库文件: 主库 2 (冰云:1, CON)"},
      {{},
       {"a\x01|b"},
       "人物名不能作文件名而未合并的仓库文件: 从库 1 (" + Printable("a\x01|b") + ")"},
      {{".."},
       many,
       "人物名不能作文件名而未合并的仓库文件: 主库 1 (..); 从库 12 (COM1, COM2, COM3, COM4, COM5, "
       "COM6, COM7, COM8, COM9, COM0, 另 2 个)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MergeStats stats;
    stats.primary.storage_names_unusable = c.primary;
    stats.secondary.storage_names_unusable = c.secondary;
    FakeView view;
    FillReportViewer(view, {}, {}, {}, stats);
    EXPECT_EQ(view.Text(keys::kUnnamableStorage), c.text);
  }
}

// Guilds that keep their list line but lose their member and settings files because the name
// cannot name a file have a line of their own, apart from the storage files.
TEST(ReportViewerTest, NamesTheGuildsWhoseFilesWereNotCarried) {
  MergeStats stats;
  stats.primary.guild_names_unusable = {"CON"};
  stats.secondary.guild_names_unusable = {"..", "a/b", "CONOUT$"};
  FakeView view;
  FillReportViewer(view, {}, {}, {}, stats);
  EXPECT_EQ(view.Text(keys::kUnnamableGuilds),
            "行会名不能作文件名而未合并的成员和设置文件: 主库 1 (CON); 从库 3 (.., a/b, CONOUT$)");
  // Guild names must not appear in the storage line, which stays "无".
  EXPECT_EQ(view.Text(keys::kUnnamableStorage), "人物名不能作文件名而未合并的仓库文件: 无");
}

}  // namespace
}  // namespace zun::form
