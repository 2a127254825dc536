// The checks that refuse a plan's further sets (RUN.ini's [Set3], [Set4], ...): each set is checked
// as the secondary set of a two-set run with the first set would be (its databases, its side
// paths, its text pairs, the save folder and the counter file kept apart from its sources), and
// messages name the set's own keys ("[Set3] IdPath"). Sets that share a source are found by
// CheckSetsApart, which compares every pair of sets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "merge/checks/run_inputs.h"
#include "merge/settings.h"
#include "sidedata/text_merge.h"

namespace zun {

// The first failing check of the sets after the secondary one, as the operator's message; nullopt
// when they all pass (or there are none). With `sources_checked`, what the sets themselves are was
// found sound by an earlier check of the same inputs: only the save folder, the counter file and
// the operator's files are checked against them (a dry run's scratch run).
//
// Text files: the first step's pairs (the command line's --text-pairs) merge into 文本文件/ of
// the result, and every later step makes that folder anew from its own pairs (a further set's
// TextPairs=, whose primary side names the file merged so far). So every further set must pair
// exactly the names the step before merged: one left out would not reach the result, one more has
// no merged copy to join.
std::optional<std::string> CheckFurtherSets(const RunInputs& inputs, bool sources_checked = false);

// An extra output of a run (the HTML report) against the further sets' sources, as
// CheckOutputAwayFromSources checks it against the first two sets'.
std::optional<std::string> CheckOutputAwayFromFurtherSets(const RunInputs& inputs,
                                                          const std::string& output);

// The text pairs of a further set (from its TextPairs= file); none when it names no file. Throws
// zun::Error as TextPairs::Load does, or naming the set's key when the file is missing.
TextPairs FurtherSetTextPairs(const SourceSet& set, size_t index);

}  // namespace zun
