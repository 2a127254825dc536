// MainWindow: the Qt view of the main window and of its report viewer. It creates the controls
// of the layout table, forwards the operator's actions to MainForm, and does what the form asks
// of a view; every rule of the window lives in the form. Message boxes and pickers go through
// Dialogs (Qt's own unless a test passes others).
#pragma once

#include <QDialog>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "control_builder.h"
#include "form_view.h"
#include "layout.h"
#include "main_form.h"

namespace zun::gui {

class Dialogs;

// The report viewer: the three collision lists and the left-out line, filled by the form.
class ReportViewer : public QDialog {
  Q_OBJECT

 public:
  ReportViewer(QWidget* parent, ControlMap& controls);
};

class MainWindow : public QWidget, public form::FormView {
  Q_OBJECT

 public:
  // `dialogs` answers the message boxes and pickers (Qt's own when null); it must outlive the
  // window. The form reads its settings from the program's folder.
  explicit MainWindow(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  form::MainForm& form() { return *form_; }
  ReportViewer& viewer() { return *viewer_; }
  // The control of the layout table named `key` (nullptr when there is none).
  QWidget* control(std::string_view key) const;
  // The DPI that scales the table's pixels (form::kTableDpi, Qt scaling its pixels to the
  // screen), or less where the window would not fit the available area of its screen otherwise.
  int dpi() const { return dpi_; }
  // Places the window again for the available area `work` (screen coordinates): shrunk, keeping
  // the table's proportions, until it fits with its frame, and moved into it. Done for the
  // screen's own available area when the window is created.
  void FitToWorkArea(const QRect& work);

  // form::FormView
  std::string Text(std::string_view key) const override;
  void SetText(std::string_view key, const std::string& text) override;
  void Repaint(std::string_view key) override;
  bool Checked(std::string_view key) const override;
  int Value(std::string_view key) const override;
  void SetEnabled(std::string_view key, bool enabled) override;
  void SetLines(std::string_view key, const std::vector<std::string>& lines) override;
  void AddLine(std::string_view key, const std::string& line) override;
  void RemoveLine(std::string_view key, int index) override;
  int SelectedLine(std::string_view key) const override;
  void SetProgress(std::string_view key, int max, int position) override;
  void ShowError(const std::string& text) override;
  void ShowInfo(const std::string& text) override;
  bool Ask(const std::string& question) override;
  std::string PickFile(const std::string& filter, const std::string& start_folder) override;
  std::string PickFolder(const std::string& title, const std::string& start_folder) override;
  void ShowModal(std::string_view key) override;
  void SetBusy(bool busy) override;
  void ProcessEvents() override;
  void DiscardInput() override;
  void Close() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  template <typename W>
  W* Find(std::string_view key) const;
  void ConnectControls();

  Dialogs* dialogs_;
  std::unique_ptr<Dialogs> own_dialogs_;
  ControlMap controls_;
  ReportViewer* viewer_ = nullptr;
  int dpi_ = form::kTableDpi;
  std::unique_ptr<form::MainForm> form_;
};

}  // namespace zun::gui
