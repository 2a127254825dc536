/*
 * Tests GuiHost against real Qt widgets and FakeDialogs, so errors are recorded and closing the
 * window only counts calls.
 */
#include "gui_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "fake_dialogs.h"

namespace zun::gui {
namespace {

using zun::gui::testing::FakeDialogs;

class GuiHostTest : public ::testing::Test {
 protected:
  QLabel status_;
  QProgressBar bar_;
  FakeDialogs dialogs_;
  int closes_ = 0;
  // Declared last, so the label, bar, dialogs and counter it refers to are constructed before it.
  GuiHost host_{status_, bar_, dialogs_, [this] { ++closes_; }};
};

TEST_F(GuiHostTest, TheBarShowsThePositionClampedToTheMaximum) {
  // Seven and three accounts: a maximum of 2, and the passes step three times.
  host_.SetProgressPosition(0);
  host_.SetProgressMax(2);
  // Three steps past a maximum of 2 keep the logical position at 3 while the bar stops at 2.
  for (int k = 0; k < 3; ++k) host_.StepProgress();
  EXPECT_EQ(host_.progress_position(), 3);
  EXPECT_EQ(bar_.maximum(), 2);
  EXPECT_EQ(bar_.value(), 2);
}

TEST_F(GuiHostTest, AnEmptyRunShowsAnEmptyBarNotABusyOne) {
  host_.SetProgressPosition(0);
  host_.SetProgressMax(0);
  host_.StepProgress();
  EXPECT_EQ(host_.progress_max(), 0);
  // A maximum above the minimum means the bar is not in Qt's busy mode.
  EXPECT_GT(bar_.maximum(), bar_.minimum());
  EXPECT_EQ(bar_.value(), 0);
}

TEST_F(GuiHostTest, StatusErrorsAndClosingReachTheWindow) {
  host_.SetStatus("开始合并主库数据...");
  EXPECT_EQ(status_.text(), QStringLiteral("开始合并主库数据..."));
  host_.ShowError("ID.DB不能为空!");
  EXPECT_EQ(dialogs_.errors, QStringList{QStringLiteral("ID.DB不能为空!")});
  EXPECT_FALSE(host_.IsTerminating());
  host_.SetTerminating();
  EXPECT_TRUE(host_.IsTerminating());
  host_.CloseMainWindow();
  EXPECT_EQ(closes_, 1);
}

TEST_F(GuiHostTest, TheFirstCallOfARunHandlesPendingEvents) {
  bool handled = false;
  // The queued call runs only when events are processed, so it proves the first ProcessEvents
  // after BeginRun ignores the interval.
  QMetaObject::invokeMethod(
      qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
  host_.BeginRun();
  host_.ProcessEvents();
  EXPECT_TRUE(handled);
}

}  // namespace
}  // namespace zun::gui
