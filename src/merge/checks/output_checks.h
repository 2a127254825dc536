// The checks that refuse a run's outputs where they may not be: the save directory and the counter
// file among the sources, and outputs that land on each other or on the operator's own files. The
// counter file and an extra output of the run (the HTML report) may be no file that the run
// writes in its save directory, and no output may be one of the operator's files: those the
// command line reads besides the sources (its settings file and its text-pair file). Existing
// files compare by identity, files not yet written by their resolved path (ignoring letter case
// on Windows). Settings are taken with their folder paths normalised (ending with "/").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "merge/checks/run_inputs.h"
#include "merge/settings.h"

namespace zun {

// The save directory of a run of two sets (never a link, never inside a source folder, its output
// folders neither links nor files, no source file in them).
std::optional<std::string> CheckSaveDirectory(const PairSources& sources);

// The counter file of a run of two sets: a regular file when present, in a folder that is there,
// never a file the run reads nor inside a source side folder.
std::optional<std::string> CheckCounterFile(const PairSources& sources);

// An extra output of a run (the HTML report) against what a run of two sets reads: never a file
// the run reads (the counter file included), never inside the folder of a source database or a
// source side folder.
std::optional<std::string> CheckOutputAwayFromSources(const PairSources& sources,
                                                      const std::string& output);

// Whether `path` is, or once the run is done will be, a file the run writes in the save
// directory `save` (a merged file, its completion record or its lock; see merge/output_names.h).
bool IsWrittenInSaveDirectory(const std::string& save, const std::string& path);

// The counter file against the save directory's outputs, and every operator file against the
// counter file and the save directory's outputs. Settings with folder paths normalised.
std::optional<std::string> CheckOutputsApart(const TMergeSettings& settings,
                                             const std::vector<std::string>& operator_files);

// The save directory and the counter file as paths the run writes: the save directory a folder
// or absent (never below a file or special file), the counter file neither the save directory
// nor above it, a regular file or absent in a folder the run may write in (util/output_path.h),
// and no other name (hard link) of a file in a source side folder of any of the run's `sets`.
std::optional<std::string> CheckRunOutputs(const TMergeSettings& settings,
                                           const std::vector<SourceSet>& sets);

// The folder a dry run makes its scratch folder in: an existing folder, outside every source
// folder and outside the save directory.
std::optional<std::string> CheckScratchApart(const RunInputs& inputs, const std::string& scratch);

// An extra output of the run (the HTML report) against the save directory (never inside it) and
// the operator files. The counter file and the sources are CheckOutputAwayFromSources' part.
std::optional<std::string> CheckExtraOutputApart(const TMergeSettings& settings,
                                                 const std::vector<std::string>& operator_files,
                                                 const std::string& output);

}  // namespace zun
