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
  // The counter file belongs to the live server: a file that changed since the run started is
  // somebody else's write, which the run must not overwrite.
  setup_file_.CheckUnchanged("合并");
  // Both counters in one replacement of the file.
  WriteIniStrings(settings_.SetupPath, "Setup",
                  {{"ItemNumber", std::to_string(counters_.ItemNumber)},
                   {"ItemNumberEx", std::to_string(counters_.ItemNumberEx)}},
                  durable_);
  NoteWritten(settings_.SetupPath);
}

}  // namespace zun
