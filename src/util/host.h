// How the core reaches whoever runs it (the window, the command line, a test): progress, status
// text, letting the window handle pending events, the "application is closing" flag and the
// operator's message boxes and questions. The core never includes a window toolkit header.
#pragma once

#include <string>

namespace zun {

class Host {
 public:
  virtual ~Host() = default;

  // Let the window repaint and handle clicks. Called often; must be cheap.
  virtual void ProcessEvents() {}
  // True once the operator closed the main window during a run.
  virtual bool IsTerminating() { return false; }
  // The status line (UTF-8).
  virtual void SetStatus(const std::string& /*text*/) {}
  // The progress bar.
  virtual void SetProgressMax(int /*max*/) {}
  virtual void SetProgressPosition(int /*position*/) {}
  virtual void StepProgress() {}
  // A message box with the title "错误", the error icon and an OK button (UTF-8 text).
  virtual void ShowError(const std::string& /*text*/) {}
  // A question with the buttons Yes and No, No by default (UTF-8 text): true for Yes. A host
  // that asks nobody goes on, and reports what it went on without by other means.
  virtual bool Ask(const std::string& /*question*/) { return true; }
  // Closes the main window (a cancelled run ends the program).
  virtual void CloseMainWindow() {}
};

// A host that does nothing: command-line batch work and tests.
class NullHost : public Host {};

}  // namespace zun
