// The controls of the main window's three tabs, at their fixed positions (x, y within the
// parent; width x height).
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <utility>

#include "main_window.h"
#include "pickers.h"
#include "window_style.h"

namespace zun::gui {
namespace {

// Fields, row labels, picker buttons and spin boxes all share this height, so each row lines up.
constexpr int kFieldHeight = 20;
constexpr int kCheckBoxHeight = 17;

// A label whose text starts at x, y.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromUtf8(name));
  // adjustSize makes the label exactly as wide as its text.
  label->adjustSize();
  label->move(x, y);
  return label;
}

// A label beside a field whose row starts at y: centred on the field's height.
QLabel* AddRowLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The label is one field tall with its text centred vertically, so it lines up with the field
  // beside it; its width comes from its text.
  label->setGeometry(x, y, label->sizeHint().width(), kFieldHeight);
  return label;
}

// A label that ends just before the field at field_x on the row starting at y.
QLabel* AddLabelBefore(QWidget* parent, const char* name, const QString& text, int field_x, int y) {
  // The label is placed at x 0 first so its width is known, then moved so it ends 2 px before the
  // field. With field_x 48 and width 40 it lands at 6; with width 60 it is held at 0.
  QLabel* label = AddRowLabel(parent, name, text, 0, y);
  label->move(std::max(0, field_x - 2 - label->width()), y);
  return label;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  // WindowText colours labels and ButtonText colours check boxes, so one call works for either
  // kind.
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

QLineEdit* AddField(QWidget* parent, const char* name, int x, int y, int width,
                    const QString& text = QString()) {
  auto* field = new QLineEdit(text, parent);
  field->setObjectName(QString::fromUtf8(name));
  // The height is always kFieldHeight; only the position and the width vary by row.
  field->setGeometry(x, y, width, kFieldHeight);
  return field;
}

// A flat picture button that opens a picker.
QToolButton* AddPickerButton(QWidget* parent, const QString& name, int x, int y, int width,
                             const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  // A flat folder-icon button as tall as a field; the tooltip is set only when a hint is given.
  button->setAutoRaise(true);
  button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
  button->setIconSize(QSize(16, 16));
  button->setGeometry(x, y, width, kFieldHeight);
  if (hint) button->setToolTip(QString::fromUtf8(hint));
  return button;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                       int width, int height) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(x, y, width, height);
  return button;
}

QCheckBox* AddCheckBox(QWidget* parent, const char* name, const QString& caption, int x, int y,
                       bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setChecked(checked);
  // The width follows the caption; the height is fixed, 3 px less than a field.
  box->setGeometry(x, y, box->sizeHint().width(), kCheckBoxHeight);
  return box;
}

// A spin box at x, y followed by its label.
QSpinBox* AddSpinBox(QWidget* parent, const char* name, int x, int y, int min, int max, int value,
                     const QString& after) {
  // A spin box 50 px wide whose label starts 2 px after it. At x 120 the label begins at 172, and
  // the window test expects it to end before the next spin box at 216.
  constexpr int kWidth = 50;
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromUtf8(name));
  spin->setRange(min, max);
  spin->setValue(value);
  spin->setGeometry(x, y, kWidth, kFieldHeight);
  // The label is named after the spin box plus "Label", which is the name the window test looks it
  // up by.
  AddRowLabel(parent, (std::string(name) + "Label").c_str(), after, x + kWidth + 2, y);
  return spin;
}

QGroupBox* AddGroup(QWidget* parent, const char* name, const QString& caption, int x, int y,
                    int width, int height) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(QString::fromUtf8(name));
  group->setGeometry(x, y, width, height);
  return group;
}

}  // namespace

void TForm1::AddPathRow(QWidget* group, size_t row) {
  // Each row's label is at x 8 and its field at x 64; the row's y, field width and button place
  // come from its entry in kPathRows.
  const PathFieldDef& def = kPathRows[row];
  const QString name = QString::fromUtf8(def.name);
  AddRowLabel(group, (std::string(def.name) + "Label").c_str(), QString::fromUtf8(def.label), 8,
              def.y);
  QLineEdit* field = AddField(group, def.name, 64, def.y, def.field_width);
  QToolButton* button = AddPickerButton(group, name + QStringLiteral("Button"), def.button_x, def.y,
                                        def.button_width, def.hint);
  // A disabled row greys out both its field and its button, and paints the field's base in
  // kMenuColour in every colour group.
  if (!def.enabled) {
    field->setEnabled(false);
    button->setEnabled(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::All, QPalette::Base, kMenuColour);
    field->setPalette(palette);
  }
  path_rows_[row] = {&def, field};
  // The lambda captures the row index, not a pointer, and reads path_rows_ when clicked, so it
  // sees the entry stored just above.
  connect(button, &QToolButton::clicked, this, [this, row] { PickPath(path_rows_[row]); });
}

