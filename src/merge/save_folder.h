// A save folder holds one result: what a run finds there before it writes must be an earlier
// result of zunmerge (known by the names a merge writes, see merge/output_names.h) and nothing
// else, and the run removes all of it before it writes its own. The folder may not be the top of
// a file system nor the operator's home folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "merge/settings.h"
#include "util/folder_layout.h"

namespace zun {

class Env;

// The operator's message when the save folder may not take a result: a file-system root, the
// home folder, a folder holding anything a merge does not write (a file of another name, a
// folder a merge never makes, a link, a device), or a folder that holds names a merge writes
// but no mark of a run (its completion record, the mark of a run under way, a lock file): a
// backup of a server's databases looks like a result but is none. Names the first few; nullopt
// when it may.
// The counter file (SetupPath) may lie in the save folder: it is the run's and stays. Settings
// are taken with their folder paths normalised. Throws zun::Error when a folder cannot be listed.
// `each_entry` as for ListAgainstLayout: the folder may hold an earlier result of many thousands
// of files.
std::optional<std::string> CheckSaveFolder(const TMergeSettings& settings,
                                           const std::function<void()>& each_entry = {});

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
