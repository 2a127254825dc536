// The path pickers of the window: a file picker with a start folder, and a folder picker whose
// answer ends with a separator. Both answer "" when the operator cancels, and the window puts that
// empty text into the field like any other answer.
#pragma once

#include <string>

#include "form_view.h"

namespace zun::form {

// The file dialog's start folder and the folder chooser's preselected folder. They name drives
// of the servers' own machines; where they do not exist the dialog picks its own start.
inline constexpr char kFileStartFolder[] = "D:/VerIziror/";
inline constexpr char kFolderStartFolder[] = "d:/";
inline constexpr char kFolderTitle[] = "请选择目录:";

// Shows the file dialog with the "description|pattern" filter, starting in kFileStartFolder
// when it exists. Answers the chosen file's native path, or "" when cancelled.
std::string PickFile(FormView& view, const std::string& filter);

// Shows the folder chooser with `title`. A `folder` that is not an existing folder is emptied
// first; the chooser preselects it when it is not empty. On a choice `folder` becomes the chosen
// folder and the answer is true; on cancel the answer is false and `folder` keeps the value it
// had after that first step.
bool BrowseForFolder(FormView& view, const std::string& title, std::string& folder);

// The folder chooser titled kFolderTitle starting at kFolderStartFolder. Answers the chosen
// folder ending with a separator (os::Separator() is added where the folder does not end with
// one, so a root keeps its single separator), or "" when cancelled.
std::string PickFolder(FormView& view);

}  // namespace zun::form
