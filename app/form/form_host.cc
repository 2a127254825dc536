/*
 * Connects the engine's Host calls to a FormView. Status text, errors, questions and closing go
 * straight to the view or to the injected close callback. The progress bar keeps a logical maximum
 * and position that may leave the bar's range and are shown clamped. ProcessEvents throttles calls
 * into the view using the injected millisecond clock.
 */
#include "form_host.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "layout.h"

namespace zun::form {
namespace {

// A steady clock never goes backwards, so the interval test in ProcessEvents cannot see a negative
// gap from it.
int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FormHost::FormHost(FormView& view, std::function<void()> close_window,
                   std::function<int64_t()> now_ms)
    : view_(view),
      close_window_(std::move(close_window)),
      now_ms_(now_ms ? std::move(now_ms) : SteadyMilliseconds) {}

void FormHost::BeginRun() {
  // Clearing last_events_ makes the next ProcessEvents call reach the view at once.
  last_events_.reset();
  max_ = 0;
  position_ = 0;
  ShowProgress();
}

void FormHost::ProcessEvents() {
  const int64_t now = now_ms_();
  // E.g. with the last call at 1000 and an interval of 40, a call at 1039 returns at once and a
  // call at 1040 reaches the view.
  if (last_events_ && now - *last_events_ < kEventInterval) return;
  view_.ProcessEvents();
  // The clock is read again after the view returns, so the interval counts from the end of event
  // handling.
  last_events_ = now_ms_();
}

void FormHost::SetStatus(const std::string& text) {
  view_.SetText(keys::kStatus, text);
  view_.Repaint(keys::kStatus);
}

void FormHost::SetProgressMax(int max) {
  max_ = max;
  ShowProgress();
}

void FormHost::SetProgressPosition(int position) {
  position_ = position;
  ShowProgress();
}

void FormHost::StepProgress() {
  ++position_;
  ShowProgress();
}

void FormHost::ShowError(const std::string& text) { view_.ShowError(text); }

bool FormHost::Ask(const std::string& question) { return view_.Ask(question); }

void FormHost::CloseMainWindow() { close_window_(); }

void FormHost::ShowProgress() {
  // A bar whose maximum equals its minimum shows a "busy" animation in some toolkits, so an
  // empty run keeps a range of one and shows nothing done.
  const int max = std::max(max_, 0);
  // E.g. a max of 0 shows range 1 at position 0; a max of 2 with position 3 shows 2 of 2; a
  // negative position shows 0.
  view_.SetProgress(keys::kProgress, std::max(max, 1), std::clamp(position_, 0, max));
}

}  // namespace zun::form
