// The command line's host: status texts and a progress bar on standard error when it is a
// terminal, Ctrl-C, SIGTERM and SIGHUP as "the application is closing" (os::WatchInterrupt), and
// message boxes kept for the caller.
//
// For tests of interrupted runs: with ZUNMERGE_PAUSE_AT set to a status text, the process stops
// itself (SIGSTOP) as soon as the run shows that status, so that a test can kill it at exactly
// that stage.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "util/host.h"

namespace zun {

class CliHost : public Host {
 public:
  // show_progress: draw status lines and the bar (only when standard error is a terminal).
  explicit CliHost(bool show_progress);
  ~CliHost() override;

  void ProcessEvents() override {}
  bool IsTerminating() override;
  void SetStatus(const std::string& text) override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void StepProgress() override;
  void ShowError(const std::string& text) override { errors_.push_back(text); }

  const std::vector<std::string>& errors() const { return errors_; }
  // Clears the progress line before the summary is printed.
  void Finish();

 private:
  void Draw(bool force);

  bool show_;
  int max_ = 0;
  int position_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
  std::vector<std::string> errors_;
};

}  // namespace zun
