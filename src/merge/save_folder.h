// A save folder holds one result: the run removes an earlier one as a whole before it writes its
// own. What the folder may hold is checked before (merge/checks/save_folder_checks.h) and again
// under the run's lock.
#pragma once

#include <optional>
#include <string>

#include "merge/settings.h"

namespace zun {

class Env;

// Removes what earlier runs left in the save folder (which the caller has locked and
// CheckSaveFolder accepted): their completion record first, then every other file at a name a
// merge writes, then the folders a merge makes (left empty by then). The lock file of this run and
// the counter file stay. Answers the operator's message, with nothing deleted, when the folder
// meanwhile holds anything else. Throws zun::Error naming the file that could not be deleted.
// `durable`: the removal of the record is forced to disk before anything else goes.
// `lock_file_before`: the folder held a lock file before this run took the lock, a run's mark.
// Every deletion goes through `env`.
std::optional<std::string> RemoveEarlierResult(Env& env, const TMergeSettings& settings,
                                               bool durable, bool lock_file_before);

}  // namespace zun
