// The further sets of a plan in RUN.ini: sections [Set3], [Set4], ... (consecutive from 3, up to
// [Set64]), each with the keys of a set without the Primary/Secondly prefix (IdPath, HumPath,
// ZunPath, GuildPath, StoraPath, SellPath, LimitPath, StallPath), an optional Name= for the
// reports (default "set 3") and an optional TextPairs= file of the text pairs of the step that
// merges the set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "merge/source_set.h"

namespace zun {

// The most sets a plan may hold, the primary and the secondary included.
inline constexpr size_t kMaxPlanSets = 64;

// The number N of a section named "SetN" (any letter case, N without leading zeros), or 0 for any
// other section.
size_t PlanSectionNumber(std::string_view section);

// The further sets of the settings text `text` (decoded UTF-8), in order. Throws zun::Error,
// prefixed with `where`, naming the section and the key: a key that is not a set's, a missing
// IdPath/HumPath/ZunPath, a section number out of order or missing ([Set5] without [Set4]), a
// [Set1] or [Set2] section (those sets are [Path]'s), too many sets, a path longer than the
// platform takes.
std::vector<SourceSet> ParsePlanSets(const std::string& text, const std::string& where);

// The sections of `sets` (the further sets) as RUN.ini text, for `zunmerge gen`.
std::string FormatPlanSets(const std::vector<SourceSet>& sets);

}  // namespace zun