void TForm1::BuildMergeTab(QWidget* page) {
  QGroupBox* primary = AddGroup(page, "GroupBoxPrimary", QStringLiteral("主库"), 3, 0, 350, 209);
  // The two groups are 350 px wide and sit 6 px apart: 3 + 350 + 6 = 359.
  QGroupBox* secondary =
      AddGroup(page, "GroupBoxSecondary", QStringLiteral("从库"), 359, 0, 350, 209);
  // Eight rows in each group, indexed from kPrimaryRows and kSecondaryRows into kPathRows.
  for (size_t k = 0; k < 8; ++k) {
    AddPathRow(primary, kPrimaryRows + k);
    AddPathRow(secondary, kSecondaryRows + k);
  }

  QGroupBox* options =
      AddGroup(page, "GroupBoxOptions", QStringLiteral("合并设置"), 3, 216, 706, 105);
  clean_characters_ =
      AddCheckBox(options, "boCleanCharacters", QStringLiteral("清理人物-> 创建"), 8, 18, true);
  // The spin boxes on this row sit 2 px above the check box because a field is 3 px taller: the
  // centres fall at 26 and 26.5.
  clean_char_days_ =
      AddSpinBox(options, "nCleanCharDays", 120, 16, 1, 5000, 90, QStringLiteral("天 未到"));
  clean_char_level_ =
      AddSpinBox(options, "nCleanCharLevel", 216, 16, 1, 65535, 35, QStringLiteral("级"));
  clean_accounts_ =
      AddCheckBox(options, "boCleanAccounts", QStringLiteral("清理帐号-> 距今"), 8, 42, false);
  clean_account_days_ =
      AddSpinBox(options, "nCleanAccountDays", 120, 40, 1, 5000, 90, QStringLiteral("天未登录"));
  clean_empty_accounts_ =
      AddCheckBox(options, "boCleanEmptyAccounts", QStringLiteral("清理无角色帐号"), 8, 62, true);
  clean_deleted_chars_ =
      AddCheckBox(options, "boCleanDeletedChars", QStringLiteral("清理已删除人物"), 8, 82, true);
  delete_copied_items_ =
      AddCheckBox(options, "boDeleteCopiedItems", QStringLiteral("删除复制物品"), 296, 16, true);
  renumber_items_ =
      AddCheckBox(options, "boRenumberItems", QStringLiteral("重新排列物品ID"), 296, 32, true);
  companion_edition_ =
      AddCheckBox(options, "boCompanionEdition", QStringLiteral("英雄版"), 296, 49, false);
  companion_edition_->setToolTip(QStringLiteral("有英雄时选择此选项."));
  // Both text roles are set, so the caption of this check box is shown in purple.
  SetTextColour(companion_edition_, kPurple);
  merge_paid_list_ =
      AddCheckBox(options, "boMergePaidList", QStringLiteral("合并帐号点卡记录"), 408, 16, false);
  merge_paid_list_->setToolTip(QStringLiteral("没有可不选."));
  AddLabel(options, "SetupPathLabel", QStringLiteral("!Setup.txt路径:"), 294, 84);
  // The field starts with the default path shown here, which the operator can replace.
  setup_path_ = AddField(options, "SetupPath", 384, 80, 313,
                         QStringLiteral("D:/Veriziror/Zun200/!Setup.txt"));

  QGroupBox* save = AddGroup(page, "GroupBoxSave", QStringLiteral("数据保存"), 3, 328, 373, 81);
  // The save row goes into the save group, which has room for only this single path row.
  AddPathRow(save, kSaveRow);
  status_ = AddLabel(save, "StatusLabel", QStringLiteral("准备合并..."), 8, 54);
  // The label is set to a fixed width of 153 after adjustSize, keeping the height that the text
  // gave it.
  status_->resize(153, status_->height());
  SetTextColour(status_, kRed);
  merge_button_ =
      AddButton(save, "StartMergeButton", QStringLiteral("开始合并(&S)"), 200, 48, 81, 25);
  // Start merge and show log are connected straight to the form's slots, not through the control
  // map.
  connect(merge_button_, &QPushButton::clicked, this, &TForm1::StartMerge);
  QPushButton* log_button =
      AddButton(save, "ShowLogButton", QStringLiteral("合并日志(&O)"), 286, 48, 81, 25);
  connect(log_button, &QPushButton::clicked, this, &TForm1::ShowRenameReports);

  QLabel* hint =
      AddLabel(page, "HintLabel",
               QStringLiteral("提示:无限仓库,拍卖物品,限时装备如果没有请不要选择目录."), 384, 376);
  SetTextColour(hint, kBlue);
  notice_ = AddLabel(page, "NoticeLabel", QString(), 384, 392);
  SetTextColour(notice_, kRed);

  progress_ = new QProgressBar(page);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  // It spans x 1 to 711 and ends at y 429, the bottom the window test expects each tab to hold.
  progress_->setGeometry(1, 412, 710, 17);
  progress_->setTextVisible(false);
  // A range of 0 to 1 at 0 shows an empty bar until a run sets its own range.
  progress_->setRange(0, 1);
  progress_->setValue(0);
}

