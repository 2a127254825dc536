// Outputs never land on each other nor on the operator's own files. The counter file and an
// extra output of the run (the HTML report) may be no file that the run writes in its save
// directory, and no output may be one of the operator's files: those the command line reads
// besides the sources (its settings file and its text-pair file). Existing files compare by
// identity, files not yet written by their resolved path (ignoring letter case on Windows).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "merge/settings.h"
#include "sidedata/text_merge.h"

namespace zun {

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
// and no other name (hard link) of a file in a source side folder of any set.
std::optional<std::string> CheckRunOutputs(const TMergeSettings& settings);

// The folder a dry run makes its scratch folder in: an existing folder, outside every source
// folder and outside the save directory.
std::optional<std::string> CheckScratchApart(const TMergeSettings& settings, const TextPairs& pairs,
                                             const std::string& scratch);

// An extra output of the run (the HTML report) against the save directory (never inside it) and
// the operator files. The counter file and the sources are CheckOutputAwayFromSources' part.
std::optional<std::string> CheckExtraOutputApart(const TMergeSettings& settings,
                                                 const std::vector<std::string>& operator_files,
                                                 const std::string& output);

}  // namespace zun
