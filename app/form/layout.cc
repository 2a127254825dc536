/*
 * Builds the layout table of the main window and the report viewer once, and answers rows from it.
 * A private Table class fills a vector of ControlDef rows in its constructor, window by window,
 * through small builders that fix each kind's size, placement and defaults. Texts it composes at
 * run time (path-row keys, native paths, hints) are stored in a deque beside the rows, so the
 * rows' character pointers keep pointing at them. Controls() and Control(key) both read the one
 * static Table. FittingDpi and ColourRgb are free helpers for the views that lay the table out on
 * a screen.
 */
#include "layout.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <tuple>

#include "merge/settings.h"
#include "path_rows.h"
#include "util/os.h"

namespace zun::form {
namespace {

using K = ControlKind;

// Fields, picker buttons, spin boxes and row labels all share this height, so a label and the
// field beside it line up on one row.
constexpr int kFieldHeight = 20;
constexpr int kCheckBoxHeight = 17;
// Every spin box is this wide; its trailing label starts two pixels after it, so a spin box at x
// 120 puts its label at 172.
constexpr int kSpinWidth = 50;

// The table's rows, with the path rows' keys kept alive beside them.
class Table {
 public:
  // The order matters: the main window and its tab pages come before the groups and controls
  // placed in them, so every parent precedes its children as Controls() promises. The report
  // viewer, a second top-level window with the parent "", comes last.
  Table() {
    BuildMainWindow();
    BuildMergeTab();
    BuildTextTab();
    BuildRepairTab();
    BuildReportViewer();
  }

  const std::vector<ControlDef>& rows() const { return rows_; }

 private:
  // Appends a row and answers it, so a builder can then set the fields the aggregate initialiser
  // leaves at their defaults (hint, colour, enabled, range, checked).
  ControlDef& Add(ControlDef row) { return rows_.emplace_back(row); }
  // Stores a composed text and answers its characters. A deque never moves the strings it already
  // holds when it grows, so the pointer stays usable for as long as the static table lives.
  const char* Keep(std::string text) { return names_.emplace_back(std::move(text)).c_str(); }

  // A label whose text starts at x, y and takes the size it needs.
  ControlDef& Label(const char* key, const char* form_name, const char* parent, const char* text,
                    int x, int y) {
    return Add({K::kLabel, key, form_name, parent, text, x, y, kFitText, kFitText});
  }
  // A label beside a field whose row starts at y, centred on the field's height.
  ControlDef& RowLabel(const char* key, const char* form_name, const char* parent, const char* text,
                       int x, int y) {
    // The label takes the field's 20-pixel height and is marked centred, so its text sits at the
    // middle of the field's height rather than at its top.
    ControlDef& label =
        Add({K::kLabel, key, form_name, parent, text, x, y, kFitText, kFieldHeight});
    label.centred = true;
    return label;
  }
  // A row label that ends two pixels before the field at field_x.
  void LabelBefore(const char* key, const char* form_name, const char* parent, const char* text,
                   int field_x, int y) {
    // With kRightEnd, x is the label's exclusive right edge: for a field at 18, the label gets x
    // 16 and ends two pixels short of the field.
    RowLabel(key, form_name, parent, text, field_x - 2, y).anchor = Anchor::kRightEnd;
  }
  ControlDef& Field(const char* key, const char* form_name, const char* parent, int x, int y,
                    int width, const char* text = "") {
    return Add({K::kField, key, form_name, parent, text, x, y, width, kFieldHeight});
  }
  ControlDef& Picker(const char* key, const char* form_name, const char* parent, int x, int y,
                     int width) {
    return Add({K::kPickerButton, key, form_name, parent, "", x, y, width, kFieldHeight});
  }
  ControlDef& Button(const char* key, const char* form_name, const char* parent,
                     const char* caption, int x, int y, int width) {
    return Add({K::kButton, key, form_name, parent, caption, x, y, width, 25});
  }
  ControlDef& CheckBox(const char* key, const char* parent, const char* caption, int x, int y,
                       bool checked) {
    ControlDef& box =
        Add({K::kCheckBox, key, key, parent, caption, x, y, kFitText, kCheckBoxHeight});
    box.checked = checked;
    return box;
  }
  // A spin box at x, y followed by its label.
  void SpinBox(const char* key, const char* label_key, const char* parent, int x, int y, int min,
               int max, int value, const char* after) {
    ControlDef& spin = Add({K::kSpinBox, key, key, parent, "", x, y, kSpinWidth, kFieldHeight});
    spin.min = min;
    spin.max = max;
    spin.value = value;
    // The label's key and its form name are the same; it sits two pixels right of the box's
    // 50-pixel width, on the same row height.
    RowLabel(label_key, label_key, parent, after, x + kSpinWidth + 2, y);
  }
  void Group(const char* key, const char* form_name, const char* parent, const char* caption, int x,
             int y, int width, int height) {
    Add({K::kGroup, key, form_name, parent, caption, x, y, width, height});
  }
  // One row of a path group: a label at x 8, the path field at x 64 with the row's width, and a
  // picker button at the row's own x and width, all at the row's y. The label and button keys are
  // composed from the row's definition and kept alive in names_.
  void PathRow(const char* group, const PathFieldDef& def) {
    const char* label_key = Keep(PathLabelKey(def));
    RowLabel(label_key, label_key, group, def.label, 8, def.y);
    ControlDef& field = Field(def.name, def.name, group, 64, def.y, def.field_width);
    const char* button_key = Keep(PathButtonKey(def));
    ControlDef& button =
        Picker(button_key, button_key, group, def.button_x, def.y, def.button_width);
    // The hint is converted to the platform's path form, the same form in which the pickers fill
    // the fields; rows with a null hint keep the row's default of "".
    if (def.hint) button.hint = Keep(os::Native(def.hint));
    field.enabled = button.enabled = def.enabled;
  }