void TForm1::BuildTextTab(QWidget* page) {
  // The label ends 2 px before the field at x 18, so one 16 px wide lands at x 0.
  AddLabelBefore(page, "TextPrimaryLabel", QStringLiteral("主:"), 18, 8);
  text_primary_ = AddField(page, "TextPrimaryPath", 18, 8, 310);
  QToolButton* pick_primary =
      AddPickerButton(page, QStringLiteral("TextPrimaryButton"), 330, 8, 20, nullptr);
  AddLabelBefore(page, "TextSecondaryLabel", QStringLiteral("从:"), 378, 8);
  text_secondary_ = AddField(page, "TextSecondaryPath", 378, 8, 310);
  QToolButton* pick_secondary =
      AddPickerButton(page, QStringLiteral("TextSecondaryButton"), 690, 8, 20, nullptr);
  // Both picker buttons share one connect statement, each paired with the field it fills.
  for (auto [button, field] :
       {std::pair{pick_primary, text_primary_}, std::pair{pick_secondary, text_secondary_}}) {
    // The field is copied into an init-capture because a structured binding cannot be captured
    // directly in C++17.
    connect(button, &QToolButton::clicked, this, [this, field = field] {
      field->setText(PickFile(*dialogs_, QStringLiteral("文本文件|*.txt")));
    });
  }

  list_box1_ = new QListWidget(page);
  list_box1_->setObjectName(QStringLiteral("ListBox1"));
  // The list runs from y 32 to 393, leaving room for the 25 px buttons at y 400.
  list_box1_->setGeometry(0, 32, 713, 361);
  connect(list_box1_, &QListWidget::itemSelectionChanged, this, &TForm1::ListBox1Click);

  AddButton(page, "SingleMergeButton", QStringLiteral("单独合并"), 432, 400, 65, 25);
  QPushButton* save = AddButton(page, "Button5", QStringLiteral("保存(&S)"), 504, 400, 65, 25);
  QPushButton* add = AddButton(page, "Button4", QStringLiteral("添加(&A)"), 576, 400, 65, 25);
  // Remove stays disabled until a line is selected.
  button3_ = AddButton(page, "Button3", QStringLiteral("删除(&D)"), 648, 400, 65, 25);
  button3_->setEnabled(false);
  connect(save, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(add, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(button3_, &QPushButton::clicked, this, &TForm1::Button3Click);
}

void TForm1::BuildRepairTab(QWidget* page) {
  AddLabelBefore(page, "Label19", QStringLiteral("Zun.DB"), 48, 8);
  // The field starts with a default database path that the operator can replace.
  edit17_ = AddField(page, "Edit17", 48, 8, 241, QStringLiteral("D:/数据/old/Zun.DB"));
  QToolButton* pick = AddPickerButton(page, QStringLiteral("SpeedButton16"), 290, 8, 20, nullptr);
  connect(pick, &QToolButton::clicked, this,
          [this] { edit17_->setText(PickFile(*dialogs_, QStringLiteral("Zun.db|Zun.db"))); });
  button7_ = AddButton(page, "Button7", QStringLiteral("修复(&R)"), 144, 32, 65, 25);
  // Repair stays disabled at first; only Check is enabled when the tab is built.
  button7_->setEnabled(false);
  QPushButton* button6 = AddButton(page, "Button6", QStringLiteral("检测(&C)"), 216, 32, 65, 25);
  connect(button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(button7_, &QPushButton::clicked, this, &TForm1::Button7Click);
  QLabel* advice = AddLabel(
      page, "Label20",
      QStringLiteral("合并前请先分别对主库和从库进行检测,确保数据没有错误时在进行合区操作."), 8,
      64);
  SetTextColour(advice, kRed);
  // The list is created with its place and name set, then hidden at once.
  auto* hidden = new QListWidget(page);
  hidden->setObjectName(QStringLiteral("ListBox2"));
  hidden->setGeometry(8, 80, 561, 313);
  hidden->hide();
}

}  // namespace zun::gui
