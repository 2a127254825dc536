// The checks that refuse a save folder: a save folder holds one result, so what a run finds there
// before it writes must be an earlier result of zunmerge (known by the names a merge writes, see
// merge/output_names.h, and a run's mark) and nothing else. The folder may not be the top of a
// file system nor the operator's home folder. The run removes an earlier result before it writes
// its own (merge/save_folder.h).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "merge/settings.h"
#include "util/folder_layout.h"

namespace zun {

// The operator's message when the save folder may not take a result: a file-system root, the
// home folder, a folder holding anything a merge does not write (a file of another name, a
// folder a merge never makes, a link, a device), or a folder that holds names a merge writes
// but no mark of a run (its completion record, the mark of a run under way, a lock file): a
// backup of a server's databases looks like a result but is none. Names the first few; nullopt
// when it may, with the earlier result it holds in `earlier` (nothing when it holds none).
// The counter file (SetupPath) may lie in the save folder: it is the run's and stays. Settings
// are taken with their folder paths normalised. Throws zun::Error when a folder cannot be listed.
// `each_entry` as for ListAgainstLayout: the folder may hold an earlier result of many thousands
// of files.
std::optional<std::string> CheckSaveFolder(const TMergeSettings& settings,
                                           const std::function<void()>& each_entry = {},
                                           LayoutListing* earlier = nullptr);

// What in the save folder is left out of its listing: the counter file when it lies there.
std::set<std::string> KeptInSaveFolder(const TMergeSettings& settings);

// The refusal of a save folder `save` whose listing holds anything but an earlier result, or
// names a merge writes without a mark of a run; nullopt when it holds an earlier result or
// nothing. `lock_file_before`: the folder held a lock file before this run took the lock (a lock
// left by a run that is gone, which the listing no longer shows).
std::optional<std::string> SaveFolderRefusal(const std::string& save, const LayoutListing& listing,
                                             bool lock_file_before = false);

}  // namespace zun
