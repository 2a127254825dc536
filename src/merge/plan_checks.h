// The input checks of a plan's further sets (RUN.ini's [Set3], [Set4], ...): each set is checked
// as the secondary set of a two-set run with the first set would be (its databases, its side
// paths, its text pairs, the save folder and the counter file kept apart from its sources), and
// messages name the set's own keys ("[Set3] IdPath"). Sets that share a source are found by
// CheckSetsApart, which compares every pair of sets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "merge/merge_stats.h"
#include "merge/settings.h"
#include "sidedata/text_merge.h"
#include "util/source_snapshot.h"

namespace zun {

// The first failing check of the sets after the secondary one, as the operator's message; nullopt
// when they all pass (or there are none). `operator_files`: the files the host reads besides the
// sources. Settings with folder paths normalised.
//
// Text files: the first step's pairs (`first_pairs`, the command line's --text-pairs) merge into
// 文本文件/ of the result, and every later step makes that folder anew from its own pairs (a
// further set's TextPairs=, whose primary side names the file merged so far). So every further
// set must pair exactly the names the step before merged: one left out would not reach the
// result, one more has no merged copy to join.
std::optional<std::string> CheckFurtherSets(const TMergeSettings& settings,
                                            const TextPairs& first_pairs,
                                            const std::vector<std::string>& operator_files);

// An extra output of a run (the HTML report) against the further sets' sources, as
// CheckOutputAwayFromSources checks it against the first two sets'.
std::optional<std::string> CheckOutputAwayFromFurtherSets(const TMergeSettings& settings,
                                                          const std::string& output);

// The text pairs of a further set (from its TextPairs= file); none when it names no file. Throws
// zun::Error as TextPairs::Load does, or naming the set's key when the file is missing.
TextPairs FurtherSetTextPairs(const SourceSet& set, size_t index);

// The configured side paths of the further sets that do not exist, each under its set's key.
std::vector<MissingSidePath> FurtherSetsMissingSidePaths(const TMergeSettings& settings);

// Adds what a run reads of `set` to the snapshot: its databases (with their index files), its
// paid list, the files of its guild, storage and market folders, its time-limited and stall
// files. A folder may hold thousands of files: the host's events are handed over meanwhile.
void AddSetSources(SourceSnapshot& snapshot, const SourceSet& set, Host& host);

}  // namespace zun
