// The checkpoints of a long operation on the host's thread (a merge run): the one place where it
// hands pending events to its host and notices that the host wants it to stop.
//
// The stages call Check() often (per record, per file, per block hashed): it costs a clock read
// and a look at the host's "terminating" flag, and hands events over only when kInterval passed
// since the last hand-over, so that a window stays responsive without a large merge being slowed
// by repainting. Code that takes a Host (the database stores' scans at their creation) gets
// paced_host(), whose ProcessEvents is paced the same way; code that takes a Host and may be
// ended halfway (a scan or listing that only reads) gets checking_host(), whose ProcessEvents is a
// Check.
//
// Handing events over changes nothing the operation writes: only when it stops does.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "util/host.h"

namespace zun {

// Thrown by Checkpoints::Check once the host is terminating. Not an error: the operation unwinds
// through its common ending, writes nothing further and reports that it was cancelled.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

class Checkpoints {
 public:
  using Clock = std::chrono::steady_clock;
  // The longest pause between two hand-overs that a stage makes by itself; the host sees a
  // somewhat longer one where a single step (a record, a block) takes longer.
  static constexpr std::chrono::milliseconds kInterval{40};

  // `now` replaces the steady clock (tests). The host must outlive this object.
  explicit Checkpoints(Host& host, std::function<Clock::time_point()> now = nullptr);

  // A new operation: the next check hands events over at once, and cancelling is possible again.
  void Begin();
  // Hands the host's pending events over when kInterval passed since the last hand-over (or none
  // happened since Begin); then, unless PassLast() was called, throws Cancelled when the host is
  // terminating.
  void Check();
  // The last checkpoint (a check that cancels like any other), and the point of no return: from
  // here checks still hand events over but never cancel.
  void PassLast();
  bool passed_last() const { return passed_last_; }

  // Runs `work` (blocking system calls that cannot be abandoned halfway, such as forcing files to
  // disk) on a thread of its own while this thread keeps handing events over; `work` must not
  // touch the host. When the host asks to stop meanwhile, `stop_asked` turns true (work made of
  // many calls may end early) and the cancel is honoured once `work` returned. An exception of
  // `work` is thrown here.
  void RunBlocking(const std::function<void(const std::atomic<bool>& stop_asked)>& work);

  // The host, with ProcessEvents paced as Check paces it; everything else passes through.
  Host& paced_host() { return paced_; }
  // The same, with ProcessEvents a Check: it throws Cancelled once the host is terminating.
  Host& checking_host() { return checking_; }

 private:
  class PacedHost : public Host {
   public:
    PacedHost(Checkpoints& owner, bool checks) : owner_(owner), checks_(checks) {}
    void ProcessEvents() override { checks_ ? owner_.Check() : owner_.HandOverWhenDue(); }
    bool IsTerminating() override { return owner_.host_.IsTerminating(); }
    void SetStatus(const std::string& text) override { owner_.host_.SetStatus(text); }
    void SetProgressMax(int max) override { owner_.host_.SetProgressMax(max); }
    void SetProgressPosition(int position) override { owner_.host_.SetProgressPosition(position); }
    void StepProgress() override { owner_.host_.StepProgress(); }
    void ShowError(const std::string& text) override { owner_.host_.ShowError(text); }
    bool Ask(const std::string& question) override { return owner_.host_.Ask(question); }
    void CloseMainWindow() override { owner_.host_.CloseMainWindow(); }

   private:
    Checkpoints& owner_;
    bool checks_;
  };

  void HandOverWhenDue();

  Host& host_;
  std::function<Clock::time_point()> now_;
  std::optional<Clock::time_point> last_hand_over_;
  bool passed_last_ = false;
  PacedHost paced_{*this, false};
  PacedHost checking_{*this, true};
};

}  // namespace zun
