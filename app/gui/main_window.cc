#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <exception>

#include "dialogs.h"
#include "gui_host.h"
#include "log_viewer.h"
#include "merge/merge_engine.h"
#include "pickers.h"
#include "repair/check_repair.h"
#include "sidedata/text_merge.h"
#include "util/error.h"
#include "util/os.h"
#include "window_style.h"

namespace zun::gui {
namespace {

constexpr char kTextPairsFile[] = "Config.ini";
constexpr char kBuild[] = "2010/09/01";

std::string Text(const QLineEdit* field) { return field->text().toStdString(); }

QString LinePair(const std::string& primary, const std::string& secondary) {
  return QString::fromStdString(primary + " <== " + secondary);
}

}  // namespace

TForm1::TForm1(Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | kFixedWindowFlags), dialogs_(dialogs) {
  if (!dialogs_) {
    own_dialogs_ = std::make_unique<QtDialogs>(this);
    dialogs_ = own_dialogs_.get();
  }
  setObjectName(QStringLiteral("Form1"));
  setFont(WindowFont());
  setStyleSheet(QString::fromUtf8(kGroupBoxStyleSheet));
  setFixedSize(720, 458);

  page_control_ = new QTabWidget(this);
  page_control_->setObjectName(QStringLiteral("PageControl1"));
  page_control_->setGeometry(0, 0, 720, 458);
  // Without the frame around the pages they keep the height their controls need (to y 429).
  page_control_->setDocumentMode(true);
  const char* tabs[3] = {"数据合并", "文本设置", "数据修正"};
  QWidget* pages[3];
  for (int k = 0; k < 3; ++k) {
    pages[k] = new QWidget;
    page_control_->addTab(pages[k], QString::fromUtf8(tabs[k]));
  }
  BuildMergeTab(pages[0]);
  BuildTextTab(pages[1]);
  BuildRepairTab(pages[2]);
  page_control_->setCurrentIndex(0);
  connect(page_control_, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);

  host_ = std::make_unique<GuiHost>(*status_, *progress_, *dialogs_, [this] { CloseForGood(); });
  engine_ = std::make_unique<TMergeEngine>(*host_, clock_);
  viewer_ = new TfrmViewLog(this);

  LoadTextPairs();
  setWindowTitle(QStringLiteral("TAVO英雄版数据合并(Build %1)").arg(QString::fromUtf8(kBuild)));
  notice_->setText(QStringLiteral("注意:此程序只适用于2009-11-10之后的Q5"));
  notice_->adjustSize();

  stored_paths_ = LoadPathSettings(os::ProgramDir() + kPathSettingsFile);
  for (const PathRow& row : path_rows_) {
    if (row.def->key != kPathKeyCount) {
      row.edit->setText(QString::fromStdString(stored_paths_[row.def->key]));
    }
  }
}

TForm1::~TForm1() = default;

void TForm1::LoadTextPairs() {
  try {
    // A line that is not a pair stays, shown as it is: saving the pairs must not lose it. The
    // merge refuses such a pair before anything is deleted.
    engine_->text_pairs() =
        TextPairs::Load(os::ProgramDir() + kTextPairsFile, TextPairs::BadLines::kKeep);
  } catch (const std::exception& e) {
    ShowErrorText(e.what());
  }
}

void TForm1::ShowErrorText(const char* what) { dialogs_->Error(QString::fromUtf8(what)); }

TMergeSettings TForm1::SettingsFromControls() const {
  TMergeSettings s;
  for (const PathRow& row : path_rows_) s.*(row.def->setting) = Text(row.edit);
  s.SetupPath = Text(setup_path_);
  s.boCleanCharacters = clean_characters_->isChecked();
  s.nCleanCharDays = clean_char_days_->value();
  s.nCleanCharLevel = clean_char_level_->value();
  s.boCleanAccounts = clean_accounts_->isChecked();
  s.nCleanAccountDays = clean_account_days_->value();
  s.boCleanEmptyAccounts = clean_empty_accounts_->isChecked();
  s.boCleanDeletedChars = clean_deleted_chars_->isChecked();
  s.boDeleteCopiedItems = delete_copied_items_->isChecked();
  s.boRenumberItems = renumber_items_->isChecked();
  s.boCompanionEdition = companion_edition_->isChecked();
  s.boMergePaidList = merge_paid_list_->isChecked();
  return s;
}

void TForm1::PickPath(const PathRow& row) {
  const QString chosen = row.def->filter ? PickFile(*dialogs_, QString::fromUtf8(row.def->filter))
                                         : PickFolder(*dialogs_);
  row.edit->setText(chosen);
  if (row.def->key != kPathKeyCount) stored_paths_[row.def->key] = Text(row.edit);
}

void TForm1::StartMerge() {
  if (running_) return;
  try {
    SavePathSettings(os::ProgramDir() + kPathSettingsFile, stored_paths_);
  } catch (const std::exception& e) {
    ShowErrorText(e.what());
    return;
  }
  const TMergeSettings settings = SettingsFromControls();

  running_ = true;
  merge_button_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  host_->BeginRun();
  QString failure;
  try {
    engine_->StartMerge(settings);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  running_ = false;
  QApplication::restoreOverrideCursor();
  merge_button_->setEnabled(true);
  if (!failure.isEmpty()) dialogs_->Error(failure);
  // The operator closed the window while the run went on past its last check.
  if (host_->IsTerminating() && !closing_for_good_) CloseForGood();
}

void TForm1::CloseForGood() {
  closing_for_good_ = true;
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_ && !closing_for_good_) {
    // The run notices the flag at its next check and closes the window itself, after it has
    // closed its files.
    host_->SetTerminating();
    event->ignore();
    return;
  }
  event->accept();
}

void TForm1::ShowRenameReports() {
  viewer_->Fill(engine_->AccountRenames(), engine_->CharacterRenames(), engine_->GuildRenames());
  viewer_->ShowLeftOut(engine_->stats());
  viewer_->exec();
}

void TForm1::PageControl1Change() {
  list_box1_->clear();
  const TextPairs& pairs = engine_->text_pairs();
  for (size_t k = 0; k < pairs.primary.size(); ++k) {
    list_box1_->addItem(LinePair(pairs.primary[k], pairs.secondary[k]));
  }
}

void TForm1::ListBox1Click() {
  if (!list_box1_->selectedItems().isEmpty()) button3_->setEnabled(true);
}

void TForm1::Button3Click() {
  const QList<QListWidgetItem*> selected = list_box1_->selectedItems();
  if (selected.isEmpty()) return;
  const int k = list_box1_->row(selected.front());
  TextPairs& pairs = engine_->text_pairs();
  if (k < 0 || static_cast<size_t>(k) >= pairs.primary.size()) return;
  pairs.primary.erase(pairs.primary.begin() + k);
  pairs.secondary.erase(pairs.secondary.begin() + k);
  {
    // Removing the line would otherwise select its neighbour and enable the button again.
    const QSignalBlocker block(list_box1_);
    delete list_box1_->takeItem(k);
    list_box1_->clearSelection();
    list_box1_->setCurrentRow(-1);
  }
  button3_->setEnabled(false);
}

void TForm1::Button4Click() {
  if (text_primary_->text().isEmpty() || text_secondary_->text().isEmpty()) return;
  TextPairs& pairs = engine_->text_pairs();
  pairs.primary.push_back(Text(text_primary_));
  pairs.secondary.push_back(Text(text_secondary_));
  list_box1_->addItem(LinePair(pairs.primary.back(), pairs.secondary.back()));
}

void TForm1::Button5Click() {
  try {
    engine_->text_pairs().Save(os::ProgramDir() + kTextPairsFile);
  } catch (const std::exception& e) {
    ShowErrorText(e.what());
  }
}

void TForm1::Button6Click() {
  CheckResult result;
  try {
    result = CheckCharacterData(Text(edit17_));
  } catch (const std::exception& e) {
    ShowErrorText(e.what());
    return;
  }
  switch (result.outcome) {
    case CheckOutcome::kNothing:
      break;
    case CheckOutcome::kInvalid:
      dialogs_->Info(QStringLiteral("检查到Zun.DB中有无效数据,点击修复按钮进行修复!"));
      button7_->setEnabled(true);
      break;
    case CheckOutcome::kClean:
      dialogs_->Info(QStringLiteral("没有检测到错误!"));
      break;
  }
}

void TForm1::Button7Click() {
  const std::string path = Text(edit17_);
  if (path.empty()) {
    button7_->setEnabled(false);
    return;
  }
  // A source that cannot be opened is reported and leaves the button as it was; a repair that
  // fails part way disables it all the same.
  if (!os::File::Open(path, os::File::Mode::kRead)) {
    ShowErrorText(("无法打开文件: " + path + " (" + os::LastErrorText() + ")").c_str());
    return;
  }
  try {
    RepairCharacterData(path, os::ProgramDir(), {&clock_, &repair_host_});
    dialogs_->Info(QStringLiteral("修复成功,修复后的Zun.DB和Hum.DB保存在程序相同的目录中"));
  } catch (const std::exception& e) {
    ShowErrorText(e.what());
  }
  button7_->setEnabled(false);
}

}  // namespace zun::gui
