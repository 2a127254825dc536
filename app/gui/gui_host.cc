#include "gui_host.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <utility>

#include "dialogs.h"

namespace zun::gui {

GuiHost::GuiHost(QLabel& status, QProgressBar& progress, Dialogs& dialogs,
                 std::function<void()> close_window)
    : status_(status),
      progress_(progress),
      dialogs_(dialogs),
      close_window_(std::move(close_window)) {}

void GuiHost::ProcessEvents() {
  if (since_events_.isValid() && since_events_.elapsed() < kEventInterval) return;
  QApplication::processEvents();
  since_events_.start();
}

void GuiHost::SetStatus(const std::string& text) {
  status_.setText(QString::fromStdString(text));
  status_.repaint();
}

void GuiHost::SetProgressMax(int max) {
  max_ = max;
  ShowProgress();
}

void GuiHost::SetProgressPosition(int position) {
  position_ = position;
  ShowProgress();
}

void GuiHost::StepProgress() {
  ++position_;
  ShowProgress();
}

void GuiHost::ShowError(const std::string& text) { dialogs_.Error(QString::fromStdString(text)); }

void GuiHost::CloseMainWindow() { close_window_(); }

void GuiHost::ShowProgress() {
  // A bar whose maximum equals its minimum shows Qt's "busy" animation, so an empty run keeps a
  // range of one and shows nothing done.
  const int max = std::max(max_, 0);
  progress_.setRange(0, std::max(max, 1));
  progress_.setValue(std::clamp(position_, 0, max));
}

}  // namespace zun::gui
