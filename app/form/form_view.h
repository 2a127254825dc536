// What the window's behaviour needs from a toolkit: the controls of the layout table, addressed
// by their keys, message boxes, pickers, pending events and closing. A view creates every
// control of the table (Controls()) with its caption, default, range, hint, colour and state,
// and forwards the operator's actions to MainForm: a click on any button to OnClicked(key), a
// tab change to OnTabChanged, a selection change of the pair list to OnPairSelected, and a
// request to close the main window to OnCloseRequested (closing only when it answers true). It
// holds no rule of its own.
//
// Texts are UTF-8. A key that names no control of the right kind is a programming error; a view
// may ignore it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zun::form {

class FormView {
 public:
  virtual ~FormView() = default;

  // The text of a field, or the caption of a label, group or window.
  virtual std::string Text(std::string_view key) const = 0;
  virtual void SetText(std::string_view key, const std::string& text) = 0;
  // Shows a label's new text at once, without waiting for pending events (the status line
  // during a run).
  virtual void Repaint(std::string_view key) = 0;
  // A check box's state.
  virtual bool Checked(std::string_view key) const = 0;
  // A spin box's value.
  virtual int Value(std::string_view key) const = 0;
  virtual void SetEnabled(std::string_view key, bool enabled) = 0;

  // A list box: all its lines, one more line at the end, one line removed (the selection is
  // cleared, without reporting a selection change), and the selected line (-1: none).
  virtual void SetLines(std::string_view key, const std::vector<std::string>& lines) = 0;
  virtual void AddLine(std::string_view key, const std::string& line) = 0;
  virtual void RemoveLine(std::string_view key, int index) = 0;
  virtual int SelectedLine(std::string_view key) const = 0;

  // The progress bar: `position` of `max`, with 0 <= position <= max and max >= 1.
  virtual void SetProgress(std::string_view key, int max, int position) = 0;

  // A message box titled "错误" with the error icon and an OK button.
  virtual void ShowError(const std::string& text) = 0;
  // A message box titled "信息" with the exclamation icon and an OK button.
  virtual void ShowInfo(const std::string& text) = 0;
  // A message box titled "确认" with the question icon and the buttons Yes and No, No being the
  // default (Enter or Escape answer No). True for Yes.
  virtual bool Ask(const std::string& question) = 0;
  // An open-file dialog. `filter` is "description|pattern" pairs ("ID.DB|id.db",
  // "Texts|*.txt;*.ini"); `start_folder` is an existing folder or "" (the dialog chooses).
  // Answers the chosen file's native path, or "" when the operator cancels.
  virtual std::string PickFile(const std::string& filter, const std::string& start_folder) = 0;
  // A folder chooser showing folders only, titled `title`, preselecting `start_folder` when it
  // is not "". Answers the chosen folder's native path, or "" when cancelled.
  virtual std::string PickFolder(const std::string& title, const std::string& start_folder) = 0;
  // Shows the window `key` (the report viewer) modally; returns when the operator closes it.
  virtual void ShowModal(std::string_view key) = 0;

  // A run starts (true) or ends (false): the busy cursor.
  virtual void SetBusy(bool busy) = 0;
  // Lets the toolkit handle pending events (repaints, clicks, a close).
  virtual void ProcessEvents() = 0;
  // A run ends: drops the operator's input (mouse clicks, keys) that reached the window while
  // the run held it and that the toolkit has not handed out yet, so that none of it reaches a
  // control once the controls are enabled again. Called while the merge button is still
  // disabled.
  virtual void DiscardInput() = 0;
  // Closes the main window; the program ends.
  virtual void Close() = 0;
};

}  // namespace zun::form
