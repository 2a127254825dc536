// MainForm: the rules of the main window, over any view. Tab "数据合并" gathers the paths and
// options of a merge run and starts it; tab "文本设置" edits the text-file pairs; tab "数据修正"
// checks and repairs one character data database. The form owns the one merge engine of the
// program, so the collision lists and the serial counters carry over from one run to the next.
//
// The fourteen source paths are read from "!Config.ini" in the program's folder when the form
// is created, change in memory only when their pickers are used, and are written back at every
// merge command. The text pairs are read from "Config.ini" there when the form is created and
// written back by "保存(&S)".
//
// Everything runs on the window's thread. During a run the engine lets the view handle its
// events, so the other controls stay usable; closing the window then stops the run at its next
// check and ends the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "form_host.h"
#include "form_view.h"
#include "path_settings.h"
#include "util/clock.h"
#include "util/host.h"

namespace zun {
class TMergeEngine;
struct TMergeSettings;
}  // namespace zun

namespace zun::form {

// The message of a repair that went through: where its two files are.
std::string RepairDoneMessage(const std::string& program_dir);

class MainForm {
 public:
  // `view` has created the controls of the layout table and must outlive the form.
  // `program_dir` is the program's folder ending with a separator, where the settings live and
  // the repair writes its copies. `now_ms` is the host's steady clock (see FormHost). `clock` is
  // the "now" of the runs and the repair (the system clock when null); it must outlive the form.
  MainForm(FormView& view, std::string program_dir, std::function<int64_t()> now_ms = nullptr,
           const Clock* clock = nullptr);
  ~MainForm();
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // A click on the button `key` (a push button or a picker button): a view forwards every
  // button's click here, and the form runs the button's handler ("单独合并" has none).
  void OnClicked(std::string_view key);

  // A tab change: refills the text-pair list.
  void OnTabChanged();
  // Tab "文本设置": the list's selection changed.
  void OnPairSelected();
  // The operator asks to close the window. Answers whether it may close now; during a run it
  // may not: the run stops at its next check and then closes the window itself.
  bool OnCloseRequested();

  // The merge settings as the controls give them.
  TMergeSettings SettingsFromView() const;

  TMergeEngine& engine() { return *engine_; }
  FormHost& host() { return host_; }
  // The fourteen path values as last loaded or picked (what the next merge command stores).
  const PathSettings& stored_paths() const { return stored_paths_; }
  bool running() const { return running_; }

 private:
  // A picker button of any tab (its key).
  void OnPickerClicked(std::string_view button_key);
  // "开始合并(&S)": stores the fourteen paths, then runs the merge with the controls' settings.
  void OnMergeClicked();
  // "合并日志(&O)": fills the report viewer from the engine's lists and shows it modally.
  void OnReportClicked();
  // Tab "文本设置": delete, add, save.
  void OnDeletePairClicked();
  void OnAddPairClicked();
  void OnSavePairsClicked();
  // Tab "数据修正": check, repair.
  void OnCheckClicked();
  void OnRepairClicked();

  void LoadTextPairs();
  void CloseForGood();

  FormView& view_;
  std::string program_dir_;
  SystemClock system_clock_;
  const Clock& clock_;
  NullHost repair_host_;  // the check and the repair do not yield to the window
  FormHost host_;
  std::unique_ptr<TMergeEngine> engine_;
  PathSettings stored_paths_;
  bool running_ = false;
  bool closing_for_good_ = false;
};

}  // namespace zun::form
