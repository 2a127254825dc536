/*
 * Checks the log window's fixed layout before a run, that Fill replaces typed text and counts each
 * list's lines, and that ShowLeftOut adds both sets.
 */
#include "log_viewer.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "util/gbk.h"

namespace zun::gui {
namespace {

TEST(LogViewerTest, LayoutBeforeAnyRun) {
  TfrmViewLog viewer;
  EXPECT_EQ(viewer.windowTitle(), QStringLiteral("日志查看"));
  EXPECT_EQ(viewer.size(), QSize(699, 352));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(viewer.minimumSize(), viewer.maximumSize());
  EXPECT_FALSE(viewer.windowFlags() & Qt::WindowMaximizeButtonHint);
  const char* captions[3] = {"帐号重名(0)", "人物重名(0)", "行会重名(0)"};
  const int xs[3] = {6, 238, 470};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(viewer.group(k)->title(), QString::fromUtf8(captions[k]));
    EXPECT_EQ(viewer.group(k)->geometry(), QRect(xs[k], 8, 227, 321));
    EXPECT_EQ(viewer.box(k)->geometry(), QRect(7, 16, 212, 297));
    EXPECT_TRUE(viewer.box(k)->toPlainText().isEmpty());
  }
}

TEST(LogViewerTest, FillShowsTheGbkLinesAsTextAndCountsThem) {
  TfrmViewLog viewer;
  // Text typed before Fill must be gone afterwards.
  viewer.box(0)->setPlainText(QStringLiteral("typed by the operator"));
  viewer.Fill({Gbk("风云 <==> 风云a"), "tom <==> tomb"}, {},
              {Gbk("行会1 <==> 行会1a"), "\xff <==> x"});
  EXPECT_EQ(viewer.group(0)->title(), QStringLiteral("帐号重名(2)"));
  EXPECT_EQ(viewer.group(1)->title(), QStringLiteral("人物重名(0)"));
  EXPECT_EQ(viewer.group(2)->title(), QStringLiteral("行会重名(2)"));
  EXPECT_EQ(viewer.box(0)->toPlainText(), QStringLiteral("风云 <==> 风云a\ntom <==> tomb"));
  EXPECT_TRUE(viewer.box(1)->toPlainText().isEmpty());
  // The last line's expected text comes from Printable itself, so the test requires only that Fill
  // passes lines through it.
  EXPECT_EQ(viewer.box(2)->toPlainText(), QStringLiteral("行会1 <==> 行会1a\n") +
                                              QString::fromStdString(Printable("\xff <==> x")));
}

TEST(LogViewerTest, ShowsWhatTheRunLeftOutOfBothSets) {
  TfrmViewLog viewer;
  MergeStats stats;
  stats.primary.stall_goods_left_out = 2;
  stats.secondary.stall_goods_left_out = 3;
  stats.primary.sell_records_left_out = 1;
  stats.secondary.gold_records_left_out = 4;
  stats.primary.limit_lines_left_out = 6;
  viewer.ShowLeftOut(stats);
  // Each number is the sum of both sets: stall goods 2 + 3 gives 5, and a field set in one set
  // only shows its own value.
  EXPECT_EQ(viewer.left_out()->text(),
            QStringLiteral("未随人物合并而略去: 摆摊物品 5, 拍卖物品 1, 拍卖金币 4, 限时物品 6"));
}

}  // namespace
}  // namespace zun::gui
