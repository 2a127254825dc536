// The window's message boxes and pickers behind one small interface, so that tests replace the
// modal dialogs with answers of their own and never block.
#pragma once

#include <QString>

class QWidget;

namespace zun::gui {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A message box titled "错误" with the error icon and an OK button.
  virtual void Error(const QString& text) = 0;
  // A message box titled "信息" with the exclamation icon and an OK button.
  virtual void Info(const QString& text) = 0;
  // A message box titled "确认" with the question icon and the buttons Yes and No, No being the
  // default. True for Yes.
  virtual bool Question(const QString& text) = 0;
  // An open-file dialog. `filter` is a Qt name filter ("ID.DB (id.db)"); `start_folder` is an
  // existing folder or empty (the dialog then chooses). Answers the chosen file's native path,
  // or an empty text when the operator cancels.
  virtual QString PickFile(const QString& filter, const QString& start_folder) = 0;
  // A folder chooser showing folders only. `start_folder` is an existing folder to preselect or
  // empty. Answers the chosen folder's native path, or an empty text when cancelled.
  virtual QString PickFolder(const QString& title, const QString& start_folder) = 0;
};

// Qt's own message boxes and file dialogs, owned by `parent` (which must outlive this object).
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}

  void Error(const QString& text) override;
  void Info(const QString& text) override;
  bool Question(const QString& text) override;
  QString PickFile(const QString& filter, const QString& start_folder) override;
  QString PickFolder(const QString& title, const QString& start_folder) override;

 private:
  QWidget* parent_;
};

}  // namespace zun::gui
