/*
 * Permits writes under the save tree and, when SetupPath is set, replacing that file.
 */
#include "merge/run_fence.h"

namespace zun {

Fence RunFence(const TMergeSettings& settings) {
  Fence fence;
  fence.AllowTree(settings.SavePath);
  if (!settings.SetupPath.empty()) fence.AllowReplacedFile(settings.SetupPath);
  return fence;
}

}  // namespace zun