  // The tab control covers the window's whole 720 x 458 area. The pages are kFitText because the
  // tab control places and sizes them itself.
  void BuildMainWindow() {
    Add({K::kWindow, keys::kMainWindow, "Form1", "", "TAVO英雄版数据合并(Build 2010/09/01)", 0, 0,
         720, 458});
    Add({K::kTabs, keys::kPages, "PageControl1", keys::kMainWindow, "", 0, 0, 720, 458});
    // The tab control places its pages below its tabs; their controls reach x 713 and y 429.
    for (const auto& [key, form_name, tab] :
         {std::tuple{keys::kMergePage, "TabSheet1", "数据合并"},
          std::tuple{keys::kTextPage, "TabSheet2", "文本设置"},
          std::tuple{keys::kRepairPage, "TabSheet3", "数据修正"}}) {
      Add({K::kPage, key, form_name, keys::kPages, tab, 0, 0, kFitText, kFitText});
    }
  }

  void BuildMergeTab() {
    const char* page = keys::kMergePage;
    Group("PrimaryGroup", "GroupBoxPrimary", page, "主库", 3, 0, 350, 209);
    Group("SecondaryGroup", "GroupBoxSecondary", page, "从库", 359, 0, 350, 209);
    // Eight rows per group, added in pairs: primary row k, then secondary row k. Each row takes
    // its y from its own kPathRows entry, so the order of the adds does not change where a row
    // appears.
    for (size_t k = 0; k < 8; ++k) {
      PathRow("PrimaryGroup", kPathRows[kPrimaryRows + k]);
      PathRow("SecondaryGroup", kPathRows[kSecondaryRows + k]);
    }

    const char* options = "OptionsGroup";
    Group(options, "GroupBoxOptions", page, "合并设置", 3, 216, 706, 105);
    CheckBox("boCleanCharacters", options, "清理人物-> 创建", 8, 18, true);
    // Each spin box starts at its value and stays within its range: days run 1..5000 starting at
    // 90, the level box runs 1..65535 starting at 35.
    SpinBox("nCleanCharDays", "nCleanCharDaysLabel", options, 120, 16, 1, 5000, 90, "天 未到");
    SpinBox("nCleanCharLevel", "nCleanCharLevelLabel", options, 216, 16, 1, 65535, 35, "级");
    CheckBox("boCleanAccounts", options, "清理帐号-> 距今", 8, 42, false);
    SpinBox("nCleanAccountDays", "nCleanAccountDaysLabel", options, 120, 40, 1, 5000, 90,
            "天未登录");
    CheckBox("boCleanEmptyAccounts", options, "清理无角色帐号", 8, 62, true);
    CheckBox("boCleanDeletedChars", options, "清理已删除人物", 8, 82, true);
    CheckBox("boDeleteCopiedItems", options, "删除复制物品", 296, 16, true);
    CheckBox("boRenumberItems", options, "重新排列物品ID", 296, 32, true);
    // The companion-edition box is the table's only purple control, and it carries a tool tip.
    ControlDef& companion = CheckBox("boCompanionEdition", options, "英雄版", 296, 49, false);
    companion.hint = "有英雄时选择此选项.";
    companion.colour = Colour::kPurple;
    CheckBox("boMergePaidList", options, "合并帐号点卡记录", 408, 16, false).hint = "没有可不选.";
    Label("SetupPathLabel", "SetupPathLabel", options, "!Setup.txt路径:", 294, 84);
    // The merge's own default, in the form the operator types paths here.
    Field(keys::kSetupPath, keys::kSetupPath, options, 384, 80, 313,
          Keep(os::Native(TMergeSettings{}.SetupPath)));

    const char* save = "SaveGroup";
    Group(save, "GroupBoxSave", page, "数据保存", 3, 328, 373, 81);
    // The save group holds the single save row, whose field and button sizes come from its own
    // definition rather than from the group.
    PathRow(save, kPathRows[kSaveRow]);
    ControlDef& status = Label(keys::kStatus, keys::kStatus, save, "准备合并...", 8, 54);
    // A fixed width replaces kFitText: starting at x 8, the label ends at 161, left of the merge
    // button at x 200, whatever text is later set on it.
    status.width = 153;
    status.colour = Colour::kRed;
    Button(keys::kMergeButton, keys::kMergeButton, save, "开始合并(&S)", 200, 48, 81);
    Button(keys::kReportButton, keys::kReportButton, save, "合并日志(&O)", 286, 48, 81);

    Label("HintLabel", "HintLabel", page, "提示:无限仓库,拍卖物品,限时装备如果没有请不要选择目录.",
          384, 376)
        .colour = Colour::kBlue;
    Label(keys::kNotice, keys::kNotice, page, "注意:此程序只适用于2009-11-10之后的Q5", 384, 392)
        .colour = Colour::kRed;
    ControlDef& progress =
        Add({K::kProgressBar, keys::kProgress, "ProgressBar1", page, "", 1, 412, 710, 17});
    // FormView::SetProgress requires max >= 1, so the bar is given a range of 1 instead of the
    // default 0, and it starts empty.
    progress.max = 1;
  }

