// The Win32 view against the layout table: every row is a child window with the row's id, parent,
// position, size, caption and state (read from the real windows, compared with the table), and
// the operator's actions reach the form.
#include "win32_view.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "layout.h"
#include "merge/merge_engine.h"
#include "merge/run_record.h"
#include "merge/run_settings.h"
#include "path_rows.h"
#include "samples/sample_servers.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/os.h"
#include "util/wide_text.h"

namespace zun::win32 {
namespace {

using form::ControlDef;
using form::ControlKind;
namespace keys = form::keys;

// The rectangle of `hwnd` in its parent's client area.
RECT InParent(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string Caption(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

BOOL CALLBACK Collect(HWND hwnd, LPARAM found) {
  (*reinterpret_cast<std::map<int, HWND>*>(found))[GetDlgCtrlID(hwnd)] = hwnd;
  return TRUE;
}

// Every child window of `top`, by control id.
std::map<int, HWND> Children(HWND top) {
  std::map<int, HWND> found;
  EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool HasStyle(HWND hwnd, LONG_PTR style) {
  return (GetWindowLongPtrW(hwnd, GWL_STYLE) & style) != 0;
}

// The operator's click on tab `index`, as the tab control reports it.
void SelectTab(Win32View& view, int index) {
  HWND tabs = view.control(keys::kPages);
  SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  NMHDR change{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), TCN_SELCHANGE};
  SendMessageW(GetParent(tabs), WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
}

class Win32ViewTest : public ::testing::Test {
 protected:
  int Scale(int pixels) const { return MulDiv(pixels, view.dpi(), USER_DEFAULT_SCREEN_DPI); }
  // The operator's click on a button.
  void Click(std::string_view key) { SendMessageW(view.control(key), BM_CLICK, 0, 0); }
  // A change the operator makes in a control, as the control reports it to its parent.
  void Report(std::string_view key, WORD code) {
    HWND hwnd = view.control(key);
    SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  int LineCount(std::string_view key) {
    return static_cast<int>(SendMessageW(view.control(key), LB_GETCOUNT, 0, 0));
  }

  testing::TestDir dir;
  Win32View view{dir.path()};
};

TEST_F(Win32ViewTest, EveryRowOfTheTableIsAChildWindowWhereTheTablePutsIt) {
  // A run on a screen of another DPI names it: the table's pixels are scaled to it.
  if (const char* dpi = std::getenv("ZUN_TEST_DPI")) {
    EXPECT_EQ(view.dpi(), std::atoi(dpi));
  }
  std::map<int, HWND> children = Children(view.main_window());
  children.merge(Children(view.viewer_window()));

  for (const ControlDef& row : form::Controls()) {
    SCOPED_TRACE(row.key);
    if (row.kind == ControlKind::kWindow) {
      HWND top = view.control(row.key);
      RECT client;
      GetClientRect(top, &client);
      EXPECT_EQ(client.right, Scale(row.width));
      EXPECT_EQ(client.bottom, Scale(row.height));
      EXPECT_EQ(Caption(top), row.caption);
      EXPECT_FALSE(HasStyle(top, WS_MAXIMIZEBOX | WS_THICKFRAME));  // a fixed size
      // The program's own icon, not Windows' stock one.
      const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(top, GCLP_HICONSM));
      EXPECT_TRUE(icon && icon != LoadIconW(nullptr, IDI_APPLICATION));
      continue;
    }
    const int id = Win32View::ControlId(row.key);
    ASSERT_EQ(children.count(id), 1u);
    HWND hwnd = children[id];
    children.erase(id);
    EXPECT_EQ(hwnd, view.control(row.key));
    ASSERT_EQ(GetParent(hwnd), view.control(row.parent));

    RECT rect = InParent(hwnd);
    if (row.kind == ControlKind::kSpinBox) {
      const int arrow_id = Win32View::ArrowId(row.key);
      ASSERT_EQ(children.count(arrow_id), 1u);
      HWND arrows = children[arrow_id];
      children.erase(arrow_id);
      EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(arrows, UDM_GETBUDDY, 0, 0)), hwnd);
      const RECT arrow_rect = InParent(arrows);
      EXPECT_EQ(arrow_rect.left, rect.right);
      EXPECT_EQ(arrow_rect.top, rect.top);
      rect.right = arrow_rect.right;
      int min = 0, max = 0;
      SendMessageW(arrows, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&min),
                   reinterpret_cast<LPARAM>(&max));
      EXPECT_EQ(min, row.min);
      EXPECT_EQ(max, row.max);
      EXPECT_EQ(view.Value(row.key), row.value);
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    // Nothing sticks out of its parent.
    RECT parent;
    GetClientRect(GetParent(hwnd), &parent);
    EXPECT_GE(rect.left, 0);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.right, parent.right);
    EXPECT_LE(rect.bottom, parent.bottom);

    if (row.kind == ControlKind::kPage) {
      // The tab control places its pages below its tabs.
      EXPECT_GT(rect.top, 0);
    } else {
      if (row.width == form::kFitText) {
        EXPECT_GT(width, 0);
      } else {
        EXPECT_EQ(width, Scale(row.width));
      }
      if (row.height == form::kFitText) {
        EXPECT_GT(height, 0);
      } else {
        EXPECT_EQ(height, Scale(row.height));
      }
      if (row.anchor == form::Anchor::kRightEnd) {
        EXPECT_EQ(rect.right, Scale(row.x));
      } else {
        EXPECT_EQ(rect.left, Scale(row.x));
      }
      EXPECT_EQ(rect.top, Scale(row.y));
    }

    switch (row.kind) {
      case ControlKind::kGroup:
      case ControlKind::kLabel:
      case ControlKind::kField:
      case ControlKind::kButton:
      case ControlKind::kCheckBox:
      case ControlKind::kTextBox:
        EXPECT_EQ(view.Text(row.key), row.caption);
        break;
      default:
        break;
    }
    if (row.kind == ControlKind::kCheckBox) {
      EXPECT_EQ(view.Checked(row.key), row.checked);
    }
    if (row.kind == ControlKind::kPickerButton) {
      // The folder icon, 16 px at 96 DPI, scales with the screen too.
      const auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd, BM_GETIMAGE, IMAGE_ICON, 0));
      ICONINFO info{};
      ASSERT_TRUE(icon && GetIconInfo(icon, &info));
      BITMAP mask{};
      GetObjectW(info.hbmMask, sizeof(mask), &mask);
      DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      EXPECT_EQ(mask.bmWidth, Scale(16));
    }
    EXPECT_EQ(IsWindowEnabled(hwnd) != FALSE, row.enabled);
    if (row.kind != ControlKind::kPage) {
      EXPECT_EQ(HasStyle(hwnd, WS_VISIBLE), !row.hidden);
    }
  }
  // No window beyond the table's.
  for (const auto& [id, hwnd] : children)
    ADD_FAILURE() << "control id " << id << " not in the table";

