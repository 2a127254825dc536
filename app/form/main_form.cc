#include "main_form.h"

#include <exception>
#include <utility>

#include "layout.h"
#include "merge/merge_engine.h"
#include "merge/setting_keys.h"
#include "path_rows.h"
#include "pickers.h"
#include "repair/check_repair.h"
#include "report_viewer.h"
#include "sidedata/text_merge.h"
#include "util/disk_env.h"
#include "util/os.h"

namespace zun::form {
namespace {

constexpr char kTextPairsFile[] = "Config.ini";
constexpr char kTextFileFilter[] = "文本文件|*.txt";
constexpr char kZunDbFilter[] = "Zun.db|Zun.db";

std::string LinePair(const std::string& primary, const std::string& secondary) {
  return primary + " <== " + secondary;
}

// The picker buttons of tabs "文本设置" and "数据修正" and the fields they fill.
struct OtherPicker {
  const char* button;
  const char* field;
  const char* filter;
};
constexpr OtherPicker kOtherPickers[] = {
    {keys::kTextPrimaryButton, keys::kTextPrimaryPath, kTextFileFilter},
    {keys::kTextSecondaryButton, keys::kTextSecondaryPath, kTextFileFilter},
    {keys::kRepairPathButton, keys::kRepairPath, kZunDbFilter},
};

}  // namespace

std::string RepairDoneMessage(const std::string& program_dir) {
  return "修复成功,修复后的Zun.DB和Hum.DB保存在程序相同的目录中:\n" + program_dir;
}

MainForm::MainForm(FormView& view, std::string program_dir, std::function<int64_t()> now_ms,
                   const Clock* clock)
    : view_(view),
      program_dir_(std::move(program_dir)),
      clock_(clock ? *clock : system_clock_),
      host_(
          view, [this] { CloseForGood(); }, std::move(now_ms)),
      engine_(std::make_unique<TMergeEngine>(host_, clock_)) {
  LoadTextPairs();
  stored_paths_ = LoadPathSettings(program_dir_ + kPathSettingsFile);
  for (const PathFieldDef& row : kPathRows) {
    if (row.key != kPathKeyCount) view_.SetText(row.name, stored_paths_[row.key]);
  }
}

MainForm::~MainForm() = default;

void MainForm::LoadTextPairs() {
  try {
    // A line that is not a pair stays, shown as it is: saving the pairs must not lose it. The
    // merge refuses such a pair before anything is deleted.
    engine_->text_pairs() =
        TextPairs::Load(program_dir_ + kTextPairsFile, TextPairs::BadLines::kKeep);
  } catch (const std::exception& e) {
    view_.ShowError(e.what());
  }
}

TMergeSettings MainForm::SettingsFromView() const {
  TMergeSettings s;
  for (const PathFieldDef& row : kPathRows) s.*(row.setting) = view_.Text(row.name);
  s.SetupPath = view_.Text(keys::kSetupPath);
  // The options' check boxes and the numbers' spin boxes are keyed by the settings' names.
  for (const setting_keys::FlagKey& k : setting_keys::kFlagKeys) s.*k.field = view_.Checked(k.key);
  for (const setting_keys::NumberKey& k : setting_keys::kNumberKeys) {
    s.*k.field = view_.Value(k.key);
  }
  return s;
}

void MainForm::OnClicked(std::string_view key) {
  static constexpr struct {
    const char* key;
    void (MainForm::*handler)();
  } kButtons[] = {
      {keys::kMergeButton, &MainForm::OnMergeClicked},
      {keys::kReportButton, &MainForm::OnReportClicked},
      {keys::kSavePairsButton, &MainForm::OnSavePairsClicked},
      {keys::kAddPairButton, &MainForm::OnAddPairClicked},
      {keys::kDeletePairButton, &MainForm::OnDeletePairClicked},
      {keys::kCheckButton, &MainForm::OnCheckClicked},
      {keys::kRepairButton, &MainForm::OnRepairClicked},
  };
  for (const auto& button : kButtons) {
    if (key == button.key) return (this->*button.handler)();
  }
  OnPickerClicked(key);
}

void MainForm::OnPickerClicked(std::string_view button_key) {
  for (const PathFieldDef& row : kPathRows) {
    if (PathButtonKey(row) != button_key) continue;
    view_.SetText(row.name, row.filter ? PickFile(view_, row.filter) : PickFolder(view_));
    if (row.key != kPathKeyCount) stored_paths_[row.key] = view_.Text(row.name);
    return;
  }
  for (const OtherPicker& picker : kOtherPickers) {
    if (button_key == picker.button) view_.SetText(picker.field, PickFile(view_, picker.filter));
  }
}

void MainForm::OnMergeClicked() {
  // The run lets the window handle its events: a click that reaches the form meanwhile never
  // starts a second run inside the first.
  if (running_) return;
  try {
    SavePathSettings(program_dir_ + kPathSettingsFile, stored_paths_);
  } catch (const std::exception& e) {
    view_.ShowError(e.what());
    return;
  }
  const TMergeSettings settings = SettingsFromView();
  const std::string idle_status = view_.Text(keys::kStatus);

  running_ = true;
  view_.SetEnabled(keys::kMergeButton, false);
  view_.SetBusy(true);
  host_.BeginRun();
  std::string failure;
  TMergeEngine::Outcome outcome = TMergeEngine::Outcome::kRejected;
  try {
    outcome = engine_->StartMerge(settings);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // What the operator clicked or typed while the run held the window is dropped before the
  // merge button takes clicks again: a click on it would start the whole merge a second time.
  view_.DiscardInput();
  running_ = false;
  view_.SetBusy(false);
  view_.SetEnabled(keys::kMergeButton, true);
  // A run that was refused before it began leaves the window as it was.
  if (failure.empty() && outcome == TMergeEngine::Outcome::kRejected) {
    view_.SetText(keys::kStatus, idle_status);
  }
  if (!failure.empty()) view_.ShowError(failure);
  // The operator closed the window while the run went on past its last check.
  if (host_.IsTerminating() && !closing_for_good_) CloseForGood();
}

void MainForm::CloseForGood() {
  closing_for_good_ = true;
  view_.Close();
}

bool MainForm::OnCloseRequested() {
  if (running_ && !closing_for_good_) {
    // The run notices the flag at its next check and closes the window itself, after it has
    // closed its files.
    host_.SetTerminating();
    return false;
  }
  return true;
}

void MainForm::OnReportClicked() {
  FillReportViewer(view_, engine_->AccountRenames(), engine_->CharacterRenames(),
                   engine_->GuildRenames(), engine_->stats());
  view_.ShowModal(keys::kReportViewer);
}

void MainForm::OnTabChanged() {
  const TextPairs& pairs = engine_->text_pairs();
  std::vector<std::string> lines;
  for (size_t k = 0; k < pairs.primary.size(); ++k) {
    lines.push_back(LinePair(pairs.primary[k], pairs.secondary[k]));
  }
  view_.SetLines(keys::kTextPairList, lines);
}

void MainForm::OnPairSelected() {
  if (view_.SelectedLine(keys::kTextPairList) >= 0) {
    view_.SetEnabled(keys::kDeletePairButton, true);
  }
}

void MainForm::OnDeletePairClicked() {
  const int k = view_.SelectedLine(keys::kTextPairList);
  TextPairs& pairs = engine_->text_pairs();
  if (k < 0 || static_cast<size_t>(k) >= pairs.primary.size()) return;
  pairs.primary.erase(pairs.primary.begin() + k);
  pairs.secondary.erase(pairs.secondary.begin() + k);
  view_.RemoveLine(keys::kTextPairList, k);
  view_.SetEnabled(keys::kDeletePairButton, false);
}

void MainForm::OnAddPairClicked() {
  const std::string primary = view_.Text(keys::kTextPrimaryPath);
  const std::string secondary = view_.Text(keys::kTextSecondaryPath);
  if (primary.empty() || secondary.empty()) return;
  TextPairs& pairs = engine_->text_pairs();
  pairs.primary.push_back(primary);
  pairs.secondary.push_back(secondary);
  view_.AddLine(keys::kTextPairList, LinePair(primary, secondary));
}

void MainForm::OnSavePairsClicked() {
  try {
    // The window's own list beside the program: no run's fence applies.
    DiskEnv files = DiskEnv::Unfenced();
    engine_->text_pairs().Save(files, program_dir_ + kTextPairsFile);
  } catch (const std::exception& e) {
    view_.ShowError(e.what());
  }
}

void MainForm::OnCheckClicked() {
  const std::string path = view_.Text(keys::kRepairPath);
  CheckResult result;
  try {
    result = CheckCharacterData(path);
  } catch (const std::exception& e) {
    view_.ShowError(e.what());
    return;
  }
  const std::string invalid = "检查到Zun.DB中有无效数据,点击修复按钮进行修复!";
  switch (result.outcome) {
    case CheckOutcome::kNothing:
      break;
    case CheckOutcome::kInvalid:
      // A file cut short says where it ends.
      view_.ShowInfo(result.fault ? invalid + "\n" + result.fault->text : invalid);
      view_.SetEnabled(keys::kRepairButton, true);
      break;
    case CheckOutcome::kNotCharacterData:
      // Nothing a repair could copy: the button keeps its state.
      view_.ShowError(path + ": " + result.fault->text);
      break;
    case CheckOutcome::kClean:
      view_.ShowInfo("没有检测到错误!");
      break;
  }
}

void MainForm::OnRepairClicked() {
  const std::string path = view_.Text(keys::kRepairPath);
  if (path.empty()) {
    view_.SetEnabled(keys::kRepairButton, false);
    return;
  }
  // A source that cannot be opened is reported and leaves the button as it was; a repair that
  // fails part way disables it all the same.
  if (!os::File::Open(path, os::File::Mode::kRead)) {
    view_.ShowError("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
    return;
  }
  try {
    // The repair may change nothing but its output folder.
    DiskEnv files(RepairFence(program_dir_));
    RepairResult result = RepairCharacterData(path, program_dir_, {&clock_, &repair_host_, &files});
    // The program's folder may be one the operator never sees (an installation under the
    // user's hidden application data): it is named.
    const std::string done = RepairDoneMessage(program_dir_);
    view_.ShowInfo(result.cut_short ? done + "\n" + CutShortSummary(result) : done);
  } catch (const std::exception& e) {
    view_.ShowError(e.what());
  }
  view_.SetEnabled(keys::kRepairButton, false);
}

}  // namespace zun::form
