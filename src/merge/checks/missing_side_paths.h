// The configured side paths that do not exist, in the operator's words: a mistyped folder
// (".../Market_Storag/") leaves its data out of the result, so a run asks before it deletes
// anything whether to go on without them, and the window's report viewer lists them.
#pragma once

#include <string>
#include <vector>

#include "merge/checks/run_inputs.h"
#include "merge/merge_stats.h"

namespace zun {

// The configured side paths (guild, storage and market folders; time-limited and stall files) of
// every set that do not exist, in the order of the settings; a further set's under its own key.
// The run skips them; the summary lists them.
std::vector<MissingSidePath> MissingSidePaths(const RunInputs& inputs);

// The field that holds the setting, as the window names it ("主库 无限仓库"); the setting's key
// for a key that names no side path.
std::string SidePathFieldName(const std::string& setting);

// What the absence of the side path `setting` leaves out besides its own set's data, for a run of
// `set_count` sets; "" when nothing else (see MissingSidePath::also_left_out). The guild stage
// merges the other sets' guilds into the primary guild list: without the primary guild folder the
// stage is skipped whole.
std::string AlsoLeftOut(const std::string& setting, size_t set_count);

// One line per path: "主库 无限仓库: D:\Envir\Market_Storag\", followed by what else is left out
// when there is more: "主库 行会目录: D:\GuildBse\ (两个库的行会都不会被合并)".
std::vector<std::string> MissingSidePathLines(const std::vector<MissingSidePath>& missing);

// The question a run asks before it deletes anything; `missing` is not empty.
std::string MissingSidePathsQuestion(const std::vector<MissingSidePath>& missing);

}  // namespace zun