  // The tabs carry their pages' captions; the first page shows.
  HWND tabs = view.control(keys::kPages);
  ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  for (int k = 0; k < 3; ++k) {
    const char* page = k == 0 ? keys::kMergePage : k == 1 ? keys::kTextPage : keys::kRepairPage;
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Narrow(text), form::Control(page).caption);
    EXPECT_EQ(HasStyle(view.control(page), WS_VISIBLE), k == 0);
  }
}

TEST_F(Win32ViewTest, AWindowLargerThanTheWorkAreaShrinksToItKeepingItsProportions) {
  const int screen_dpi = view.dpi();
  // 1024 x 600 at 144 DPI, less a task bar, is this much of the table's 720 x 458 at 96 DPI.
  const RECT work{100, 50, 100 + Scale(1024) * 2 / 3, 50 + Scale(560) * 2 / 3};
  view.FitToWorkArea(work);
  EXPECT_LT(view.dpi(), screen_dpi);
  RECT outer;
  GetWindowRect(view.main_window(), &outer);
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);
  // Every control sits where the table puts it at the smaller scale.
  for (const char* key : {keys::kProgress, keys::kMergeButton, "SaveGroup", "SavePath",
                          keys::kSetupPath, "PrimaryGroup", keys::kStatus}) {
    SCOPED_TRACE(key);
    const ControlDef& row = form::Control(key);
    const RECT rect = InParent(view.control(key));
    EXPECT_EQ(rect.left, Scale(row.x));
    EXPECT_EQ(rect.top, Scale(row.y));
    if (row.width != form::kFitText) {
      EXPECT_EQ(rect.right - rect.left, Scale(row.width));
    }
    if (row.height != form::kFitText) {
      EXPECT_EQ(rect.bottom - rect.top, Scale(row.height));
    }
  }
  RECT client;
  GetClientRect(view.main_window(), &client);
  EXPECT_EQ(client.right, Scale(720));
  EXPECT_EQ(client.bottom, Scale(458));

  // A work area that holds the window leaves it at the screen's scale.
  view.FitToWorkArea({0, 0, 4000, 3000});
  EXPECT_EQ(view.dpi(), screen_dpi);
}

