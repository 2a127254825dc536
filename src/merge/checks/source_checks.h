// The checks that refuse a run's sources: the databases each set must name (and the primary and
// the secondary not the same file), the six source databases, the kinds of the configured side
// paths, the text-pair files, and every source file the run reads (a regular, readable file when
// there). Each answers the operator's message of the first failing check, or nullopt. Settings
// are taken with their folder paths normalised (ending with "/").
#pragma once

#include <optional>
#include <string>

#include "db/header_check.h"
#include "merge/checks/run_inputs.h"
#include "merge/settings.h"

namespace zun {

// The three databases of the primary and the secondary set are given.
std::optional<std::string> CheckDatabasesGiven(const TMergeSettings& settings);

// The primary and the secondary set do not name the same database, guild folder or market folder
// (as the operator typed them; CheckSetsApart compares what they lead to).
std::optional<std::string> CheckPairNamesApart(const TMergeSettings& settings);

// A source database must be an existing, readable regular file holding at least its header,
// and plausibly a database of `kind` (db/header_check.h): a file of another kind, a damaged
// header or a file cut short would drop or garble a whole set. Such a fault is told as
// `setting` + " " + path + ": " + what is wrong.
std::optional<std::string> CheckSourceDatabase(const std::string& path, DbKind kind,
                                               const std::string& setting);

// CheckSourceDatabase of the six databases, each with the kind its setting names; the message
// names the setting, the file and what is wrong.
std::optional<std::string> CheckSourceDatabases(const TMergeSettings& settings);

// The kinds of what a run of two sets reads: side paths whose links go round in a loop, side
// folders that are not folders, text pairs that miss a file or name one that is not there, and
// source files that are folders, special files or cannot be read.
std::optional<std::string> CheckSourceKinds(const PairSources& sources);

}  // namespace zun