  void BuildTextTab() {
    const char* page = keys::kTextPage;
    // Each label ends two pixels before its field: "主:" ends at 16 for the field at 18, and "从:"
    // ends at 376 for the field at 378.
    LabelBefore("TextPrimaryLabel", "TextPrimaryLabel", page, "主:", 18, 8);
    Field(keys::kTextPrimaryPath, keys::kTextPrimaryPath, page, 18, 8, 310);
    Picker(keys::kTextPrimaryButton, keys::kTextPrimaryButton, page, 330, 8, 20);
    LabelBefore("TextSecondaryLabel", "TextSecondaryLabel", page, "从:", 378, 8);
    Field(keys::kTextSecondaryPath, keys::kTextSecondaryPath, page, 378, 8, 310);
    Picker(keys::kTextSecondaryButton, keys::kTextSecondaryButton, page, 690, 8, 20);
    // The pair list spans the page's full width, between the path row at the top and the button
    // row at y 400.
    Add({K::kList, keys::kTextPairList, "ListBox1", page, "", 0, 32, 713, 361});
    Button(keys::kSingleMergeButton, keys::kSingleMergeButton, page, "单独合并", 432, 400, 65);
    Button(keys::kSavePairsButton, "Button5", page, "保存(&S)", 504, 400, 65);
    Button(keys::kAddPairButton, "Button4", page, "添加(&A)", 576, 400, 65);
    Button(keys::kDeletePairButton, "Button3", page, "删除(&D)", 648, 400, 65).enabled = false;
  }

  void BuildRepairTab() {
    const char* page = keys::kRepairPage;
    // The form names on this tab are the original form's names, which differ from the keys.
    // Control() matches keys only, so these names never find a row.
    LabelBefore("RepairPathLabel", "Label19", page, "Zun.DB", 48, 8);
    // A fixed starting path, kept in the platform's form just like the merge tab's setup path.
    Field(keys::kRepairPath, "Edit17", page, 48, 8, 241, Keep(os::Native("D:/数据/old/Zun.DB")));
    Picker(keys::kRepairPathButton, "SpeedButton16", page, 290, 8, 20);
    Button(keys::kRepairButton, "Button7", page, "修复(&R)", 144, 32, 65).enabled = false;
    Button(keys::kCheckButton, "Button6", page, "检测(&C)", 216, 32, 65);
    Label("RepairAdviceLabel", "Label20", page,
          "合并前请先分别对主库和从库进行检测,确保数据没有错误时在进行合区操作.", 8, 64)
        .colour = Colour::kRed;
    // The log list is the only row in the table that starts hidden.
    Add({K::kList, "RepairLogList", "ListBox2", page, "", 8, 80, 561, 313}).hidden = true;
  }

