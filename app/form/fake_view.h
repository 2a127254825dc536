// A view for the form's tests, without a toolkit: every control of the layout table holds its
// state in memory, starting as the table says; message boxes are recorded; pickers answer from
// queues (an empty queue answers "", as a cancelled picker does), and so do questions (an empty
// queue answers No, the default button); hooks stand in for what the operator does while the
// form waits on the view (pending events, a modal window). Input that the operator gave while a
// run held the window waits in `queued_clicks` until DiscardInput drops it or a test delivers it
// with DeliverQueuedClicks.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "form_view.h"
#include "layout.h"

namespace zun::form::testing {

class FakeView : public FormView {
 public:
  struct ControlState {
    std::string text;
    bool checked = false;
    int value = 0;
    bool enabled = true;
    std::vector<std::string> lines;
    int selected = -1;
    int progress_max = 0, progress_position = 0;
  };
  struct Pick {
    std::string filter_or_title;
    std::string start;
  };

  FakeView() {
    for (const ControlDef& row : Controls()) {
      ControlState& state = controls_[row.key];
      state.text = row.caption;
      state.checked = row.checked;
      state.value = row.value;
      state.enabled = row.enabled;
      state.progress_max = row.max;
    }
  }

  // The state of control `key`; a key not in the table fails the test.
  ControlState& operator[](std::string_view key) { return controls_.at(std::string(key)); }
  const ControlState& operator[](std::string_view key) const {
    return controls_.at(std::string(key));
  }

  std::string Text(std::string_view key) const override { return (*this)[key].text; }
  void SetText(std::string_view key, const std::string& text) override { (*this)[key].text = text; }
  void Repaint(std::string_view key) override { repainted.push_back((*this)[key].text); }
  bool Checked(std::string_view key) const override { return (*this)[key].checked; }
  int Value(std::string_view key) const override { return (*this)[key].value; }
  void SetEnabled(std::string_view key, bool enabled) override { (*this)[key].enabled = enabled; }

  void SetLines(std::string_view key, const std::vector<std::string>& lines) override {
    (*this)[key].lines = lines;
    (*this)[key].selected = -1;
  }
  void AddLine(std::string_view key, const std::string& line) override {
    (*this)[key].lines.push_back(line);
  }
  void RemoveLine(std::string_view key, int index) override {
    ControlState& list = (*this)[key];
    list.lines.erase(list.lines.begin() + index);
    list.selected = -1;
  }
  int SelectedLine(std::string_view key) const override { return (*this)[key].selected; }

  void SetProgress(std::string_view key, int max, int position) override {
    (*this)[key].progress_max = max;
    (*this)[key].progress_position = position;
  }

  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInfo(const std::string& text) override { infos.push_back(text); }
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::string PickFile(const std::string& filter, const std::string& start) override {
    file_picks.push_back({filter, start});
    return Next(file_answers);
  }
  std::string PickFolder(const std::string& title, const std::string& start) override {
    folder_picks.push_back({title, start});
    return Next(folder_answers);
  }
  void ShowModal(std::string_view key) override {
    modal_shown.emplace_back(key);
    if (on_modal) on_modal();
  }

  void SetBusy(bool on) override {
    busy = on;
    if (on) ++runs_started;
  }
  void ProcessEvents() override {
    ++events_handled;
    if (on_events) on_events();
  }
  void DiscardInput() override {
    ++input_discards;
    merge_button_enabled_at_discard = (*this)[keys::kMergeButton].enabled;
    queued_clicks.clear();
  }
  void Close() override { ++closes; }

  // Hands the clicks still queued to `form` (anything with OnClicked), as the toolkit would once
  // it handles events again.
  template <typename Form>
  void DeliverQueuedClicks(Form& form) {
    std::vector<std::string> clicks = std::move(queued_clicks);
    queued_clicks.clear();
    for (const std::string& key : clicks) form.OnClicked(key);
  }

  std::vector<std::string> errors, infos, repainted, modal_shown, questions;
  std::deque<bool> answers;
  std::vector<std::string> queued_clicks;
  int input_discards = 0;
  bool merge_button_enabled_at_discard = false;
  std::deque<std::string> file_answers, folder_answers;
  std::vector<Pick> file_picks, folder_picks;
  bool busy = false;
  int runs_started = 0;  // times the busy cursor came on
  int events_handled = 0;
  int closes = 0;
  std::function<void()> on_events, on_modal;

 private:
  static std::string Next(std::deque<std::string>& answers) {
    if (answers.empty()) return std::string();
    std::string answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }

  std::map<std::string, ControlState, std::less<>> controls_;
};

}  // namespace zun::form::testing
