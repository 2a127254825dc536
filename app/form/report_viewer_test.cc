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
    EXPECT_EQ(view.Text(keys::kRenameGroups[k]), Control(keys::kRenameGroups[k]).caption)
        << "the viewer as created shows the same";
    EXPECT_EQ(view.Text(keys::kRenameBoxes[k]), "");
  }
  EXPECT_EQ(view.Text(keys::kLeftOut), Control(keys::kLeftOut).caption);
  EXPECT_EQ(view.Text(keys::kMissingPaths), Control(keys::kMissingPaths).caption);
}

TEST(ReportViewerTest, FillShowsTheGbkLinesAsTextAndCountsThem) {
  FakeView view;
  view.SetText(keys::kRenameBoxes[0], "typed by the operator");
  FillReportViewer(view, {Gbk("风云 <==> 风云a"), "tom <==> tomb"}, {},
                   {Gbk("行会1 <==> 行会1a"), "\xff <==> x"}, MergeStats{});
  EXPECT_EQ(view.Text(keys::kRenameGroups[0]), "帐号重名(2)");
  EXPECT_EQ(view.Text(keys::kRenameGroups[1]), "人物重名(0)");
  EXPECT_EQ(view.Text(keys::kRenameGroups[2]), "行会重名(2)");
  EXPECT_EQ(view.Text(keys::kRenameBoxes[0]), "风云 <==> 风云a\ntom <==> tomb");
  EXPECT_EQ(view.Text(keys::kRenameBoxes[1]), "");
  EXPECT_EQ(view.Text(keys::kRenameBoxes[2]), "行会1 <==> 行会1a\n" + Printable("\xff <==> x"));
}

TEST(ReportViewerTest, ListsTheSidePathsTheRunWentOnWithout) {
  MergeStats stats;
  stats.missing_side_paths = {{"PrimaryStoraPath", "D:/Envir/Market_Storag/"},
                              {"SecondlyLimitPath", "E:/LimitItem.txt"}};
  FakeView view;
  FillReportViewer(view, {}, {}, {}, stats);
  EXPECT_EQ(view.Text(keys::kMissingPaths),
            "不存在而未合并的路径: 主库 无限仓库: D:/Envir/Market_Storag/; 从库 限时装备: "
            "E:/LimitItem.txt");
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
  EXPECT_EQ(LeftOutText(stats),
            "未随人物合并而略去: 摆摊物品 5, 拍卖物品 1, 拍卖金币 4, 限时物品 6");
}

}  // namespace
}  // namespace zun::form
