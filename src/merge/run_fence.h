// The places a merge may change: its save folder's tree and the counter file (with the temporary
// file its replacement writes first). The run's Env refuses a change anywhere else.
#pragma once

#include "merge/settings.h"
#include "util/disk_env.h"

namespace zun {

Fence RunFence(const TMergeSettings& settings);

}  // namespace zun
