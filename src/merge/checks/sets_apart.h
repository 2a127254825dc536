// The two sets of a merge must name different files and folders. A source read for both sets
// would be merged with itself: the secondary set's data lost, the primary's twice in the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "merge/source_set.h"

namespace zun {

// Compares, for every pair of the run's `sets` (the primary and the secondary, and every further
// set of a plan), every source one set names (the three databases, the guild, storage and market
// folders, the time-limited and stall files, and the paid list beside its ID.DB when there is one)
// with every source the other set names, by identity where both exist (so a link, a hard link or
// another spelling of the same file is found) and by their resolved paths where neither does.
// Answers the operator's message naming both settings and both paths for the first pair that is one
// file or folder, or nullopt. Empty settings are not compared.
std::optional<std::string> CheckSetsApart(const std::vector<SourceSet>& sets);

}  // namespace zun