TEST_F(Win32ViewTest, ClicksTabChangesAndSelectionsReachTheForm) {
  view.SetText(keys::kTextPrimaryPath, "D:/主/a.txt");
  view.SetText(keys::kTextSecondaryPath, "D:/从/a.txt");
  Click(keys::kAddPairButton);
  Click(keys::kAddPairButton);
  ASSERT_EQ(LineCount(keys::kTextPairList), 2);
  EXPECT_EQ(view.form().engine().text_pairs().primary.size(), 2u);

  // Selecting a line lets it be deleted.
  SendMessageW(view.control(keys::kTextPairList), LB_SETCURSEL, 1, 0);
  EXPECT_FALSE(IsWindowEnabled(view.control(keys::kDeletePairButton)));
  Report(keys::kTextPairList, LBN_SELCHANGE);
  EXPECT_TRUE(IsWindowEnabled(view.control(keys::kDeletePairButton)));
  Click(keys::kDeletePairButton);
  EXPECT_EQ(LineCount(keys::kTextPairList), 1);
  EXPECT_EQ(view.SelectedLine(keys::kTextPairList), -1);

  // A tab change shows its page and refills the list from the form.
  SendMessageW(view.control(keys::kTextPairList), LB_RESETCONTENT, 0, 0);
  SelectTab(view, 1);
  EXPECT_TRUE(HasStyle(view.control(keys::kTextPage), WS_VISIBLE));
  EXPECT_FALSE(HasStyle(view.control(keys::kMergePage), WS_VISIBLE));
  EXPECT_EQ(LineCount(keys::kTextPairList), 1);

  // Closing the window when no run is on closes it.
  SendMessageW(view.main_window(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(view.closed());
  EXPECT_FALSE(IsWindow(view.main_window()));
}

TEST_F(Win32ViewTest, TheReportViewerOpensModallyFromItsButton) {
  // The operator closes the viewer as soon as it shows.
  PostMessageW(view.viewer_window(), WM_CLOSE, 0, 0);
  Click(keys::kReportButton);
  EXPECT_EQ(view.Text(keys::kRenameGroups[0]), "帐号重名(0)");
  EXPECT_FALSE(HasStyle(view.viewer_window(), WS_VISIBLE));
  EXPECT_TRUE(IsWindowEnabled(view.main_window()));

  // The text boxes keep the form's line breaks.
  view.SetText(keys::kRenameBoxes[1], "甲\n乙\n");
  EXPECT_EQ(view.Text(keys::kRenameBoxes[1]), "甲\n乙\n");
  EXPECT_EQ(SendMessageW(view.control(keys::kRenameBoxes[1]), EM_GETLINECOUNT, 0, 0), 3);
}

// The viewer clips its children: the group boxes paint what lies inside them around the text
// boxes, in the window's colour, and no frame of another colour shows around a box.
TEST_F(Win32ViewTest, TheReportViewersGroupsPaintAroundTheirBoxes) {
  HWND viewer = view.viewer_window();
  ShowWindow(viewer, SW_SHOWNA);
  RedrawWindow(
      viewer, nullptr, nullptr,
      RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    HWND group = view.control(keys::kRenameGroups[k]);
    const RECT box = InParent(view.control(keys::kRenameBoxes[k]));
    HDC dc = GetDC(group);
    const LONG middle_x = (box.left + box.right) / 2, middle_y = (box.top + box.bottom) / 2;
    for (int gap = 1; gap <= 3; ++gap) {
      SCOPED_TRACE(gap);
      EXPECT_EQ(GetPixel(dc, box.left - gap, middle_y), face);
      EXPECT_EQ(GetPixel(dc, box.right - 1 + gap, middle_y), face);
      EXPECT_EQ(GetPixel(dc, middle_x, box.bottom - 1 + gap), face);
    }
    ReleaseDC(group, dc);
  }
  ShowWindow(viewer, SW_HIDE);
}

TEST_F(Win32ViewTest, ASpinBoxAnswersWithinItsRange) {
  const ControlDef& days = form::Control("nCleanCharDays");
  for (const auto& [typed, value] :
       {std::pair{"120", 120}, std::pair{"99999", days.max}, std::pair{"0", days.min}}) {
    SCOPED_TRACE(typed);
    SetWindowTextW(view.control(days.key), Wide(typed).c_str());
    EXPECT_EQ(view.Value(days.key), value);
  }
}

// The window with message boxes that are recorded instead of shown.
class RecordingView : public Win32View {
 public:
  using Win32View::Win32View;
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInfo(const std::string& text) override { infos.push_back(text); }
  std::vector<std::string> errors, infos;
};

// ---- Check and repair ------------------------------------------------------------------------

TEST(Win32RepairTest, CheckAndRepairRunFromTheThirdTab) {
  testing::TestDir home, data;
  using zun::testing::MakeCharData;
  zun::testing::WriteZunDb(data / "bad.DB",
                           {MakeCharData("Hero", "alice", 40), MakeCharData("", "bob", 5)});
  RecordingView view(home.path());
  SelectTab(view, 2);
  ASSERT_TRUE(HasStyle(view.control(keys::kRepairPage), WS_VISIBLE));

  // The operator types the database's path and checks it: the repair button comes on.
  HWND repair = view.control(keys::kRepairButton);
  EXPECT_FALSE(IsWindowEnabled(repair));
  SetWindowTextW(view.control(keys::kRepairPath), Wide(data / "bad.DB").c_str());
  SendMessageW(view.control(keys::kCheckButton), BM_CLICK, 0, 0);
  EXPECT_EQ(view.infos, std::vector<std::string>{"检查到Zun.DB中有无效数据,点击修复按钮进行修复!"});
  EXPECT_TRUE(IsWindowEnabled(repair));

  // The repair writes the clean copy into the program folder and turns the button off again.
  SendMessageW(repair, BM_CLICK, 0, 0);
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.infos.back(),
            "修复成功,修复后的Zun.DB和Hum.DB保存在程序相同的目录中:\n" + home.path());
  EXPECT_FALSE(IsWindowEnabled(repair));
  // One kept record of 6987 bytes and its 72-byte index record, after the 124-byte headers.
  EXPECT_EQ(os::ReadWholeFile(home / "Zun.db").value_or("").size(), 124u + 6987u);
  EXPECT_EQ(os::ReadWholeFile(home / "Hum.db").value_or("").size(), 124u + 72u);
}

// ---- A merge started from the window -----------------------------------------------------------

// Every file below `root` by its path relative to it, with its bytes ("/" for a folder).
void ReadTree(const std::string& root, const std::string& relative,
              std::map<std::string, std::string>& tree) {
  const std::optional<std::vector<os::DirEntry>> entries = os::ListDir(root + relative);
  ASSERT_TRUE(entries.has_value()) << relative;
  for (const os::DirEntry& entry : *entries) {
    const std::string path = relative + entry.name;
    if (entry.kind == os::DirEntry::Kind::kDir) {
      tree[path] = "/";
      ReadTree(root, os::WithSeparator(path), tree);
    } else {
      tree[path] = os::ReadWholeFile(root + path).value_or("(unreadable)");
    }
  }
}

std::string Quoted(const std::string& arg) { return "\"" + arg + "\""; }

// Runs zunmerge.exe, built beside the tests, and answers its exit code.
int RunZunmerge(const std::vector<std::string>& args) {
  const std::string program = os::ProgramDir() + "..\\cli\\zunmerge.exe";
  std::string line = Quoted(program);
  for (const std::string& arg : args) line += " " + Quoted(arg);
  std::wstring command = Wide(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(Wide(program).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// Two small generated servers and their settings.
class Win32MergeTest : public ::testing::Test {
 protected:
  static SampleResult Generate(const std::string& folder) {
    SampleOptions options;
    options.out_dir = folder;
    options.accounts = 12;
    return GenerateSampleServers(options);
  }

  testing::TestDir home, data;
  const SampleResult sample = Generate(data.path());
  const TMergeSettings settings = LoadRunSettings(sample.run_ini);
};

TEST_F(Win32MergeTest, AMergeStartedFromTheWindowWritesWhatTheCommandLineWrites) {
  // The sample's paths are the stored ones, its text pairs the window's.
  form::PathSettings stored;
  for (const form::PathFieldDef& row : form::kPathRows) {
    if (row.key != form::kPathKeyCount) stored[row.key] = settings.*(row.setting);
  }
  form::SavePathSettings(home / form::kPathSettingsFile, stored);
  // (windows.h makes CopyFile a macro.)
  os::WriteWholeFile(home / "Config.ini", os::ReadWholeFile(sample.text_pairs).value_or(""));

  const std::unique_ptr<Clock> clock = OperatorClock(sample.clock, SystemClock().Now());
  RecordingView view(home.path(), clock.get());
  view.SetText("SavePath", settings.SavePath);
  view.SetText(keys::kSetupPath, settings.SetupPath);
  for (const auto& [key, checked] : {std::pair{"boCompanionEdition", settings.boCompanionEdition},
                                     std::pair{"boMergePaidList", settings.boMergePaidList}}) {
    SendMessageW(view.control(key), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  SendMessageW(view.control(keys::kMergeButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.Text(keys::kStatus), "合并完成...");

  // The command line, with the settings the window ran with and another save folder.
  TMergeSettings command_settings = view.form().SettingsFromView();
  command_settings.SavePath = os::WithSeparator(data / "command-save");
  os::WriteWholeFile(data / "window.ini", FormatRunSettings(command_settings));
  ASSERT_EQ(RunZunmerge({"merge", "--settings", data / "window.ini", "--text-pairs",
                         sample.text_pairs, "--clock", sample.clock, "--no-sync"}),
            0);

  std::map<std::string, std::string> from_window, from_command;
  ReadTree(settings.SavePath, "", from_window);
  ReadTree(command_settings.SavePath, "", from_command);
  // The completion records name their own save folders; the rest of them must agree.
  const std::optional<RunRecord> window_record = ReadRunRecord(settings.SavePath);
  const std::optional<RunRecord> command_record = ReadRunRecord(command_settings.SavePath);
  ASSERT_TRUE(window_record && command_record);
  EXPECT_EQ(window_record->clock, sample.clock);
  EXPECT_EQ(window_record->clock, command_record->clock);
  EXPECT_EQ(window_record->summary, command_record->summary);
  ASSERT_EQ(window_record->files.size(), command_record->files.size());
  for (size_t k = 0; k < window_record->files.size(); ++k) {
    EXPECT_EQ(window_record->files[k].path, command_record->files[k].path);
    EXPECT_EQ(window_record->files[k].sha256, command_record->files[k].sha256);
  }
  from_window.erase(kRunRecordName);
  from_command.erase(kRunRecordName);

  EXPECT_GT(from_window.count("ID.DB"), 0u);
  EXPECT_EQ(from_window.size(), from_command.size());
  for (const auto& [path, bytes] : from_window) {
    auto other = from_command.find(path);
    EXPECT_TRUE(other != from_command.end() && other->second == bytes) << path;
  }
}

TEST_F(Win32MergeTest, ClosingTheWindowDuringARunCancelsItAndClosesTheWindow) {
  // The operator closes the window as soon as the run starts: the run's event pump finds it.
  class ClosingView : public RecordingView {
   public:
    using RecordingView::RecordingView;
    void ProcessEvents() override {
      if (!asked) {
        asked = true;
        running_when_asked = form().running();
        PostMessageW(main_window(), WM_CLOSE, 0, 0);
      }
      RecordingView::ProcessEvents();
    }
    bool asked = false, running_when_asked = false;
  } view(home.path());
  for (const form::PathFieldDef& row : form::kPathRows) {
    view.SetText(row.name, settings.*(row.setting));
  }
  view.SetText(keys::kSetupPath, settings.SetupPath);
  SendMessageW(view.control(keys::kMergeButton), BM_CLICK, 0, 0);

  EXPECT_TRUE(view.running_when_asked);
  EXPECT_TRUE(view.form().host().IsTerminating());
  EXPECT_FALSE(view.form().running());
  EXPECT_TRUE(view.closed()) << "the run closes the window itself";
  EXPECT_FALSE(IsWindow(view.main_window()));
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_FALSE(os::FileExists(settings.SavePath + "重名ID.txt")) << "no report after a cancel";
}

TEST_F(Win32MergeTest, ClicksMadeDuringARunNeverStartASecondRun) {
  // After each time the run lets it handle messages, the operator clicks the greyed merge button
  // again: the click is queued, and handed out at the next pass or when the window handles
  // messages again after the run.
  class ClickingView : public RecordingView {
   public:
    using RecordingView::RecordingView;
    void ProcessEvents() override {
      RecordingView::ProcessEvents();
      HWND button = control(keys::kMergeButton);
      PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
      PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
      ++clicks;
    }
    void SetBusy(bool busy) override {
      RecordingView::SetBusy(busy);
      if (busy) ++runs;
    }
    int clicks = 0, runs = 0;
  } view(home.path());
  for (const form::PathFieldDef& row : form::kPathRows) {
    view.SetText(row.name, settings.*(row.setting));
  }
  view.SetText(keys::kSetupPath, settings.SetupPath);
  SendMessageW(view.control(keys::kMergeButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.Text(keys::kStatus), "合并完成...");
  EXPECT_GT(view.clicks, 1) << "clicks reached the form during the run";
  // The window's message loop after the run.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) view.Dispatch(msg);
  EXPECT_EQ(view.runs, 1);
  EXPECT_TRUE(IsWindowEnabled(view.control(keys::kMergeButton)));
}

TEST_F(Win32MergeTest, MissingSidePathsAreAskedAboutAndNoDeletesNothing) {
  class AskingView : public RecordingView {
   public:
    using RecordingView::RecordingView;
    bool Ask(const std::string& question) override {
      questions.push_back(question);
      return false;
    }
    std::vector<std::string> questions;
  } view(home.path());
  for (const form::PathFieldDef& row : form::kPathRows) {
    view.SetText(row.name, settings.*(row.setting));
  }
  view.SetText(keys::kSetupPath, settings.SetupPath);
  view.SetText("PrimaryStoraPath", data / "Market_Storag\\");
  SendMessageW(view.control(keys::kMergeButton), BM_CLICK, 0, 0);
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_NE(view.questions[0].find("主库 无限仓库: " + data / "Market_Storag\\"), std::string::npos)
      << view.questions[0];
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_FALSE(os::FileExists(settings.SavePath + "ID.DB"));
  EXPECT_EQ(view.Text(keys::kStatus), "准备合并...");
}

}  // namespace
}  // namespace zun::win32
