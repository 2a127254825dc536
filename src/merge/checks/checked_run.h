// The checked run: the one walk of a merge run's input checks, in their order, from the run's
// inputs to the value the run goes by. Each check is reached once and reads what it needs from
// the inputs (merge/checks/run_inputs.h); the first refusal ends the walk with the operator's
// message, before anything is made or deleted. The checks themselves live beside this file, one
// file for each kind of refusal: source_checks, sets_apart, output_checks, save_folder_checks,
// plan_checks, counter_checks (with primary_serials).
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "db/serial_counters.h"
#include "merge/checks/run_inputs.h"
#include "merge/merge_stats.h"
#include "util/folder_layout.h"
#include "util/host.h"
#include "util/source_snapshot.h"

namespace zun {

// A run whose inputs passed every check.
struct CheckedRun {
  RunInputs inputs;
  // The earlier result the save folder holds (nothing when it is empty or not there yet). The run
  // lists it again under its lock before it removes it.
  LayoutListing save_folder;
  // The counter file as the run found it, and the counters the run starts from.
  SourceSnapshot setup_file;
  SerialCounters counters;
  // The configured side paths that do not exist, with what their absence leaves out: the run
  // asks whether to go on without them.
  std::vector<MissingSidePath> missing_side_paths;
};

// How far the walk goes.
enum class CheckScope {
  kAll,      // every check: a merge
  kPaths,    // the checks of the paths, not the counters: a dry run's check of the real save folder
             // and counter file before it makes its scratch folder
  kOutputs,  // the sources as an earlier walk of the same inputs found them (kPaths); the save
             // folder, the counter file, the operator's files and the counters checked: a dry
             // run's scratch run
};

// What the walk tells its host on the way.
struct CheckProgress {
  // The status line: the check under way.
  std::function<void(const std::string&)> status;
  // A checkpoint: the host's events are handed over when due, and a host that is terminating
  // ends the walk (the call throws Cancelled).
  std::function<void()> checkpoint;
  // Handed to the long reads (the primary set's serials): its ProcessEvents is a checkpoint.
  Host& host;
};

// The checks in their order: the checked run (with scope kPaths, without its counters and
// missing side paths), or the operator's message of the first refusal. Throws Cancelled at a
// checkpoint where the host is terminating, and zun::Error where a file that is there cannot be
// read or a folder cannot be listed.
std::variant<CheckedRun, std::string> CheckRun(RunInputs inputs, const CheckProgress& progress,
                                               CheckScope scope = CheckScope::kAll);

}  // namespace zun
