/*
 * Converts between the Primary and Secondly fields of TMergeSettings and SourceSet values. SetOf
 * builds set 0 or 1 from those fields and returns later sets from MoreSets, and SetsOf lists every
 * set in merge order. PairOf writes two sets back into a two-set run.
 */
#include "merge/source_set.h"

#include "merge/settings.h"
#include "sidedata/paid_list.h"
#include "util/os.h"

namespace zun {

std::string PaidListOf(const SourceSet& set) {
  // Without an account database there is no folder to look in, so the answer is empty.
  return set.IdPath.empty() ? std::string() : PaidListPath(set.IdPath);
}

std::string SetKeyName(size_t index, const std::string& key) {
  if (index == 0) return "Primary" + key;
  if (index == 1) return "Secondly" + key;
  // The index is 0-based but the section number is 1-based, so index 2 gives "[Set3] IdPath".
  return "[Set" + std::to_string(index + 1) + "] " + key;
}

std::string DefaultSetName(size_t index) {
  if (index == 0) return "主库";
  if (index == 1) return "从库";
  return "set " + std::to_string(index + 1);
}

std::vector<SourceSet> SetsOf(const TMergeSettings& s) {
  std::vector<SourceSet> sets;
  for (size_t i = 0; i < SetCount(s); ++i) sets.push_back(SetOf(s, i));
  return sets;
}

SourceSet SetOf(const TMergeSettings& s, size_t index) {
  // at() throws std::out_of_range for an index past the last set; entries from MoreSets keep their
  // own Name and text-pairs fields.
  if (index >= 2) return s.MoreSets.at(index - 2);
  const bool p = index == 0;
  SourceSet set;
  set.Name = DefaultSetName(index);
  set.IdPath = p ? s.PrimaryIdPath : s.SecondlyIdPath;
  set.HumPath = p ? s.PrimaryHumPath : s.SecondlyHumPath;
  set.ZunPath = p ? s.PrimaryZunPath : s.SecondlyZunPath;
  set.GuildPath = p ? s.PrimaryGuildPath : s.SecondlyGuildPath;
  set.StoraPath = p ? s.PrimaryStoraPath : s.SecondlyStoraPath;
  set.SellPath = p ? s.PrimarySellPath : s.SecondlySellPath;
  set.LimitPath = p ? s.PrimaryLimitPath : s.SecondlyLimitPath;
  set.StallPath = p ? s.PrimaryStallPath : s.SecondlyStallPath;
  return set;
}

TMergeSettings PairOf(const TMergeSettings& run, const SourceSet& a, const SourceSet& b) {
  // Copying `run` keeps the options, SavePath and SetupPath; the Name and text-pairs fields of `a`
  // and `b` are dropped, since TMergeSettings has no place for them.
  TMergeSettings s = run;
  s.MoreSets.clear();
  s.PrimaryIdPath = a.IdPath;
  s.PrimaryHumPath = a.HumPath;
  s.PrimaryZunPath = a.ZunPath;
  s.PrimaryGuildPath = a.GuildPath;
  s.PrimaryStoraPath = a.StoraPath;
  s.PrimarySellPath = a.SellPath;
  s.PrimaryLimitPath = a.LimitPath;
  s.PrimaryStallPath = a.StallPath;
  s.SecondlyIdPath = b.IdPath;
  s.SecondlyHumPath = b.HumPath;
  s.SecondlyZunPath = b.ZunPath;
  s.SecondlyGuildPath = b.GuildPath;
  s.SecondlyStoraPath = b.StoraPath;
  s.SecondlySellPath = b.SellPath;
  s.SecondlyLimitPath = b.LimitPath;
  s.SecondlyStallPath = b.StallPath;
  return s;
}

}  // namespace zun
