#include "merge/settings.h"

namespace zun {

void NormalizeFolderPaths(TMergeSettings& s) {
  for (std::string* p :
       {&s.PrimaryGuildPath, &s.PrimaryStoraPath, &s.PrimarySellPath, &s.SecondlyGuildPath,
        &s.SecondlyStoraPath, &s.SecondlySellPath, &s.SavePath}) {
    if (!p->empty() && p->back() != '/') *p += '/';
  }
}

}  // namespace zun
