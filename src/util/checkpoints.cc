/*
 * Checkpoints paces hand-overs by reading the clock and cancels by reading the host's terminating
 * flag. Blocking work runs on a worker thread while this thread keeps handing events over, and the
 * work's own exception takes priority over a cancel.
 */
#include "util/checkpoints.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace zun {

Checkpoints::Checkpoints(Host& host, std::function<Clock::time_point()> now)
    : host_(host), now_(now ? std::move(now) : [] { return Clock::now(); }) {}

void Checkpoints::Begin() {
  // With no earlier hand-over recorded, the next HandOverWhenDue hands over at once.
  last_hand_over_.reset();
  passed_last_ = false;
}

void Checkpoints::HandOverWhenDue() {
  const Clock::time_point now = now_();
  if (last_hand_over_ && now - *last_hand_over_ < kInterval) return;
  host_.ProcessEvents();
  // The time is read again after ProcessEvents, so time spent handling events does not count
  // toward the next interval.
  last_hand_over_ = now_();
}

void Checkpoints::Check() {
  HandOverWhenDue();
  if (!passed_last_ && host_.IsTerminating()) throw Cancelled();
}

void Checkpoints::PassLast() {
  Check();
  passed_last_ = true;
}

void Checkpoints::RunBlocking(
    const std::function<void(const std::atomic<bool>& stop_asked)>& work) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::atomic<bool> stop_asked = false;
  std::exception_ptr failure;
  // This thread only hands events over meanwhile.
  std::thread worker([&] {
    try {
      work(stop_asked);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    finished.notify_one();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (!done) {
      // Waking every quarter interval keeps each hand-over within about kInterval/4 of when it
      // falls due.
      finished.wait_for(lock, kInterval / 4);
      if (done) break;
      // The lock is released while the host is called, so the worker can set done in the meantime.
      lock.unlock();
      HandOverWhenDue();
      if (!passed_last_ && host_.IsTerminating()) stop_asked = true;
      lock.lock();
    }
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  // A cancel asked for during the work is raised here, after join, because stop_asked never
  // throws.
  Check();
}

}  // namespace zun
