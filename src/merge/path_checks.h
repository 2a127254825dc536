// The input checks of a merge run that look at the disk: the six source databases, the kinds of
// the configured side paths, the text-pair files, and every output kept away from the sources
// and from links. Each answers the operator's message of the first failing check, or nullopt.
// Settings are taken with their folder paths normalised (ending with "/").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/header_check.h"
#include "merge/merge_stats.h"
#include "merge/settings.h"
#include "sidedata/text_merge.h"

namespace zun {

// A source database must be an existing, readable regular file holding at least its header,
// and plausibly a database of `kind` (db/header_check.h): a file of another kind, a damaged
// header or a file cut short would drop or garble a whole set. Such a fault is told as
// `setting` + " " + path + ": " + what is wrong.
std::optional<std::string> CheckSourceDatabase(const std::string& path, DbKind kind,
                                               const std::string& setting);

// CheckSourceDatabase of the six databases, each with the kind its setting names; the message
// names the setting, the file and what is wrong.
std::optional<std::string> CheckSourceDatabases(const TMergeSettings& settings);

// Everything else of a run's paths: the save directory (never a link, never inside a source
// folder, its output folders neither links nor files), configured side paths of the wrong kind,
// side files that are not regular files, the text-pair files (existing regular files), and the
// counter file (a regular file when present, never a file the run reads).
std::optional<std::string> CheckRunPaths(const TMergeSettings& settings, const TextPairs& pairs);

// An extra output of a run (the HTML report): never a file the run reads (the counter file
// included), never inside the folder of a source database or a source side folder.
std::optional<std::string> CheckOutputAwayFromSources(const TMergeSettings& settings,
                                                      const TextPairs& pairs,
                                                      const std::string& output);

// The configured side paths (guild, storage and market folders; time-limited and stall files)
// that do not exist. The run skips them; the summary lists them.
std::vector<MissingSidePath> MissingSidePaths(const TMergeSettings& settings);

}  // namespace zun
