// How the merge engine reaches the main window: the status line, the progress bar, message
// boxes, pending events and the "window closed during a run" flag.
//
// ProcessEvents is called every fifth account record and after every record of a database scan,
// so it lets Qt handle events at most every kEventInterval milliseconds (and at the first call
// after BeginRun): a large merge is not slowed by repainting.
#pragma once

#include <QElapsedTimer>
#include <functional>
#include <string>

#include "util/host.h"

class QLabel;
class QProgressBar;

namespace zun::gui {

class Dialogs;

class GuiHost : public Host {
 public:
  static constexpr qint64 kEventInterval = 40;

  // The label, the bar and the dialogs must outlive the host. `close_window` closes the main
  // window for good (a cancelled run ends the program).
  GuiHost(QLabel& status, QProgressBar& progress, Dialogs& dialogs,
          std::function<void()> close_window);

  // A run starts: the next ProcessEvents handles events at once.
  void BeginRun() { since_events_.invalidate(); }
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
  void CloseMainWindow() override;

  // The bar's logical state: the position may run past the maximum (the passes step once more
  // for a last partial group of five); the bar shows it clamped.
  int progress_max() const { return max_; }
  int progress_position() const { return position_; }

 private:
  void ShowProgress();

  QLabel& status_;
  QProgressBar& progress_;
  Dialogs& dialogs_;
  std::function<void()> close_window_;
  QElapsedTimer since_events_;
  bool terminating_ = false;
  int max_ = 0;
  int position_ = 0;
};

}  // namespace zun::gui
