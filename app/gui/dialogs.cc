/*
 * Shows Qt's modal message boxes and file dialogs for the window, each under an ArrowCursor so a
 * busy cursor set for a run becomes the arrow while the dialog waits.
 */
#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace zun::gui {
namespace {

// A dialog opened during a run (which shows the busy cursor) gets the arrow cursor while it is
// open.
class ArrowCursor {
 public:
  // Pushes only when some override cursor is already set, so outside a run the normal cursor is
  // untouched; the destructor pops exactly the one it pushed.
  ArrowCursor() : pushed_(QApplication::overrideCursor() != nullptr) {
    if (pushed_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~ArrowCursor() {
    if (pushed_) QApplication::restoreOverrideCursor();
  }
  // A copy would restore the cursor a second time.
  ArrowCursor(const ArrowCursor&) = delete;
  ArrowCursor& operator=(const ArrowCursor&) = delete;

 private:
  bool pushed_;
};

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  ArrowCursor arrow;
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

void QtDialogs::Error(const QString& text) {
  ShowBox(parent_, QMessageBox::Critical, QStringLiteral("错误"), text);
}

void QtDialogs::Info(const QString& text) {
  ShowBox(parent_, QMessageBox::Warning, QStringLiteral("信息"), text);
}

bool QtDialogs::Question(const QString& text) {
  ArrowCursor arrow;
  QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), text,
                  QMessageBox::Yes | QMessageBox::No, parent_);
  // No is both default and escape button, so Enter or Esc answers false.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::PickFile(const QString& filter, const QString& start_folder) {
  ArrowCursor arrow;
  return QFileDialog::getOpenFileName(parent_, QString(), start_folder, filter);
}

QString QtDialogs::PickFolder(const QString& title, const QString& start_folder) {
  ArrowCursor arrow;
  return QFileDialog::getExistingDirectory(parent_, title, start_folder, QFileDialog::ShowDirsOnly);
}

}  // namespace zun::gui
