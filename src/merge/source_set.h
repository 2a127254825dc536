// SourceSet: the paths of one server's data set in a merge (its three databases, its side folders
// and files) and the name the reports give it. The paid list has no path of its own: it lies
// beside the account database.
#pragma once

#include <string>

#include "util/settings_text.h"

namespace zun {

struct SourceSet {
  std::string Name;  // as the reports show it ("主库", "从库", "set 3", or the plan's Name=)
  std::string IdPath;
  std::string HumPath;
  std::string ZunPath;
  std::string GuildPath;  // folder
  std::string StoraPath;  // folder
  std::string SellPath;   // folder
  std::string LimitPath;
  std::string StallPath;
  // The text pairs of the step that merges this set (sets from the third on), or "".
  std::string TextPairsPath;
  // How that file is read when it has no byte-order mark (as the settings file that named it).
  PlainEncoding TextPairsEncoding = PlainEncoding::kEither;

  bool operator==(const SourceSet&) const = default;
};

// The keys of a set's paths as a plan section names them, with the member that holds each.
struct SourceSetKey {
  const char* key;  // "IdPath", "HumPath", ...
  std::string SourceSet::*field;
  bool folder;
};
inline constexpr SourceSetKey kSourceSetKeys[] = {
    {"IdPath", &SourceSet::IdPath, false},       {"HumPath", &SourceSet::HumPath, false},
    {"ZunPath", &SourceSet::ZunPath, false},     {"GuildPath", &SourceSet::GuildPath, true},
    {"StoraPath", &SourceSet::StoraPath, true},  {"SellPath", &SourceSet::SellPath, true},
    {"LimitPath", &SourceSet::LimitPath, false}, {"StallPath", &SourceSet::StallPath, false},
};

// The paid list read for the set: 付费列表.txt beside its account database ("" without one).
std::string PaidListOf(const SourceSet& set);

// How the operator names a path of set `index` (0-based) in the settings: "PrimaryIdPath" and
// "SecondlyIdPath" for the first two, "[Set3] IdPath" for the others.
std::string SetKeyName(size_t index, const std::string& key);

// A set's default name: "主库", "从库", then "set 3", "set 4", ...
std::string DefaultSetName(size_t index);

}  // namespace zun
