// Win32View: the native Win32 view of the main window and of its report viewer. It creates one
// child window per row of the layout table, at the table's position and size scaled by the
// window's DPI, addresses them by the table's keys (each key has a control id), forwards the
// operator's actions to MainForm and does what the form asks of a view; every rule of the window
// lives in the form.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "form_view.h"
#include "layout.h"
#include "main_form.h"

namespace zun::win32 {

class Win32View : public form::FormView {
 public:
  // Creates both windows (hidden); the form reads its settings from `program_dir`. `clock` is the
  // "now" of the runs (the system clock when null); it must outlive the view.
  explicit Win32View(std::string program_dir, const Clock* clock = nullptr);
  ~Win32View() override;
  Win32View(const Win32View&) = delete;
  Win32View& operator=(const Win32View&) = delete;

  // The control id of the table's row `key` (throws std::out_of_range for a key not in the table).
  // A spin box's up-down arrows have ArrowId(key).
  static int ControlId(std::string_view key);
  static int ArrowId(std::string_view key);

  HWND main_window() const { return main_; }
  HWND viewer_window() const { return viewer_; }
  // The window of the row `key` (nullptr when there is none).
  HWND control(std::string_view key) const;
  form::MainForm& form() { return *form_; }
  // The main window is gone: the program ends.
  bool closed() const { return closed_; }
  // The DPI that scales the table's pixels: the window's, or less where the window would not
  // fit the work area of its screen otherwise.
  int dpi() const { return dpi_; }
  // Lays the window out again for the work area `work` (screen coordinates): shrunk, keeping the
  // table's proportions, until it fits, and moved into it. Done for the screen's own work area
  // when the window is created and when its DPI changes.
  void FitToWorkArea(const RECT& work);

  // Hands one message of the thread's queue to its window, with the keyboard's dialog
  // navigation (Tab, arrows, "&" letters) for the two windows.
  void Dispatch(MSG& msg);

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

 private:
  struct Control {
    const form::ControlDef* row = nullptr;
    HWND hwnd = nullptr;
    HWND arrows = nullptr;  // a spin box's up-down control
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  HWND CreateTopWindow(const form::ControlDef& row, HWND owner);
  void CreateControl(const form::ControlDef& row, size_t index);
  void AddHint(HWND control, const char* hint);
  // Sets the font and places every window and control for the DPI `dpi`, shrunk to fit
  // `work_area` (the work area of the window's screen when null).
  void Layout(int dpi, const RECT* work_area = nullptr);
  // The largest DPI up to `dpi` at which the main window fits `work`.
  int FittingDpi(int dpi, const RECT& work) const;
  void FitPages();
  void ShowPage(int index);
  const Control* Find(std::string_view key) const;
  const Control* FindWindow(HWND hwnd) const;
  LRESULT ControlColour(HWND control, HDC dc);

  HWND main_ = nullptr;
  HWND viewer_ = nullptr;
  HWND hints_[2] = {nullptr, nullptr};  // the tool tips of the main window and the viewer
  std::vector<Control> controls_;       // one per row of the table, in the table's order
  HFONT font_ = nullptr;
  HICON folder_icon_ = nullptr;
  HBRUSH disabled_field_brush_ = nullptr;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;         // the table's scale
  int screen_dpi_ = USER_DEFAULT_SCREEN_DPI;  // the window's DPI
  bool busy_ = false;
  bool modal_ = false;
  bool closed_ = false;
  std::unique_ptr<form::MainForm> form_;
};

}  // namespace zun::win32
