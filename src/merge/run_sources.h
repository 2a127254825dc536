// The files a merge reads, noted as they are before it starts, so that a change from then on
// ends the run.
#pragma once

#include "merge/checks/run_inputs.h"
#include "merge/source_set.h"
#include "sidedata/text_merge.h"
#include "util/host.h"
#include "util/source_snapshot.h"

namespace zun {

// Every set's files (AddSetSources) and the files of the first step's text pairs. A folder may
// hold thousands of files: `host` gets the events handed over meanwhile (a checking host ends the
// snapshot when it is terminating).
SourceSnapshot SnapshotSources(const RunInputs& inputs, Host& host);

// Adds what a run reads of `set` to the snapshot: its databases (with their index files), its
// paid list, the files of its guild, storage and market folders, its time-limited and stall
// files, and its text-pair file with the files of `pairs` (the pairs that file holds; nullptr
// when the set names none). The host's events are handed over meanwhile.
void AddSetSources(SourceSnapshot& snapshot, const SourceSet& set, const TextPairs* pairs,
                   Host& host);

}  // namespace zun
