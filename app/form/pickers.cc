/*
 * These functions wrap FormView's dialogs. A start folder that does not exist is passed as "", so
 * the dialog chooses its own, and PickFolder builds on BrowseForFolder.
 */
#include "pickers.h"

#include "util/os.h"

namespace zun::form {

std::string PickFile(FormView& view, const std::string& filter) {
  std::string start = kFileStartFolder;
  if (!os::DirExists(start)) start.clear();
  return view.PickFile(filter, start);
}

bool BrowseForFolder(FormView& view, const std::string& title, std::string& folder) {
  if (folder.empty() || !os::DirExists(folder)) folder.clear();
  std::string chosen = view.PickFolder(title, folder);
  if (chosen.empty()) return false;
  folder = std::move(chosen);
  return true;
}

std::string PickFolder(FormView& view) {
  std::string result;
  std::string start = kFolderStartFolder;
  // On cancel result stays "", so no separator is added.
  if (BrowseForFolder(view, kFolderTitle, start)) result = start;
  if (!result.empty() && !os::IsSeparator(result.back())) result += os::Separator();
  return result;
}

}  // namespace zun::form
