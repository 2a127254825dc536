// How the merge engine reaches the main window: the status line, the progress bar, message
// boxes, pending events and the "window closed during a run" flag.
//
// ProcessEvents is called every fifth account record and after every record of a database scan,
// so it lets the view handle events at most every kEventInterval milliseconds (and at the first
// call after BeginRun): a large merge is not slowed by repainting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "form_view.h"
#include "util/host.h"

namespace zun::form {

class FormHost : public Host {
 public:
  static constexpr int64_t kEventInterval = 40;

  // A steady clock in milliseconds (the steady system clock when null). The view must outlive
  // the host. `close_window` closes the main window for good (a cancelled run ends the program).
  FormHost(FormView& view, std::function<void()> close_window,
           std::function<int64_t()> now_ms = nullptr);

  // A run starts: the next ProcessEvents handles events at once, and the bar shows nothing
  // done until the run sizes it.
  void BeginRun();
  // The operator closed the main window; a run under way stops at its next check.
  void SetTerminating() { terminating_ = true; }

  void ProcessEvents() override;
  bool IsTerminating() override { return terminating_; }
  // Shows the text at once, without waiting for the next ProcessEvents.
  void SetStatus(const std::string& text) override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void StepProgress() override;
  void ShowError(const std::string& text) override;
  bool Ask(const std::string& question) override;
  void CloseMainWindow() override;

  // The bar's logical state: the position may run past the maximum (the passes step once more
  // for a last partial group of five); the bar shows it clamped.
  int progress_max() const { return max_; }
  int progress_position() const { return position_; }

 private:
  void ShowProgress();

  FormView& view_;
  std::function<void()> close_window_;
  std::function<int64_t()> now_ms_;
  std::optional<int64_t> last_events_;
  bool terminating_ = false;
  int max_ = 0;
  int position_ = 0;
};

}  // namespace zun::form
