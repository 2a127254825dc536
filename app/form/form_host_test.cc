/*
 * Tests FormHost against a FakeView, with a clock held in now_ that each test advances by hand and
 * a close callback that counts its calls. They cover the clamped bar, its empty and new-run
 * states, the passing of status, errors, questions and closing to the view or callback, and the
 * throttling of events.
 */
#include "form_host.h"

#include <gtest/gtest.h>

#include "fake_view.h"

namespace zun::form {
namespace {

using zun::form::testing::FakeView;

class FormHostTest : public ::testing::Test {
 protected:
  FakeView view_;
  int closes_ = 0;
  int64_t now_ = 1000;
  // Declared after the fields it captures, so view_, closes_ and now_ exist before host_ is built.
  FormHost host_{view_, [this] { ++closes_; }, [this] { return now_; }};

  const FakeView::ControlState& bar() const { return view_[keys::kProgress]; }
};

TEST_F(FormHostTest, TheBarShowsThePositionClampedToTheMaximum) {
  // Seven and three accounts: a maximum of 2, and the passes step three times.
  host_.SetProgressPosition(0);
  host_.SetProgressMax(2);
  for (int k = 0; k < 3; ++k) host_.StepProgress();
  // The logical position runs past the maximum, while the view receives it clamped to 2.
  EXPECT_EQ(host_.progress_position(), 3);
  EXPECT_EQ(bar().progress_max, 2);
  EXPECT_EQ(bar().progress_position, 2);
}

TEST_F(FormHostTest, AnEmptyRunShowsAnEmptyBarNotABusyOne) {
  host_.SetProgressPosition(0);
  host_.SetProgressMax(0);
  host_.StepProgress();
  EXPECT_EQ(host_.progress_max(), 0);
  // The host keeps a maximum of 0 while the view gets a range of one, so no busy animation shows.
  EXPECT_EQ(bar().progress_max, 1);
  EXPECT_EQ(bar().progress_position, 0);
}

TEST_F(FormHostTest, ANewRunShowsAnEmptyBarUntilItSizesIt) {
  host_.SetProgressMax(4);
  host_.SetProgressPosition(5);
  // Before BeginRun the bar shows position 5 clamped to the maximum of 4.
  ASSERT_EQ(bar().progress_position, 4);
  host_.BeginRun();
  EXPECT_EQ(host_.progress_position(), 0);
  EXPECT_EQ(bar().progress_max, 1);
  EXPECT_EQ(bar().progress_position, 0);
}

TEST_F(FormHostTest, StatusErrorsQuestionsAndClosingReachTheView) {
  host_.SetStatus("开始合并主库数据...");
  EXPECT_EQ(view_.Text(keys::kStatus), "开始合并主库数据...");
  EXPECT_EQ(view_.repainted, std::vector<std::string>{"开始合并主库数据..."}) << "shown at once";
  host_.ShowError("ID.DB不能为空!");
  EXPECT_EQ(view_.errors, std::vector<std::string>{"ID.DB不能为空!"});
  EXPECT_FALSE(host_.IsTerminating());
  host_.SetTerminating();
  EXPECT_TRUE(host_.IsTerminating());
  // The fake answers from this queue in order; once the queue is empty it answers No.
  view_.answers = {false, true};
  EXPECT_FALSE(host_.Ask("继续?"));
  EXPECT_TRUE(host_.Ask("继续?"));
  EXPECT_EQ(view_.questions, (std::vector<std::string>{"继续?", "继续?"}));
  host_.CloseMainWindow();
  EXPECT_EQ(closes_, 1);
  // CloseMainWindow runs the injected callback and never calls view.Close.
  EXPECT_EQ(view_.closes, 0) << "the form decides how the window closes";
}

TEST_F(FormHostTest, EventsAreHandledAtOnceWhenARunStartsThenAtMostEveryInterval) {
  host_.BeginRun();
  host_.ProcessEvents();
  EXPECT_EQ(view_.events_handled, 1);
  // One millisecond short of the interval, so the view is not called.
  now_ += FormHost::kEventInterval - 1;
  host_.ProcessEvents();
  EXPECT_EQ(view_.events_handled, 1);
  now_ += 1;
  host_.ProcessEvents();
  EXPECT_EQ(view_.events_handled, 2);
  host_.BeginRun();
  // BeginRun cleared the last time, so this call reaches the view even though no time has passed.
  host_.ProcessEvents();
  EXPECT_EQ(view_.events_handled, 3) << "a new run does not wait for the interval";
}

}  // namespace
}  // namespace zun::form
