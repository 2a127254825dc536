// Dialogs for the window tests: message boxes are recorded, pickers answer from queues (an
// empty queue answers "", as a cancelled picker does), and so do questions (an empty queue
// answers No), so no test waits on a modal dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>

#include "dialogs.h"

namespace zun::gui::testing {

class FakeDialogs : public Dialogs {
 public:
  struct Pick {
    QString filter_or_title;
    QString start;
  };

  void Error(const QString& text) override { errors << text; }
  void Info(const QString& text) override { infos << text; }
  bool Question(const QString& text) override {
    questions << text;
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  QString PickFile(const QString& filter, const QString& start) override {
    file_picks.push_back({filter, start});
    return Next(file_answers);
  }
  QString PickFolder(const QString& title, const QString& start) override {
    folder_picks.push_back({title, start});
    return Next(folder_answers);
  }

  QStringList errors, infos, questions;
  std::deque<bool> answers;
  std::deque<QString> file_answers, folder_answers;
  std::vector<Pick> file_picks, folder_picks;

 private:
  static QString Next(std::deque<QString>& answers) {
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace zun::gui::testing
