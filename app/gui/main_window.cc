/*
 * Builds the main window and its report viewer from the layout table, and serves the form as its
 * view. All controls, including the window itself and the viewer's, go into one map keyed by name,
 * and every FormView method looks its control up there and casts it to the widget type it needs.
 * The constructor keeps a set order: controls first, then the viewer, then the form, then the
 * signal connections, then fitting to the screen. Button clicks, tab changes and list selections
 * reach the form only through ConnectControls. Message boxes and pickers go to the injected
 * Dialogs, or to a QtDialogs the window creates and owns when none is passed.
 */
#include "main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>

#include "dialogs.h"
#include "file_filter.h"
#include "layout.h"
#include "util/os.h"
#include "window_style.h"

namespace zun::gui {
namespace {

namespace keys = form::keys;

// Text crosses between the form and Qt only through this and toStdString, so the form's strings
// are UTF-8 on both sides.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// While installed on the application, swallows the operator's input to every window: mouse
// buttons, the wheel, keys and touches.
class InputSwallower : public QObject {
 protected:
  // Returning true stops the event before it reaches any object; everything else, such as paint,
  // resize and close events, returns false and goes on.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

ReportViewer::ReportViewer(QWidget* parent, ControlMap& controls) : QDialog(parent) {
  setWindowFlags(kFixedWindowFlags | Qt::Dialog);
  // The viewer adds its controls to the window's map, so the form reaches them by key like any
  // other control.
  BuildControls(*this, keys::kReportViewer, controls);
}

MainWindow::MainWindow(Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | kFixedWindowFlags), dialogs_(dialogs) {
  // dialogs_ always points at the Dialogs in use; own_dialogs_ holds it only when the window made
  // it.
  if (!dialogs_) {
    own_dialogs_ = std::make_unique<QtDialogs>(this);
    dialogs_ = own_dialogs_.get();
  }
  BuildControls(*this, keys::kMainWindow, controls_);
  viewer_ = new ReportViewer(this, controls_);
  // This runs before ConnectControls, so any currentChanged it emits reaches no form while form_
  // is still null.
  Find<QTabWidget>(keys::kPages)->setCurrentIndex(0);
  form_ = std::make_unique<form::MainForm>(*this, os::ProgramDir());
  ConnectControls();
  // Without a screen the window keeps the table's size and dpi_ stays at kTableDpi.
  if (QScreen* own = screen()) FitToWorkArea(own->availableGeometry());
}

void MainWindow::FitToWorkArea(const QRect& work) {
  // The frame the system draws around the window: known once it is shown; before, a title bar
  // of the style's height is allowed for.
  QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isEmpty()) frame = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const form::ControlDef& table = form::Control(keys::kMainWindow);
  // FittingDpi is given the outer size at a trial DPI, rounded to the nearest pixel; at kTableDpi
  // itself (w * T + T / 2) / T is exactly w, so an area large enough leaves the table's size
  // untouched.
  dpi_ = form::FittingDpi(form::kTableDpi, {work.width(), work.height()}, [&](int dpi) {
    return form::PixelSize{
        (table.width * dpi + form::kTableDpi / 2) / form::kTableDpi + frame.width(),
        (table.height * dpi + form::kTableDpi / 2) / form::kTableDpi + frame.height()};
  });
  PlaceControls(*this, keys::kMainWindow, controls_, dpi_);
  // Wholly inside the area: its bottom (the save folder, the merge button, the progress bar)
  // must not be off screen.
  const QRect outer = frameGeometry();
  // Clamped between the area's left edge and the last position that still fits. With left 100,
  // width 683, window 600 and frame 0, the limit is 183, so 300 becomes 183 and 50 becomes 100.
  // max is applied last, so a window wider than the area keeps its left edge inside.
  const int x = std::max(work.left(), std::min(outer.left(), work.left() + work.width() -
                                                                 size().width() - frame.width()));
  const int y = std::max(work.top(), std::min(outer.top(), work.top() + work.height() -
                                                               size().height() - frame.height()));
  if (x != outer.left() || y != outer.top()) move(x, y);
}

MainWindow::~MainWindow() {
  // The controls outlive the form by a moment (Qt deletes them after this body and the
  // members); what they report while they go must not reach it.
  for (const auto& [key, widget] : controls_) {
    // The map also holds the window under its own key, and that entry is skipped.
    if (widget != this) widget->disconnect(this);
  }
}

void MainWindow::ConnectControls() {
  for (const form::ControlDef& row : form::Controls()) {
    // Only buttons and picker buttons forward clicks; other kinds connect below or not at all.
    if (row.kind != form::ControlKind::kButton && row.kind != form::ControlKind::kPickerButton) {
      continue;
    }
    connect(Find<QAbstractButton>(row.key), &QAbstractButton::clicked, this,
            [this, key = std::string(row.key)] { form_->OnClicked(key); });
  }
  connect(Find<QTabWidget>(keys::kPages), &QTabWidget::currentChanged, this,
          [this] { form_->OnTabChanged(); });
  connect(Find<QListWidget>(keys::kTextPairList), &QListWidget::itemSelectionChanged, this,
          [this] { form_->OnPairSelected(); });
}

QWidget* MainWindow::control(std::string_view key) const {
  // An unknown key gives nullptr rather than an error.
  auto found = controls_.find(key);
  return found == controls_.end() ? nullptr : found->second;
}

template <typename W>
W* MainWindow::Find(std::string_view key) const {
  // nullptr when the key is missing or the control is of another type.
  return qobject_cast<W*>(control(key));
}

std::string MainWindow::Text(std::string_view key) const {
  // The types are tried in order; a top-level widget such as the window or the viewer gives its
  // title, and anything else gives an empty string.
  QWidget* widget = control(key);
  if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title().toStdString();
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) return box->toPlainText().toStdString();
  return widget && widget->isWindow() ? widget->windowTitle().toStdString() : std::string();
}

void MainWindow::SetText(std::string_view key, const std::string& text) {
  QWidget* widget = control(key);
  if (auto* field = qobject_cast<QLineEdit*>(widget)) field->setText(Q(text));
  if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(Q(text));
  if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(Q(text));
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) box->setPlainText(Q(text));
  // The checks are not chained with else: a widget of none of these kinds is left as it was.
  if (widget && widget->isWindow()) widget->setWindowTitle(Q(text));
}

