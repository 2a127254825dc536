// The three collision reports and the counters written back at the end of a completed run.
#include <string>

#include "merge/merge_engine.h"
#include "util/ini_file.h"

namespace zun {

void TMergeEngine::WriteRenameReports() {
  const std::pair<const char*, const Lines*> reports[] = {
      {"重名人物.txt", &character_renames_},
      {"重名ID.txt", &account_renames_},
      {"重名行会.txt", &guild_renames_},
  };
  for (const auto& [name, lines] : reports) {
    std::string path = settings_.SavePath + name;
    SaveLines(path, *lines);
    NoteWritten(path);
  }
  WriteIniString(settings_.SetupPath, "Setup", "ItemNumber", std::to_string(counters_.ItemNumber));
  WriteIniString(settings_.SetupPath, "Setup", "ItemNumberEx",
                 std::to_string(counters_.ItemNumberEx));
  NoteWritten(settings_.SetupPath);
}

}  // namespace zun
