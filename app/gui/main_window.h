// TForm1: the main window. Tab "数据合并" gathers the paths and options of a merge run and starts
// it; tab "文本设置" edits the text-file pairs; tab "数据修正" checks and repairs one character
// data database. The window owns the one merge engine of the program, so the collision lists
// and the serial counters carry over from one run to the next.
//
// The fourteen source paths are read from "!Config.ini" in the program's folder when the window
// is created, change in memory only when their pickers are used, and are written back at every
// merge command. The text pairs are read from "Config.ini" there when the window is created and
// written back by "保存(&S)". Message boxes and pickers go through Dialogs.
//
// Everything runs on the window's thread. During a run the engine lets the window handle its
// events, so the other controls stay usable; closing the window then stops the run at its next
// check and ends the program.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "path_rows.h"
#include "path_settings.h"
#include "util/clock.h"
#include "util/host.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace zun {
class TMergeEngine;
struct TMergeSettings;
}  // namespace zun

namespace zun::gui {

class Dialogs;
class GuiHost;
class TfrmViewLog;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `dialogs` answers the message boxes and pickers (Qt's own when null); it must outlive the
  // window.
  explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The merge command of "开始合并(&S)": stores the fourteen paths, then runs the merge with the
  // settings of the controls.
  void StartMerge();
  // "合并日志(&O)": fills the report viewer from the engine's lists and shows it modally.
  void ShowRenameReports();
  // A tab change: refills the text-pair list box.
  void PageControl1Change();
  // Tab "文本设置": a list line selected, delete, add, save.
  void ListBox1Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  // Tab "数据修正": check, repair.
  void Button6Click();
  void Button7Click();

  // The merge settings as the controls give them.
  TMergeSettings SettingsFromControls() const;

  TMergeEngine& engine() { return *engine_; }
  GuiHost& host() { return *host_; }
  TfrmViewLog& viewer() { return *viewer_; }
  // The fourteen path values as last loaded or picked (what the next merge command stores).
  const PathSettings& stored_paths() const { return stored_paths_; }
  bool running() const { return running_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // One path field of tab "数据合并".
  struct PathRow {
    const PathFieldDef* def = nullptr;
    QLineEdit* edit = nullptr;
  };

  void BuildMergeTab(QWidget* page);
  void BuildTextTab(QWidget* page);
  void BuildRepairTab(QWidget* page);
  void AddPathRow(QWidget* group, size_t row);
  void PickPath(const PathRow& row);
  void LoadTextPairs();
  void CloseForGood();
  // Shows an error's text in the error box; `what` is UTF-8.
  void ShowErrorText(const char* what);

  Dialogs* dialogs_;
  std::unique_ptr<Dialogs> own_dialogs_;
  SystemClock clock_;
  NullHost repair_host_;  // the check and the repair do not yield to the window
  std::unique_ptr<GuiHost> host_;
  std::unique_ptr<TMergeEngine> engine_;
  TfrmViewLog* viewer_ = nullptr;
  PathSettings stored_paths_;
  bool running_ = false;
  bool closing_for_good_ = false;

  QTabWidget* page_control_ = nullptr;
  std::array<PathRow, kPathRowCount> path_rows_;
  QLineEdit* setup_path_ = nullptr;
  QCheckBox* clean_characters_ = nullptr;
  QSpinBox* clean_char_days_ = nullptr;
  QSpinBox* clean_char_level_ = nullptr;
  QCheckBox* clean_accounts_ = nullptr;
  QSpinBox* clean_account_days_ = nullptr;
  QCheckBox* clean_empty_accounts_ = nullptr;
  QCheckBox* clean_deleted_chars_ = nullptr;
  QCheckBox* delete_copied_items_ = nullptr;
  QCheckBox* renumber_items_ = nullptr;
  QCheckBox* companion_edition_ = nullptr;
  QCheckBox* merge_paid_list_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* merge_button_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* notice_ = nullptr;

  QLineEdit* text_primary_ = nullptr;
  QLineEdit* text_secondary_ = nullptr;
  QListWidget* list_box1_ = nullptr;
  QPushButton* button3_ = nullptr;

  QLineEdit* edit17_ = nullptr;
  QPushButton* button7_ = nullptr;
};

}  // namespace zun::gui