void MainWindow::Repaint(std::string_view key) {
  // repaint() draws at once, so the change shows even while a long run keeps control away from the
  // event loop.
  if (QWidget* widget = control(key)) widget->repaint();
}

bool MainWindow::Checked(std::string_view key) const {
  auto* box = Find<QCheckBox>(key);
  // A missing box reads as unchecked and a missing spin box as 0.
  return box && box->isChecked();
}

int MainWindow::Value(std::string_view key) const {
  auto* spin = Find<QSpinBox>(key);
  return spin ? spin->value() : 0;
}

void MainWindow::SetEnabled(std::string_view key, bool enabled) {
  if (QWidget* widget = control(key)) widget->setEnabled(enabled);
}

void MainWindow::SetLines(std::string_view key, const std::vector<std::string>& lines) {
  auto* list = Find<QListWidget>(key);
  list->clear();
  for (const std::string& line : lines) list->addItem(Q(line));
}

void MainWindow::AddLine(std::string_view key, const std::string& line) {
  Find<QListWidget>(key)->addItem(Q(line));
}

void MainWindow::RemoveLine(std::string_view key, int index) {
  auto* list = Find<QListWidget>(key);
  // Removing the line would otherwise select its neighbour and report a selection.
  const QSignalBlocker block(list);
  // takeItem gives nullptr for an index out of range, and deleting nullptr does nothing.
  delete list->takeItem(index);
  list->clearSelection();
  list->setCurrentRow(-1);
}

int MainWindow::SelectedLine(std::string_view key) const {
  auto* list = Find<QListWidget>(key);
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // -1 means no line is selected; otherwise the row of the first selected item.
  return selected.isEmpty() ? -1 : list->row(selected.front());
}

void MainWindow::SetProgress(std::string_view key, int max, int position) {
  auto* bar = Find<QProgressBar>(key);
  bar->setRange(0, max);
  bar->setValue(position);
}

void MainWindow::ShowError(const std::string& text) { dialogs_->Error(Q(text)); }

void MainWindow::ShowInfo(const std::string& text) { dialogs_->Info(Q(text)); }

bool MainWindow::Ask(const std::string& question) { return dialogs_->Question(Q(question)); }

std::string MainWindow::PickFile(const std::string& filter, const std::string& start_folder) {
  // QtFileFilter turns the form's filter into Qt's form, for example "ID.DB (id.db)".
  return dialogs_->PickFile(QtFileFilter(Q(filter)), Q(start_folder)).toStdString();
}

std::string MainWindow::PickFolder(const std::string& title, const std::string& start_folder) {
  return dialogs_->PickFolder(Q(title), Q(start_folder)).toStdString();
}

void MainWindow::ShowModal(std::string_view key) {
  // exec() blocks until the dialog is closed.
  if (auto* dialog = Find<QDialog>(key)) dialog->exec();
}

void MainWindow::SetBusy(bool busy) {
  if (busy) {
    // Qt stacks override cursors, so each SetBusy(true) needs a matching SetBusy(false) for the
    // normal cursor to return.
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void MainWindow::ProcessEvents() { QApplication::processEvents(); }

void MainWindow::DiscardInput() {
  // What the window system and Qt's own queue still hold is handed out now, with the input
  // swallowed on its way; repaints and a close go through.
  InputSwallower swallower;
  // Installed on the application, so it sees the events of every object, not just this window's.
  qApp->installEventFilter(&swallower);
  QApplication::processEvents(QEventLoop::AllEvents);
  // It must be removed before the local swallower is destroyed at the end of the method.
  qApp->removeEventFilter(&swallower);
}

void MainWindow::Close() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // When the form refuses, the event is ignored and the window stays open; without a form the
  // close is always accepted.
  if (form_ && !form_->OnCloseRequested()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace zun::gui