  void BuildReportViewer() {
    const char* viewer = keys::kReportViewer;
    // Below the original form's rows: the lines of what the run left out; the missing paths
    // (a path each, with what else its absence leaves out) wrap onto three lines.
    Add({K::kWindow, viewer, "frmViewLog", "", "日志查看", 0, 0, 699, 446});
    const char* captions[3] = {"帐号重名(0)", "人物重名(0)", "行会重名(0)"};
    const char* group_names[3] = {"GroupBox1", "GroupBox2", "GroupBox3"};
    const char* box_names[3] = {"Memo1", "Memo2", "Memo3"};
    const int group_x[3] = {6, 238, 470};
    // Three rename groups stand side by side, 232 pixels apart. Each group holds a text box inset
    // at 7, 16, and the box's parent is the group's key, not the viewer's.
    for (int k = 0; k < 3; ++k) {
      Add({K::kGroup, keys::kRenameGroups[k], group_names[k], viewer, captions[k], group_x[k], 8,
           227, 321});
      Add({K::kTextBox, keys::kRenameBoxes[k], box_names[k], keys::kRenameGroups[k], "", 7, 16, 212,
           297});
    }
    // Four full-width labels are stacked below the groups at y 332, 350, 408 and 426; the 56-pixel
    // missing-paths label is the only one that wraps.
    Add({K::kLabel, keys::kLeftOut, "LeftOut", viewer,
         "未随人物合并而略去: 摆摊物品 0, 拍卖物品 0, 拍卖金币 0, 限时物品 0", 8, 332, 683, 16});
    Add({K::kLabel, keys::kMissingPaths, "MissingPaths", viewer, "不存在而未合并的路径: 无", 8, 350,
         683, 56})
        .wraps = true;
    Add({K::kLabel, keys::kUnnamableStorage, "UnnamableStorage", viewer,
         "人物名不能作文件名而未合并的仓库文件: 无", 8, 408, 683, 16});
    Add({K::kLabel, keys::kUnnamableGuilds, "UnnamableGuilds", viewer,
         "行会名不能作文件名而未合并的成员和设置文件: 无", 8, 426, 683, 16});
  }

  // The rows in creation order; Controls() hands out this same vector by reference.
  std::vector<ControlDef> rows_;
  std::deque<std::string> names_;  // a deque keeps the texts in place as it grows
};

const Table& TheTable() {
  // Built on the first call only. C++ runs this initialisation exactly once, even when several
  // threads call at the same time, so every later call answers the same rows.
  static const Table table;
  return table;
}

}  // namespace

// Tries each DPI one at a time, from the screen's DPI downwards, and answers the first whose outer
// size fits the work area on both sides. With the test's frame at 144 DPI in a 1024 x 560 work
// area: 110 gives a height of 563, which is too tall, while 109 gives 833 x 559, so the answer is
// 109.
int FittingDpi(int dpi, PixelSize work, const std::function<PixelSize(int)>& outer_size) {
  for (int fit = dpi; fit > kTableDpi / 2; --fit) {
    const PixelSize size = outer_size(fit);
    if (size.width <= work.width && size.height <= work.height) return fit;
  }
  // Reached when no DPI above 48 fits, which answers 48. It is also reached when dpi is already 48
  // or lower: the loop never runs, and dpi itself is answered.
  return std::min(dpi, kTableDpi / 2);
}

// Each named colour maps to its full-intensity RGB; purple is half intensity in red and blue.
Rgb ColourRgb(Colour colour) {
  switch (colour) {
    case Colour::kRed:
      return {0xFF, 0x00, 0x00};
    case Colour::kBlue:
      return {0x00, 0x00, 0xFF};
    case Colour::kPurple:
      return {0x80, 0x00, 0x80};
    // kDefault breaks out of the switch and is answered as black.
    case Colour::kDefault:
      break;
  }
  return {0x00, 0x00, 0x00};
}

const std::vector<ControlDef>& Controls() { return TheTable().rows(); }

// A linear scan in creation order. Keys are unique, so the first match is the row; the error
// message names the key that was not found.
const ControlDef& Control(std::string_view key) {
  for (const ControlDef& row : Controls()) {
    if (key == row.key) return row;
  }
  throw std::out_of_range("no control " + std::string(key));
}

}  // namespace zun::form
