// The three collision reports, written at the end of a run's stages.
#include <string>

#include "merge/merge_engine.h"

namespace zun {

void TMergeEngine::WriteRenameReports() {
  const std::pair<const char*, const Lines*> reports[] = {
      {"重名人物.txt", &character_renames_},
      {"重名ID.txt", &account_renames_},
      {"重名行会.txt", &guild_renames_},
  };
  for (const auto& [name, lines] : reports) {
    std::string path = settings_.SavePath + name;
    SaveLines(*env_, path, *lines);
    NoteWritten(path);
  }
  // The counter file is listed with the reports, as it always was; it is replaced only as the
  // run's last change before its completion record (ReplaceCounterFile, run_completion.cc).
  NoteWritten(settings_.SetupPath);
}

}  // namespace zun
