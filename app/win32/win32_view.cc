/*
 * Win32View turns the form's table of control rows into native windows and relays what those
 * windows report back to a form::MainForm. The constructor creates one window per row in table
 * order, giving each the id kFirstId plus its row index. Layout then scales every row from 96 DPI
 * to a DPI fitted to the work area, and only after that is the form created. Both top-level
 * windows share WindowProc, which finds the view through GWLP_USERDATA and passes each message to
 * HandleMessage. HandleMessage turns clicks, list selections, tab changes and close requests into
 * form_ calls, and it ignores them whenever form_ is null. The form drives the controls back
 * through key-based setters such as SetText, SetLines, SetProgress and ShowModal.
 */
#include "win32_view.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <uxtheme.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "util/wide_text.h"

namespace zun::win32 {
namespace {

using form::ControlDef;
using form::ControlKind;
namespace keys = form::keys;

// The class shared by the main window and the report viewer, both of which use the procedure
// passed to RegisterClasses.
constexpr wchar_t kWindowClass[] = L"ZunMergeWindow";
// Tab pages use this class, whose procedure is PageProc.
constexpr wchar_t kPageClass[] = L"ZunMergePage";
// Ids 1 and 2 are the keyboard's OK and Cancel; the table's rows start well above them.
constexpr int kFirstId = 1000;
// An up-down control's id is its field's id plus this offset. For table index 5 the field is 1005
// and its arrows 3005. RowOfId maps such an id past the end of a table of fewer than 2006 rows, so
// the arrows' reports find no row.
constexpr int kArrowIdOffset = 2000;
// Arrow width at 96 DPI. Layout scales it and caps it at the control's width.
constexpr int kArrowWidth = 16;
// A check box's text starts this far right of its left edge.
constexpr int kCheckTextIndent = 18;
// The pickers' folder icon, at 96 DPI.
constexpr int kIconPixels = 16;

// The executable's module, used for class registration, for control creation and for loading icon
// resource 1.
HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Pages and group boxes pass what their controls report (clicks, notifications, colour
// questions) on to their top-level window, which forwards them to the form.
bool IsReport(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The message goes straight to the root rather than to the parent. A control in a group box on a
  // page thus reaches the top-level window in one hop, and the root's answer (such as a colour
  // brush) comes back unchanged.
  if (IsReport(message)) return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wparam, lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Installed with SetWindowSubclass under id 0; the two unnamed parameters are that id and its
// reference data.
LRESULT CALLBACK GroupProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                           DWORD_PTR) {
  if (IsReport(message)) return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wparam, lparam);
  if (message == WM_ERASEBKGND) {
    // A group box draws only its frame and caption. A window that clips its children (the
    // report viewer) paints nothing inside one either: what lies around its controls would
    // stay as the screen had it (black under wine, the heavy frames around the viewer's boxes).
    RECT client;
    GetClientRect(hwnd, &client);
    // The same face colour as the class background (COLOR_BTNFACE + 1), so the box blends with its
    // page.
    FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
  }
  // The subclass is taken off when the window's last message arrives, so no entry outlives the
  // window.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, GroupProc, 0);
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

// The program's icon (resource 1) at the size the system uses for `metric`; Windows' own
// program icon for an executable without one.
HICON ProgramIcon(int metric) {
  const int size = GetSystemMetrics(metric);
  // LR_SHARED leaves the icon to the system, so nothing here destroys it. The call gives null when
  // the executable has no resource 1.
  HANDLE icon = LoadImageW(Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_SHARED);
  return icon ? static_cast<HICON>(icon) : LoadIconW(nullptr, IDI_APPLICATION);
}

// The class of the two top-level windows (`window_proc`) and of the tab pages.
void RegisterClasses(WNDPROC window_proc) {
  // The static initialiser runs once per process, so both classes are registered once however many
  // views are built, and a failure is remembered: every later call throws.
  static const bool registered = [window_proc] {
    WNDCLASSEXW window{};
    window.cbSize = sizeof(window);
    window.hInstance = Instance();
    window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // The page class is copied before the icons, name and procedure are set, so pages share only
    // the cursor and background.
    WNDCLASSEXW page = window;
    window.lpfnWndProc = window_proc;
    window.hIcon = ProgramIcon(SM_CXICON);
    window.hIconSm = ProgramIcon(SM_CXSMICON);
    window.lpszClassName = kWindowClass;
    page.lpfnWndProc = PageProc;
    page.lpszClassName = kPageClass;
    return RegisterClassExW(&window) != 0 && RegisterClassExW(&page) != 0;
  }();
  if (!registered) throw std::runtime_error("cannot register the window classes");
}

template <typename Fn>
Fn User32Function(const char* name) {
  // Looked up by name so the program still starts where user32 lacks the export; the result is
  // null then.
  FARPROC proc = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// The window's DPI (Windows 10 and later), else the screen's.
int WindowDpi(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  // Looked up once. A zero answer (for a window it cannot resolve) falls through to the screen's
  // DPI.
  static const Fn get_dpi = User32Function<Fn>("GetDpiForWindow");
  if (get_dpi) {
    if (const UINT dpi = get_dpi(hwnd)) return static_cast<int>(dpi);
  }
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // A non-positive device answer counts as 96 DPI.
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The outer size of a window whose client area is `width` x `height` at `dpi`.
SIZE WindowSize(HWND hwnd, int width, int height, int dpi) {
  using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  // Without the per-DPI function, or when it fails, AdjustWindowRectEx computes the frame at the
  // system's DPI instead.
  static const Fn adjust = User32Function<Fn>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, width, height};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  // The FALSE says the window has no menu bar.
  if (!adjust || !adjust(&rect, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Any call means the family is installed; returning 0 stops the enumeration at the first match.
  return 0;
}

// The shell's "open folder" icon, `pixels` square (the caller destroys it): resource 5 of
// shell32.dll, on every Windows since 95 and in wine (whose stock-icon lookup answers a
// document).
HICON FolderIcon(int pixels) {
  constexpr int kOpenFolderResource = 5;
  HICON icon = nullptr;
  // A negative index names a resource id rather than a position. On failure the caller gets null,
  // and picker buttons then show no image.
  if (SHDefExtractIconW(L"shell32.dll", -kOpenFolderResource, 0, &icon, nullptr,
                        static_cast<UINT>(pixels)) != S_OK) {
    return nullptr;
  }
  return icon;
}

// The first installed family of the table's font; the first name when none is (the font
// mapper then picks a substitute).
std::wstring FontFamily() {
  HDC dc = GetDC(nullptr);
  std::wstring chosen;
  for (const char* family : form::kFontFamilies) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    const std::wstring name = Wide(family);
    // A name of LF_FACESIZE characters or more leaves no room for the terminator, so it is
    // skipped. Shorter names are copied into the zeroed array, which keeps its closing NUL.
    if (name.size() >= LF_FACESIZE) continue;
    std::copy(name.begin(), name.end(), wanted.lfFaceName);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
    if (found) {
      chosen = name;
      break;
    }
  }
  ReleaseDC(nullptr, dc);
  return chosen.empty() ? Wide(form::kFontFamilies[0]) : chosen;
}

std::wstring WindowText(HWND hwnd) {
  // One extra character for the terminator GetWindowTextW writes. Resizing to the count it
  // actually copied drops the terminator and any slack in the reported length.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A multi-line edit breaks its lines with CR LF; the form's texts with LF.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a bare LF gains a CR: "a\nb" becomes "a\r\nb", while "a\r\nb" and a lone CR stay as
    // they are.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

std::wstring WithoutCr(std::wstring text) {
  // Every CR goes, lone ones included, so Text returns LF-only lines.
  std::erase(text, L'\r');
  return text;
}

// "description|pattern|..." as GetOpenFileNameW's double-NUL-ended list; a description
// without a pattern is its own pattern.
std::wstring OpenFileFilter(const std::string& bar_filter) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (true) {
    const size_t bar = bar_filter.find('|', start);
    // When no bar is left, bar is npos and bar - start is huge, so substr takes the rest of the
    // string.
    parts.push_back(Wide(bar_filter.substr(start, bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // Example: "Databases|*.db|All" splits into three parts. The odd last part "All" is not empty,
  // so it is doubled as its own pattern. "A|*.a|" leaves an empty last part, which is dropped. An
  // empty filter ends as an empty list.
  if (parts.size() % 2 == 1) {
    if (parts.back().empty()) {
      parts.pop_back();
    } else {
      parts.push_back(parts.back());
    }
  }
  std::wstring filter;
  for (const std::wstring& part : parts) {
    filter += part;
    filter += L'\0';
  }
  // Each part already ends in a NUL; this one closes the list, and c_str adds one more.
  filter += L'\0';
  return filter;
}

// Releases a COM interface when it goes.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (ptr_) ptr_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return ptr_; }
  T* get() const { return ptr_; }
  T** out() { return &ptr_; }

 private:
  T* ptr_ = nullptr;
};

// The rectangle of `hwnd` in its parent's client area.
RECT InParent(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  // Both corners of the screen rectangle are mapped, so the result is in the parent's client
  // coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Ids outside [kFirstId, kFirstId + rows), such as IDOK, IDCANCEL and arrow ids, give null.
const ControlDef* RowOfId(int id) {
  const std::vector<ControlDef>& rows = form::Controls();
  const int index = id - kFirstId;
  if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
  return &rows[static_cast<size_t>(index)];
}

}  // namespace

// A linear search that returns the id of the first row with this key, the same id CreateControl
// gave that row's window. An unknown key throws std::out_of_range.
int Win32View::ControlId(std::string_view key) {
  const std::vector<ControlDef>& rows = form::Controls();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (key == rows[i].key) return kFirstId + static_cast<int>(i);
  }
  throw std::out_of_range("no control " + std::string(key));
}

int Win32View::ArrowId(std::string_view key) { return ControlId(key) + kArrowIdOffset; }

Win32View::Win32View(std::string program_dir, const Clock* clock) {
  RegisterClasses(WindowProc);

  // Tabs, up-down arrows, the progress bar and the standard controls are initialised before any
  // CreateControl call uses their classes.
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_TAB_CLASSES | ICC_UPDOWN_CLASS |
                                                  ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES |
                                                  ICC_WIN95_CLASSES};
  InitCommonControlsEx(&common);
  const form::Rgb grey = form::kDisabledFieldBackground;
  // Owned by the view and deleted in the destructor; ControlColour hands it out for disabled
  // fields.
  disabled_field_brush_ = CreateSolidBrush(RGB(grey.r, grey.g, grey.b));
  const std::vector<ControlDef>& rows = form::Controls();
  // Sized once before creation, so the Control pointers that Find returns stay valid.
  controls_.resize(rows.size());
  // Rows are created in table order. A row whose parent comes later makes CreateControl throw, and
  // the first window row becomes main_.
  for (size_t i = 0; i < rows.size(); ++i) CreateControl(rows[i], i);
  // Layout needs main_ for the monitor, the DPI and the device context.
  Layout(WindowDpi(main_));
  ShowPage(0);
  // Created last, so nothing the controls report during creation and layout reaches a form.
  form_ = std::make_unique<form::MainForm>(*this, std::move(program_dir), nullptr, clock);
}

Win32View::~Win32View() {
  // What the controls report while they go must not reach the form.
  std::unique_ptr<form::MainForm> form = std::move(form_);
  // The owned viewer goes first. IsWindow skips a window that is already destroyed, such as a main
  // window closed through WM_CLOSE.
  if (viewer_ && IsWindow(viewer_)) DestroyWindow(viewer_);
  if (main_ && IsWindow(main_)) DestroyWindow(main_);
  // The font and icon are freed only after the windows that used them are gone.
  if (font_) DeleteObject(font_);
  if (disabled_field_brush_) DeleteObject(disabled_field_brush_);
  if (folder_icon_) DestroyIcon(folder_icon_);
}

HWND Win32View::CreateTopWindow(const ControlDef& row, HWND owner) {
  // An owned window (the viewer) is a popup with a dialog frame and no minimise box; the unowned
  // main window can be minimised.
  const DWORD style =
      owner ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
            : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // WS_EX_CONTROLPARENT lets IsDialogMessageW move the focus into controls nested in pages and
  // groups.
  const DWORD ex_style = WS_EX_CONTROLPARENT | (owner ? WS_EX_DLGMODALFRAME : 0);
  // `this` travels as the creation parameter that WindowProc stores at WM_NCCREATE. The table size
  // is provisional; Layout sets the real one.
  return CreateWindowExW(ex_style, kWindowClass, Wide(row.caption).c_str(), style, CW_USEDEFAULT,
                         CW_USEDEFAULT, row.width, row.height, owner, nullptr, Instance(), this);
}

void Win32View::CreateControl(const ControlDef& row, size_t index) {
  Control& control = controls_[index];
  control.row = &row;
  if (row.kind == ControlKind::kWindow) {
    // main_ is still null for the first window row, so that window has no owner; every later
    // window row is owned by main_.
    control.hwnd = CreateTopWindow(row, main_);
    if (!main_) {
      main_ = control.hwnd;
    } else if (std::string_view(row.key) == keys::kReportViewer) {
      viewer_ = control.hwnd;
    }
    // Checked after the assignment, so a failed first window leaves main_ null before the throw.
    if (!control.hwnd) throw std::runtime_error("cannot create the window " + std::string(row.key));
    return;
  }

  // The parent is found by key among the controls already created.
  const Control* parent = Find(row.parent);
  if (!parent || !parent->hwnd) throw std::runtime_error("no parent for " + std::string(row.key));
  const std::wstring caption = Wide(row.caption);
  const wchar_t* window_class = WC_STATICW;
  DWORD style = WS_CHILD | (row.hidden ? 0 : WS_VISIBLE);
  DWORD ex_style = 0;
  switch (row.kind) {
    case ControlKind::kTabs:
      window_class = WC_TABCONTROLW;
      style |= WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
      ex_style = WS_EX_CONTROLPARENT;
      break;
    case ControlKind::kPage:
      window_class = kPageClass;
      style &= ~WS_VISIBLE;  // ShowPage shows the current one
      ex_style = WS_EX_CONTROLPARENT;
      break;
    case ControlKind::kGroup:
      window_class = WC_BUTTONW;
      // Its background is painted around its controls, never over them.
      style |= BS_GROUPBOX | WS_CLIPCHILDREN;
      ex_style = WS_EX_CONTROLPARENT;
      break;
    case ControlKind::kLabel:
      // SS_NOPREFIX shows '&' literally; SS_CENTERIMAGE centres the single line vertically.
      style |= SS_LEFT | SS_NOPREFIX | (row.centred ? SS_CENTERIMAGE : 0);
      break;
    case ControlKind::kField:
    case ControlKind::kSpinBox:
      window_class = WC_EDITW;
      // ES_NUMBER limits typing to digits, and Value still checks whatever text the field holds.
      style |= WS_TABSTOP | ES_AUTOHSCROLL | (row.kind == ControlKind::kSpinBox ? ES_NUMBER : 0);
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kPickerButton:
      window_class = WC_BUTTONW;
      style |= WS_TABSTOP | BS_PUSHBUTTON | BS_ICON;
      break;
    case ControlKind::kButton:
      window_class = WC_BUTTONW;
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::kCheckBox:
      window_class = WC_BUTTONW;
      style |= WS_TABSTOP | BS_AUTOCHECKBOX;
      break;
    case ControlKind::kProgressBar:
      window_class = PROGRESS_CLASSW;
      break;
    case ControlKind::kList:
      window_class = WC_LISTBOXW;
      style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kTextBox:
      window_class = WC_EDITW;
      style |= WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
               ES_AUTOVSCROLL | ES_WANTRETURN;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kWindow:
      break;
  }
  // Picker buttons show only an icon. A spin box gets its number from the arrows, and a text box
  // gets its caption below with CR LF breaks.
  const bool has_caption = row.kind != ControlKind::kPickerButton &&
                           row.kind != ControlKind::kSpinBox && row.kind != ControlKind::kTextBox;
  HWND hwnd = CreateWindowExW(
      ex_style, window_class, has_caption ? caption.c_str() : L"", style, row.x, row.y,
      std::max(row.width, 0), std::max(row.height, 0), parent->hwnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + static_cast<int>(index))), Instance(),
      nullptr);
  if (!hwnd) throw std::runtime_error("cannot create the control " + std::string(row.key));
  control.hwnd = hwnd;

  switch (row.kind) {
    case ControlKind::kPage: {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      // A copy, because pszText takes a non-const pointer.
      std::wstring text = caption;
      item.pszText = text.data();
      // Each page is appended as the last tab, so tab positions follow the page rows' order, which
      // ShowPage counts the same way.
      const auto count = SendMessageW(parent->hwnd, TCM_GETITEMCOUNT, 0, 0);
      SendMessageW(parent->hwnd, TCM_INSERTITEMW, static_cast<WPARAM>(count),
                   reinterpret_cast<LPARAM>(&item));
      break;
    }
    case ControlKind::kGroup:
      // The subclass makes the box forward its controls' reports and paint its inside.
      SetWindowSubclass(hwnd, GroupProc, 0, 0);
      break;
    case ControlKind::kCheckBox:
      SendMessageW(hwnd, BM_SETCHECK, row.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      // A themed check box draws its text in the theme's colour; the table's colour needs the
      // classic look.
      if (row.colour != form::Colour::kDefault) SetWindowTheme(hwnd, L"", L"");
      break;
    case ControlKind::kSpinBox:
      // Created with no size; Layout places the arrows at the field's right end. They are hidden
      // when the field is.
      control.arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                       WS_CHILD | (row.hidden ? 0 : WS_VISIBLE) | UDS_SETBUDDYINT |
                                           UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                       0, 0, 0, 0, parent->hwnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(
                                           kFirstId + static_cast<int>(index) + kArrowIdOffset)),
                                       Instance(), nullptr);
      // With UDS_SETBUDDYINT the arrows write their position into the field as text.
      SendMessageW(control.arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(hwnd), 0);
      SendMessageW(control.arrows, UDM_SETRANGE32, static_cast<WPARAM>(row.min), row.max);
      // Shows the row's starting value in the field.
      SendMessageW(control.arrows, UDM_SETPOS32, 0, row.value);
      break;
    case ControlKind::kProgressBar:
      // The row's min and max become the bar's range.
      SendMessageW(hwnd, PBM_SETRANGE32, static_cast<WPARAM>(row.min), row.max);
      SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(row.value), 0);
      break;
    case ControlKind::kTextBox:
      SetWindowTextW(hwnd, WithCrLf(caption).c_str());
      break;
    default:
      break;
  }
  if (!row.enabled) {
    EnableWindow(hwnd, FALSE);
    if (control.arrows) EnableWindow(control.arrows, FALSE);
  }
  // An empty hint string means no tooltip.
  if (*row.hint) AddHint(hwnd, row.hint);
}

void Win32View::AddHint(HWND control, const char* hint) {
  HWND root = GetAncestor(control, GA_ROOT);
  // A reference into hints_: index 0 for controls of the main window, index 1 for any other root
  // (the viewer). Each root gets one tooltip window, made on first use.
  HWND& tips = hints_[root == main_ ? 0 : 1];
  if (!tips) {
    tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr, Instance(), nullptr);
  }
  std::wstring text = Wide(hint);
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // The tool is identified by the control's handle, and TTF_SUBCLASS lets the tooltip watch that
  // control's mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = root;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

int Win32View::FittingDpi(int dpi, const RECT& work) const {
  // The window keeps the table's proportions: it is laid out as on a screen of a lower DPI until
  // its outer size (with the frame of the screen's DPI) fits the work area.
  const form::ControlDef& window = form::Control(keys::kMainWindow);
  // The callback gives the outer size for a candidate DPI `fit`: the table size scaled from 96 to
  // fit, plus a frame at the screen's DPI. At fit 120 an 800 x 600 table becomes a 1000 x 750
  // client area.
  return form::FittingDpi(dpi, {work.right - work.left, work.bottom - work.top}, [&](int fit) {
    const SIZE size = WindowSize(main_, MulDiv(window.width, fit, USER_DEFAULT_SCREEN_DPI),
                                 MulDiv(window.height, fit, USER_DEFAULT_SCREEN_DPI), dpi);
    return form::PixelSize{size.cx, size.cy};
  });
}

// Uses the DPI stored by the last Layout and the caller's work area instead of asking the monitor.
void Win32View::FitToWorkArea(const RECT& work) { Layout(screen_dpi_, &work); }

void Win32View::Layout(int dpi, const RECT* work_area) {
  // screen_dpi_ keeps the monitor's DPI; dpi_ keeps the fitted one that sizes the content.
  screen_dpi_ = dpi;
  RECT work{};
  if (work_area) {
    work = *work_area;
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(main_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      // When the monitor cannot be asked, the full-screen metrics stand in for the work area.
      monitor.rcWork = {0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    }
    work = monitor.rcWork;
  }
  // Frames stay at the monitor's DPI while the content shrinks to the fitted DPI.
  const int frame_dpi = dpi;
  dpi = FittingDpi(dpi, work);
  dpi_ = dpi;
  // Example: 16 pixels at 144 DPI become MulDiv(16, 144, 96) = 24.
  auto scale = [dpi](int pixels) { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); };

  LOGFONTW font{};
  // A negative height asks for that character height in pixels rather than a cell height.
  font.lfHeight = -scale(form::kFontPixels);
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  const std::wstring family = FontFamily();
  std::copy(family.begin(), family.begin() + std::min<size_t>(family.size(), LF_FACESIZE - 1),
            font.lfFaceName);
  // The old font stays alive until every control has been switched to the new one, and it is
  // deleted at the end.
  HFONT old_font = font_;
  font_ = CreateFontIndirectW(&font);

  HICON old_icon = folder_icon_;
  folder_icon_ = FolderIcon(scale(kIconPixels));

  HDC dc = GetDC(main_);
  HGDIOBJ saved = SelectObject(dc, font_);
  // Measures one line in the new font. Empty text is measured as a space so it keeps a line
  // height, but its width is 0.
  auto text_size = [dc](const std::wstring& text) {
    RECT rect{0, 0, 0, 0};
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &rect,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return SIZE{text.empty() ? 0 : rect.right - rect.left, rect.bottom - rect.top};
  };

  for (Control& control : controls_) {
    const ControlDef& row = *control.row;
    // FALSE means no repaint yet; the InvalidateRect calls at the end repaint everything at once.
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.arrows) {
      SendMessageW(control.arrows, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    if (row.kind == ControlKind::kPickerButton) {
      SendMessageW(control.hwnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(folder_icon_));
    }
    if (row.kind == ControlKind::kWindow) {
      // The client size is scaled to the fitted DPI, and the frame is added at the monitor's DPI.
      const SIZE size = WindowSize(control.hwnd, scale(row.width), scale(row.height), frame_dpi);
      SetWindowPos(control.hwnd, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (control.hwnd == main_) {
        // Wholly inside the work area: its bottom (the save folder, the merge button, the
        // progress bar) must not be off screen.
        RECT rect;
        GetWindowRect(main_, &rect);
        // Example: a work area from 0 to 1920 and a window 800 wide at left 1500 give min(1500,
        // 1120) = 1120. A window wider than the work area gets its left edge at work.left, because
        // the max is applied last.
        const LONG x = std::max(work.left, std::min(rect.left, work.right - size.cx));
        const LONG y = std::max(work.top, std::min(rect.top, work.bottom - size.cy));
        if (x != rect.left || y != rect.top) {
          SetWindowPos(main_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      continue;
    }
    if (row.kind == ControlKind::kPage) {
      // The tab control places its pages in its display area.
      HWND tabs = GetParent(control.hwnd);
      RECT area;
      GetClientRect(tabs, &area);
      // FALSE turns the tab control's client rectangle into its display area. The tab control
      // comes earlier in the table, so it has already been placed.
      SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
      MoveWindow(control.hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 FALSE);
      continue;
    }
    SIZE fit{0, 0};
    if (row.width == form::kFitText || row.height == form::kFitText) {
      fit = text_size(WindowText(control.hwnd));
      // A check box also needs room for its box before the text.
      if (row.kind == ControlKind::kCheckBox) fit.cx += scale(kCheckTextIndent);
    }
    const int width = row.width == form::kFitText ? fit.cx : scale(row.width);
    const int height = row.height == form::kFitText ? fit.cy : scale(row.height);
    // For kRightEnd the row's x is the right edge: x 300 and width 80 at 96 DPI give a left of
    // 220, never below 0.
    const int x =
        row.anchor == form::Anchor::kRightEnd ? std::max(0, scale(row.x) - width) : scale(row.x);
    const int y = scale(row.y);
    if (control.arrows) {
      // The arrows take the right end of the row's width. At 96 DPI a width of 100 leaves 84 for
      // the field, and the arrows start at x + 84.
      const int arrows = std::min(scale(kArrowWidth), width);
      MoveWindow(control.hwnd, x, y, width - arrows, height, FALSE);
      MoveWindow(control.arrows, x + width - arrows, y, arrows, height, FALSE);
    } else {
      MoveWindow(control.hwnd, x, y, width, height, FALSE);
    }
  }
  SelectObject(dc, saved);
  ReleaseDC(main_, dc);
  // Runs after every child is placed, because it reads their rectangles.
  FitPages();
  if (old_font) DeleteObject(old_font);
  if (old_icon) DestroyIcon(old_icon);
  InvalidateRect(main_, nullptr, TRUE);
  // The viewer is a separate top-level window, so it needs its own invalidation.
  if (viewer_) InvalidateRect(viewer_, nullptr, TRUE);
}

void Win32View::FitPages() {
  // The tab control's display area is a few pixels narrower than the table's pages, whose
  // controls reach the tab control's edge: a page grows over the frame as far as its controls
  // need, never past the tab control.
  for (const Control& page : controls_) {
    if (page.row->kind != ControlKind::kPage) continue;
    HWND tabs = GetParent(page.hwnd);
    // The page's rectangle in the tab control; child rectangles are in page coordinates, hence the
    // added area.left and area.top.
    RECT area = InParent(page.hwnd);
    RECT tabs_client;
    GetClientRect(tabs, &tabs_client);
    LONG right = area.right, bottom = area.bottom;
    for (HWND child = GetWindow(page.hwnd, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      const RECT rect = InParent(child);
      right = std::max(right, area.left + rect.right);
      bottom = std::max(bottom, area.top + rect.bottom);
    }
    // Example: a page at left 2 with a child reaching 400 asks for a right of 402, which is capped
    // at the tab control's client right, say 398.
    MoveWindow(page.hwnd, area.left, area.top, std::min(right, tabs_client.right) - area.left,
               std::min(bottom, tabs_client.bottom) - area.top, FALSE);
  }
}

// Index counts only page rows in table order. An index past the last page hides every page.
void Win32View::ShowPage(int index) {
  int page = 0;
  for (const Control& control : controls_) {
    if (control.row->kind != ControlKind::kPage) continue;
    ShowWindow(control.hwnd, page == index ? SW_SHOW : SW_HIDE);
    ++page;
  }
}

// The first control whose row has this key; null for an unknown key, which makes the key-based
// setters do nothing.
const Win32View::Control* Win32View::Find(std::string_view key) const {
  for (const Control& control : controls_) {
    if (control.row && key == control.row->key) return &control;
  }
  return nullptr;
}

// Matches main handles only, so a spin box's arrows find no control and keep the default colours.
const Win32View::Control* Win32View::FindWindow(HWND hwnd) const {
  for (const Control& control : controls_) {
    if (control.hwnd == hwnd) return &control;
  }
  return nullptr;
}

HWND Win32View::control(std::string_view key) const {
  const Control* found = Find(key);
  return found ? found->hwnd : nullptr;
}

LRESULT CALLBACK Win32View::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE carries the creation parameter. Messages that arrive before it find no view and go
  // to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<Win32View*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!view) return DefWindowProcW(hwnd, message, wparam, lparam);
  return view->HandleMessage(hwnd, message, wparam, lparam);
}

LRESULT Win32View::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      // IsDialogMessageW turns Escape in the viewer into IDCANCEL, which closes it. In the main
      // window IDCANCEL has no row and falls through to DefWindowProcW.
      if (hwnd == viewer_ && id == IDCANCEL) {
        SendMessageW(viewer_, WM_CLOSE, 0, 0);
        return 0;
      }
      const ControlDef* row = RowOfId(id);
      // form_ is null during construction and destruction.
      if (!row || !form_) break;
      if (code == BN_CLICKED &&
          (row->kind == ControlKind::kButton || row->kind == ControlKind::kPickerButton)) {
        form_->OnClicked(row->key);
        return 0;
      }
      if (code == LBN_SELCHANGE && std::string_view(row->key) == keys::kTextPairList) {
        form_->OnPairSelected();
        return 0;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->code == TCN_SELCHANGE && header->hwndFrom == control(keys::kPages)) {
        // The new page is shown before the form hears of the change.
        ShowPage(static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        if (form_) form_->OnTabChanged();
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      // A zero brush means default colours, so DefWindowProcW answers.
      if (const LRESULT brush =
              ControlColour(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam))) {
        return brush;
      }
      break;
    case WM_SETCURSOR:
      // The wait cursor applies only over client areas; the frame keeps its usual cursors.
      if (busy_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (hwnd == viewer_) {
        // Closing the viewer only ends ShowModal's loop, which hides it. The viewer window itself
        // lives until the destructor.
        modal_ = false;
        return 0;
      }
      // The form may refuse the close. No quit message is posted; the message loops watch closed_
      // instead.
      if (!form_ || form_->OnCloseRequested()) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (hwnd == main_) closed_ = true;
      return 0;
    case WM_DPICHANGED:
      if (hwnd == main_) {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The window keeps the suggested position but not its size; Layout sizes it for the new
        // vertical DPI.
        Layout(HIWORD(wparam));
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Win32View::ControlColour(HWND hwnd, HDC dc) {
  const Control* control = FindWindow(hwnd);
  if (!control) return 0;
  const ControlDef& row = *control->row;
  // A disabled field gets the grey brush, and SetBkColor makes the text cells match it.
  if (row.kind == ControlKind::kField && !IsWindowEnabled(hwnd)) {
    const form::Rgb grey = form::kDisabledFieldBackground;
    SetBkColor(dc, RGB(grey.r, grey.g, grey.b));
    return reinterpret_cast<LRESULT>(disabled_field_brush_);
  }
  if (row.colour != form::Colour::kDefault) {
    const form::Rgb rgb = form::ColourRgb(row.colour);
    SetTextColor(dc, RGB(rgb.r, rgb.g, rgb.b));
    // A coloured row gets its text colour on the face colour, matching the pages behind it.
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  return 0;
}

void Win32View::Dispatch(MSG& msg) {
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  // IsDialogMessageW handles Tab, the arrow keys, Enter and Escape for both top-level windows. A
  // message it takes is neither translated nor dispatched again.
  if (root && (root == main_ || root == viewer_) && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

std::string Win32View::Text(std::string_view key) const {
  const Control* control = Find(key);
  if (!control) return {};
  std::wstring text = WindowText(control->hwnd);
  // Text boxes lose their CRs, so the form sees LF-only text; an unknown key gives an empty
  // string.
  if (control->row->kind == ControlKind::kTextBox) text = WithoutCr(std::move(text));
  return Narrow(text);
}

void Win32View::SetText(std::string_view key, const std::string& text) {
  const Control* control = Find(key);
  if (!control) return;
  const std::wstring wide = Wide(text);
  SetWindowTextW(control->hwnd, control->row->kind == ControlKind::kTextBox ? WithCrLf(wide).c_str()
                                                                            : wide.c_str());
}

void Win32View::Repaint(std::string_view key) {
  if (HWND hwnd = control(key)) {
    // RDW_UPDATENOW paints before returning instead of waiting for the message loop.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

bool Win32View::Checked(std::string_view key) const {
  HWND hwnd = control(key);
  // False for an unknown key and for any state other than checked.
  return hwnd && SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Example for a range of 1 to 100: "250" counts as 100 and is written back. "007" counts as 7 and
// the field is rewritten as "7". Empty text, non-digits or more than 18 digits keep the arrows'
// position. A key without arrows gives 0.
int Win32View::Value(std::string_view key) const {
  const Control* control = Find(key);
  if (!control || !control->arrows) return 0;
  // A number typed outside the range counts as the nearest end, and the field then shows it;
  // a field without a number keeps the last value.
  const std::wstring text = WindowText(control->hwnd);
  const bool number =
      !text.empty() && text.size() <= 18 &&
      std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  const long long typed = number
                              ? std::stoll(text)
                              : static_cast<int>(SendMessageW(control->arrows, UDM_GETPOS32, 0, 0));
  const int value =
      static_cast<int>(std::clamp<long long>(typed, control->row->min, control->row->max));
  if (!number || std::to_wstring(value) != text) {
    SendMessageW(control->arrows, UDM_SETPOS32, 0, value);
  }
  return value;
}

void Win32View::SetEnabled(std::string_view key, bool enabled) {
  const Control* control = Find(key);
  if (!control) return;
  EnableWindow(control->hwnd, enabled);
  if (control->arrows) EnableWindow(control->arrows, enabled);
}

void Win32View::SetLines(std::string_view key, const std::vector<std::string>& lines) {
  HWND list = control(key);
  if (!list) return;
  // The list is not sorted, so the lines keep the order they are given.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : lines) AddLine(key, line);
}

void Win32View::AddLine(std::string_view key, const std::string& line) {
  if (HWND list = control(key)) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line).c_str()));
  }
}

void Win32View::RemoveLine(std::string_view key, int index) {
  // A list box reports a selection change only for the operator's own actions.
  if (HWND list = control(key)) {
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    // Index -1 clears the selection, and no LBN_SELCHANGE follows.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

int Win32View::SelectedLine(std::string_view key) const {
  HWND list = control(key);
  if (!list) return -1;
  const auto selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  // -1 for no selection and for an unknown key.
  return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

void Win32View::SetProgress(std::string_view key, int max, int position) {
  if (HWND bar = control(key)) {
    // The range always starts at 0.
    SendMessageW(bar, PBM_SETRANGE32, 0, max);
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
}

void Win32View::ShowError(const std::string& text) {
  MessageBoxW(main_, Wide(text).c_str(), L"错误", MB_OK | MB_ICONERROR);
}

void Win32View::ShowInfo(const std::string& text) {
  MessageBoxW(main_, Wide(text).c_str(), L"信息", MB_OK | MB_ICONWARNING);
}

bool Win32View::Ask(const std::string& question) {
  // MB_DEFBUTTON2 makes No the default, so Enter answers no.
  return MessageBoxW(main_, Wide(question).c_str(), L"确认",
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Gives the full path of the chosen file, or an empty string on cancel or error. OFN_NOCHANGEDIR
// keeps the process's current folder.
std::string Win32View::PickFile(const std::string& filter, const std::string& start_folder) {
  const std::wstring filters = OpenFileFilter(filter);
  const std::wstring start = Wide(start_folder);
  std::wstring file(32768, L'\0');
  OPENFILENAMEW open{};
  open.lStructSize = sizeof(open);
  open.hwndOwner = main_;
  open.lpstrFilter = filters.c_str();
  open.nFilterIndex = 1;
  open.lpstrFile = file.data();
  open.nMaxFile = static_cast<DWORD>(file.size());
  open.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
  open.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
               OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
  if (!GetOpenFileNameW(&open)) return {};
  return Narrow(file.c_str());
}

std::string Win32View::PickFolder(const std::string& title, const std::string& start_folder) {
  // On a thread already in a single-threaded apartment this call succeeds again and is balanced
  // below. In a multi-threaded apartment it fails, and no CoUninitialize follows.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::string chosen;
  {
    ComRef<IFileOpenDialog> dialog;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.out())))) {
      FILEOPENDIALOGOPTIONS options = 0;
      // The dialog's own options are kept, and folder picking is added.
      dialog->GetOptions(&options);
      dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                         FOS_NOCHANGEDIR);
      dialog->SetTitle(Wide(title).c_str());
      if (!start_folder.empty()) {
        ComRef<IShellItem> start;
        // A start folder that does not parse leaves the dialog's default folder.
        if (SUCCEEDED(SHCreateItemFromParsingName(Wide(start_folder).c_str(), nullptr,
                                                  IID_IShellItem,
                                                  reinterpret_cast<void**>(start.out())))) {
          dialog->SetFolder(start.get());
        }
      }
      ComRef<IShellItem> result;
      PWSTR path = nullptr;
      // Any failure or a cancel leaves chosen empty; the path string from GetDisplayName is freed
      // with CoTaskMemFree.
      if (SUCCEEDED(dialog->Show(main_)) && SUCCEEDED(dialog->GetResult(result.out())) &&
          SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        chosen = Narrow(path);
        CoTaskMemFree(path);
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

void Win32View::ShowModal(std::string_view key) {
  // Only the report viewer can be shown this way; any other key does nothing.
  if (key != keys::kReportViewer || !viewer_) return;
  RECT owner, own;
  GetWindowRect(main_, &owner);
  GetWindowRect(viewer_, &own);
  // Centres the viewer over the main window: an owner spanning 100 to 900 and a viewer 400 wide
  // give x = 100 + (800 - 400) / 2 = 300.
  const int x = owner.left + ((owner.right - owner.left) - (own.right - own.left)) / 2;
  const int y = owner.top + ((owner.bottom - owner.top) - (own.bottom - own.top)) / 2;
  SetWindowPos(viewer_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The disabled owner ignores input, and the nested loop runs until the viewer's WM_CLOSE clears
  // modal_ or the main window is destroyed.
  EnableWindow(main_, FALSE);
  ShowWindow(viewer_, SW_SHOW);
  modal_ = true;
  MSG msg;
  while (modal_ && !closed_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // A WM_QUIT taken here is posted again, so the outer message loop also ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    Dispatch(msg);
  }
  modal_ = false;
  // The owner takes the activation back before its dialog goes.
  EnableWindow(main_, TRUE);
  ShowWindow(viewer_, SW_HIDE);
  if (!closed_) SetActiveWindow(main_);
}

void Win32View::SetBusy(bool busy) {
  // Sets the cursor at once; WM_SETCURSOR keeps it over client areas while busy_ stays set.
  busy_ = busy;
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void Win32View::ProcessEvents() {
  MSG msg;
  // Pumps every pending message without waiting. A WM_QUIT is posted again for the outer loop, and
  // pumping stops there.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void Win32View::DiscardInput() {
  // Taking the messages of the input ranges out of the queue also brings in what the system
  // (or wine's X server) still holds for the thread; none of it is dispatched. Everything else
  // (repaints, a close) waits for the message loop.
  MSG msg;
  for (const auto& [first, last] :
       {std::pair{WM_KEYFIRST, WM_KEYLAST}, std::pair{WM_MOUSEFIRST, WM_MOUSELAST}}) {
    // The empty body just drops each keyboard and mouse message until none is left.
    while (PeekMessageW(&msg, nullptr, first, last, PM_REMOVE | PM_NOYIELD)) {
    }
  }
}

void Win32View::Close() {
  // Goes through WM_CLOSE, so the form may still refuse; once the window is closed this does
  // nothing.
  if (!closed_ && main_) SendMessageW(main_, WM_CLOSE, 0, 0);
}

}  // namespace zun::win32
