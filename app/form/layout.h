// The layout table of the two windows: the main window (three tabs) and the report viewer. Every
// control is one row: what kind it is, the key the views and tests know it by (also its object
// name in the Qt view), its name on the original form, where it sits inside its parent, its
// caption or starting text, its default and range, its hint and colour, and whether it starts
// disabled or hidden. A view creates its controls from this table alone, so every toolkit shows
// the same window. Paths in captions and hints are in the platform's form ("D:\数据\old\Zun.DB"
// on Windows), as the pickers fill the fields.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace zun::form {

enum class ControlKind {
  kWindow,        // a top-level window; its caption is the title
  kTabs,          // the tab control; its pages follow as kPage rows
  kPage,          // one tab page; its caption is the tab's text
  kGroup,         // a group box with a caption in its frame
  kLabel,         // static text
  kField,         // a one-line edit field; `caption` is its starting text
  kPickerButton,  // a flat button with the "open folder" picture that opens a picker
  kButton,        // a push button; "&" marks its keyboard letter
  kCheckBox,      // `checked` is its starting state
  kSpinBox,       // `min`..`max`, starting at `value`
  kProgressBar,   // no text; starts empty
  kList,          // a list box of lines
  kTextBox,       // a multi-line text box without wrapping, both scroll bars always shown
};

enum class Colour { kDefault, kRed, kBlue, kPurple };

// A width or height of kFitText: the control takes the size its text needs.
inline constexpr int kFitText = -1;

// Where a control's x points. Labels in front of a field end two pixels before it.
enum class Anchor {
  kLeft,      // x is the left edge
  kRightEnd,  // x is the right edge (exclusive): the control ends there
};

// RGB of the colours, and the background of a field that cannot be used (the menu colour).
struct Rgb {
  int r, g, b;
};
Rgb ColourRgb(Colour colour);
inline constexpr Rgb kDisabledFieldBackground{0xF0, 0xF0, 0xF0};

// The window font: the first installed of these families, at kFontPixels pixels. The first name
// is the font of the original form; the CJK families stand in where it is missing.
inline constexpr const char* kFontFamilies[] = {"宋体", "SimSun", "Noto Sans CJK SC",
                                                "Noto Serif CJK SC"};
inline constexpr int kFontPixels = 12;

struct ControlDef {
  ControlKind kind;
  const char* key;        // the control's name for views and tests
  const char* form_name;  // its name on the original form
  const char* parent;     // key of the window, page or group it sits in
  const char* caption;    // caption, tab text, title or starting text; "" for none
  int x, y, width, height;
  Anchor anchor = Anchor::kLeft;
  // Labels beside a field: their text is centred on the row's height rather than at its top.
  bool centred = false;
  // Labels whose text may be longer than their width: it wraps onto the lines their height holds.
  bool wraps = false;
  bool checked = false;
  int min = 0, max = 0, value = 0;
  const char* hint = "";  // the tool tip; "" for none
  Colour colour = Colour::kDefault;
  bool enabled = true;
  bool hidden = false;
};

// The rows in creation order: a parent comes before its children; pages in tab order.
const std::vector<ControlDef>& Controls();

// The row of `key`; throws std::out_of_range for a key not in the table.
const ControlDef& Control(std::string_view key);

// The table's pixels are those of a 96 DPI screen; a view lays them out at its screen's DPI.
inline constexpr int kTableDpi = 96;

struct PixelSize {
  int width, height;
};

// The DPI at which a view lays out a window of the table so that it fits the work area of its
// screen (`work`, in the view's pixels), keeping the table's proportions: `dpi` (the screen's)
// where the window's outer size there fits, else the largest lower DPI at which it does, down to
// half the table's (where a window would no longer be legible, and the search stops).
// `outer_size(d)` is the window's outer size (client area and the system's frame) laid out at d.
int FittingDpi(int dpi, PixelSize work, const std::function<PixelSize(int)>& outer_size);

// The keys the behaviour uses.
namespace keys {
inline constexpr char kMainWindow[] = "MainWindow";
inline constexpr char kPages[] = "Pages";
inline constexpr char kMergePage[] = "MergePage";
inline constexpr char kTextPage[] = "TextPage";
inline constexpr char kRepairPage[] = "RepairPage";
inline constexpr char kSetupPath[] = "SetupPath";
inline constexpr char kStatus[] = "StatusLabel";
inline constexpr char kMergeButton[] = "StartMergeButton";
inline constexpr char kReportButton[] = "ShowLogButton";
inline constexpr char kNotice[] = "NoticeLabel";
inline constexpr char kProgress[] = "ProgressBar";
inline constexpr char kTextPrimaryPath[] = "TextPrimaryPath";
inline constexpr char kTextPrimaryButton[] = "TextPrimaryButton";
inline constexpr char kTextSecondaryPath[] = "TextSecondaryPath";
inline constexpr char kTextSecondaryButton[] = "TextSecondaryButton";
inline constexpr char kTextPairList[] = "TextPairList";
inline constexpr char kSingleMergeButton[] = "SingleMergeButton";
inline constexpr char kSavePairsButton[] = "SavePairsButton";
inline constexpr char kAddPairButton[] = "AddPairButton";
inline constexpr char kDeletePairButton[] = "DeletePairButton";
inline constexpr char kRepairPath[] = "RepairPath";
inline constexpr char kRepairPathButton[] = "RepairPathButton";
inline constexpr char kRepairButton[] = "RepairButton";
inline constexpr char kCheckButton[] = "CheckButton";
inline constexpr char kReportViewer[] = "ReportViewer";
inline constexpr char kLeftOut[] = "LeftOutLabel";
inline constexpr char kMissingPaths[] = "MissingPathsLabel";
inline constexpr char kUnnamableStorage[] = "UnnamableStorageLabel";
inline constexpr char kUnnamableGuilds[] = "UnnamableGuildsLabel";
// The report viewer's three lists: accounts, characters, guilds.
inline constexpr const char* kRenameGroups[3] = {"AccountRenamesGroup", "CharacterRenamesGroup",
                                                 "GuildRenamesGroup"};
inline constexpr const char* kRenameBoxes[3] = {"AccountRenamesBox", "CharacterRenamesBox",
                                                "GuildRenamesBox"};
}  // namespace keys

}  // namespace zun::form
