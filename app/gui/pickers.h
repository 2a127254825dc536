// The path pickers of the window: a file picker with a start folder, and a folder picker whose
// answer ends with "/". Both answer an empty text when the operator cancels, and the window puts
// that empty text into the field like any other answer.
#pragma once

#include <QString>

#include "dialogs.h"

namespace zun::gui {

// The file dialog's start folder and the folder chooser's preselected folder. They name drives
// of the servers' own machines; where they do not exist the dialog picks its own start.
inline constexpr char kFileStartFolder[] = "D:/VerIziror/";
inline constexpr char kFolderStartFolder[] = "d:/";
inline constexpr char kFolderTitle[] = "请选择目录:";

// Turns a filter of "description|pattern" pairs ("ID.DB|id.db", "文本文件|*.txt") into Qt's form
// ("ID.DB (id.db)"); several pairs become several filters separated by ";;", and ";" between
// patterns of one pair becomes a blank. A trailing description without a pattern stands alone.
QString QtFileFilter(const QString& bar_filter);

// Shows the file dialog with the converted filter, starting in kFileStartFolder when it exists.
// Answers the chosen file's native path, or "" when cancelled.
QString PickFile(Dialogs& dialogs, const QString& bar_filter);

// Shows the folder chooser with `title`. A `folder` that is not an existing folder is emptied
// first; the chooser preselects it when it is not empty. On a choice `folder` becomes the chosen
// folder and the answer is true; on cancel the answer is false and `folder` keeps the value it
// had after that first step.
bool BrowseForFolder(Dialogs& dialogs, const QString& title, QString& folder);

// The folder chooser titled kFolderTitle starting at kFolderStartFolder. Answers the chosen
// folder ending with "/" (a root "/" stays as it is), or "" when cancelled.
QString PickFolder(Dialogs& dialogs);

}  // namespace zun::gui
