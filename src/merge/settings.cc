/*
 * Adds a trailing separator to every folder setting of the run: the two form sets, SavePath, and
 * the folder paths of each further set.
 */
#include "merge/settings.h"

#include "util/os.h"

namespace zun {

void NormalizeFolderPaths(TMergeSettings& s) {
  for (std::string* p :
       {&s.PrimaryGuildPath, &s.PrimaryStoraPath, &s.PrimarySellPath, &s.SecondlyGuildPath,
        &s.SecondlyStoraPath, &s.SecondlySellPath, &s.SavePath}) {
    *p = os::WithSeparator(std::move(*p));
  }
  for (SourceSet& set : s.MoreSets) {
    for (const SourceSetKey& k : kSourceSetKeys) {
      // Only keys flagged as folders are changed; file paths stay as given.
      if (k.folder) set.*k.field = os::WithSeparator(std::move(set.*k.field));
    }
  }
}

}  // namespace zun
