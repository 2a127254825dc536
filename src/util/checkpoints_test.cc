/*
 * The tests drive Checkpoints with a clock that moves only when the test advances it, and with a
 * host that counts hand-overs and can turn terminating at a chosen one.
 */
#include "util/checkpoints.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace zun {
namespace {

using namespace std::chrono_literals;

class EventsHost : public Host {
 public:
  void ProcessEvents() override {
    ++events;
    // The flag turns on inside the Nth hand-over, so the Check making that hand-over sees it at
    // once.
    if (terminate_at_event == events) terminating = true;
  }
  bool IsTerminating() override { return terminating; }
  int events = 0;
  int terminate_at_event = -1;
  bool terminating = false;
};

class CheckpointsTest : public ::testing::Test {
 protected:
  EventsHost host;
  Checkpoints::Clock::time_point now{};
  Checkpoints checkpoints{host, [this] { return now; }};
};

TEST_F(CheckpointsTest, HandsEventsOverAtOnceThenOncePerInterval) {
  checkpoints.Begin();
  checkpoints.Check();
  EXPECT_EQ(host.events, 1) << "the first check of an operation";
  // With no time passing, these 100 checks hand nothing over.
  for (int i = 0; i < 100; ++i) checkpoints.Check();
  // This is 39 ms after the first hand-over, 1 ms short of being due.
  now += Checkpoints::kInterval - 1ms;
  checkpoints.Check();
  checkpoints.paced_host().ProcessEvents();
  EXPECT_EQ(host.events, 1);
  now += 1ms;
  // At exactly kInterval the hand-over is due, because the test is less than and not
  // less-or-equal. It restarts the interval, so the Check right after it adds nothing.
  checkpoints.paced_host().ProcessEvents();
  checkpoints.Check();
  EXPECT_EQ(host.events, 2) << "the paced host and the checks share one pace";
  checkpoints.Begin();
  // Begin makes the hand-over due at once, even though no time has passed.
  checkpoints.Check();
  EXPECT_EQ(host.events, 3);
  now += Checkpoints::kInterval;
  checkpoints.checking_host().ProcessEvents();
  // The same instant again, so no second hand-over happens.
  checkpoints.checking_host().ProcessEvents();
  EXPECT_EQ(host.events, 4) << "the checking host keeps the same pace";
}

TEST_F(CheckpointsTest, TheCheckingHostCancelsWhereThePacedHostOnlyHandsOver) {
  checkpoints.Begin();
  host.terminating = true;
  // The paced host hands over but never looks at the flag.
  EXPECT_NO_THROW(checkpoints.paced_host().ProcessEvents());
  EXPECT_THROW(checkpoints.checking_host().ProcessEvents(), Cancelled);
  host.terminating = false;
  // PassLast succeeds only because the flag was cleared first.
  checkpoints.PassLast();
  host.terminating = true;
  EXPECT_NO_THROW(checkpoints.checking_host().ProcessEvents()) << "past the last checkpoint";
}

TEST_F(CheckpointsTest, ATerminatingHostCancelsUntilTheLastCheckpointIsPassed) {
  checkpoints.Begin();
  host.terminate_at_event = 2;
  // This is event 1. After the interval passes, event 2 sets the flag during its own hand-over.
  checkpoints.Check();
  now += Checkpoints::kInterval;
  // The events handed over are where the window's close arrives: the same check cancels.
  EXPECT_THROW(checkpoints.Check(), Cancelled);
  // No time has passed, so there is no hand-over, but the flag is still read.
  EXPECT_THROW(checkpoints.Check(), Cancelled) << "without events due, the flag still counts";
  EXPECT_THROW(checkpoints.PassLast(), Cancelled);
  // A PassLast that throws leaves the point of no return unpassed.
  EXPECT_FALSE(checkpoints.passed_last());

  host.terminating = false;
  checkpoints.PassLast();
  EXPECT_TRUE(checkpoints.passed_last());
  host.terminating = true;
  EXPECT_NO_THROW(checkpoints.Check());
  // Begin clears passed_last, so cancelling works again.
  checkpoints.Begin();
  EXPECT_THROW(checkpoints.Check(), Cancelled);
}

TEST_F(CheckpointsTest, PacedHostPassesEverythingElseThrough) {
  struct Recording : EventsHost {
    void SetStatus(const std::string& text) override { status = text; }
    void StepProgress() override { ++steps; }
    std::string status;
    int steps = 0;
  } recording;
  // Without a clock function, the real steady clock is used.
  Checkpoints c(recording);
  c.paced_host().SetStatus("x");
  c.paced_host().StepProgress();
  recording.terminating = true;
  EXPECT_TRUE(c.paced_host().IsTerminating());
  EXPECT_EQ(recording.status, "x");
  EXPECT_EQ(recording.steps, 1);
}

TEST_F(CheckpointsTest, BlockingWorkKeepsEventsFlowingAndRaisesItsError) {
  struct WaitedForHost : Host {
    void ProcessEvents() override { ++events; }
    bool IsTerminating() override { return terminating; }
    std::atomic<int> events{0};
    bool terminating = false;
  } waited;
  Checkpoints c(waited);
  // After Begin the first hand-over is due at once, so the first timed-out wait in RunBlocking
  // hands over and lets the work end.
  c.Begin();
  // The work ends only once this thread handed events over while it ran.
  c.RunBlocking([&](const std::atomic<bool>&) {
    while (waited.events == 0) std::this_thread::yield();
  });
  EXPECT_GE(waited.events, 1);
  // The worker's exception is rethrown after join, before any Check runs.
  EXPECT_THROW(c.RunBlocking([](const std::atomic<bool>&) { throw std::runtime_error("disk"); }),
               std::runtime_error);
  // A cancel asked for while the work runs reaches it, and is honoured once it returned.
  waited.terminating = true;
  bool finished = false;
  // The waiting thread sets stop_asked because the host is terminating, and Check throws only
  // after the work has returned.
  EXPECT_THROW(c.RunBlocking([&](const std::atomic<bool>& stop_asked) {
    while (!stop_asked) std::this_thread::yield();
    finished = true;
  }),
               Cancelled);
  // The work ran to its end before the cancel was raised.
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace zun
