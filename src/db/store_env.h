// What every database store needs from its surroundings.
#pragma once

#include "util/clock.h"
#include "util/host.h"

namespace zun {

// kOutput: the store may create its file and writes to it. kSource: the file is only read; a
// missing file is an empty database and nothing is ever created or written.
enum class StoreMode { kOutput, kSource };

struct StoreEnv {
  const Clock* clock;  // "now" for every stamp a write sets
  Host* host;          // scans at creation yield to it and stop when it is terminating
};

}  // namespace zun
