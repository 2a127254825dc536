// What every database store needs from its surroundings.
#pragma once

#include "util/clock.h"
#include "util/env.h"
#include "util/host.h"

namespace zun {

// kOutput: the store may create its file and writes to it. kSource: the file is only read; a
// missing file is an empty database and nothing is ever created or written.
enum class StoreMode { kOutput, kSource };

// Whether a store reads the index file beside its database. A store created on a database that
// its caller has just deleted ignores it: no index file left there can describe the new file,
// and trusting one would refuse names or place records outside the new database.
enum class IndexFileUse { kTrustWhenConsistent, kIgnore };

struct StoreEnv {
  const Clock* clock;  // "now" for every stamp a write sets
  Host* host;          // scans at creation yield to it and stop when it is terminating
  Env* files;          // every file a store opens, and the book its closed outputs are noted in
};

}  // namespace zun
