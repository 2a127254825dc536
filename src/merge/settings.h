// TMergeSettings: the paths and options of one merge run.
//
// Paths are native paths as the operator gave them (UTF-8). Folder paths end with a separator
// once the run has normalised them; file and folder names below a folder are appended with no
// separator. An empty path means the item is not given.
#pragma once

#include <string>
#include <vector>

#include "merge/source_set.h"

namespace zun {

// The window's form holds two sets (the Primary and Secondly fields, the keys of !Config.ini); a
// plan of several sets (RUN.ini's [Set3], [Set4], ...) holds the others in MoreSets. SetsOf()
// answers all of them as one list.
struct TMergeSettings {
  std::string PrimaryIdPath;
  std::string PrimaryHumPath;
  std::string PrimaryZunPath;
  std::string PrimaryGuildPath;
  std::string PrimaryStoraPath;
  std::string PrimarySellPath;
  std::string PrimaryLimitPath;
  std::string PrimaryStallPath;
  std::string SecondlyIdPath;
  std::string SecondlyHumPath;
  std::string SecondlyZunPath;
  std::string SecondlyGuildPath;
  std::string SecondlyStoraPath;
  std::string SecondlySellPath;
  std::string SecondlyLimitPath;
  std::string SecondlyStallPath;
  std::string SavePath;
  std::string SetupPath = "D:/Veriziror/Zun200/!Setup.txt";

  bool boCleanCharacters = true;
  int nCleanCharDays = 90;   // 1..5000
  int nCleanCharLevel = 35;  // 1..65535
  bool boCleanAccounts = false;
  int nCleanAccountDays = 90;        // 1..5000
  bool boCleanEmptyAccounts = true;  // shown, read by no stage
  bool boCleanDeletedChars = true;
  bool boDeleteCopiedItems = true;
  bool boRenumberItems = true;
  bool boCompanionEdition = false;
  bool boMergePaidList = false;

  // The sets after the secondary one, in the order they are merged (empty for a two-set run).
  std::vector<SourceSet> MoreSets;

  bool operator==(const TMergeSettings&) const = default;
};

// Every set of the run in merge order: the primary, the secondary, then MoreSets. The first two
// are named "主库" and "从库".
std::vector<SourceSet> SetsOf(const TMergeSettings& settings);
// The number of sets (2 + MoreSets).
inline size_t SetCount(const TMergeSettings& settings) { return 2 + settings.MoreSets.size(); }
// Set `index` of the run (0 the primary, 1 the secondary, 2 and on MoreSets).
SourceSet SetOf(const TMergeSettings& settings, size_t index);
// The two-set run of `primary` and `secondary` with the options, save folder and counter file of
// `run` (no further sets).
TMergeSettings PairOf(const TMergeSettings& run, const SourceSet& primary,
                      const SourceSet& secondary);

// Appends the separator ("/", "\" on Windows) to each non-empty folder setting (guild, storage
// and sell-off folders, SavePath) that does not end with one ("/" or "\" on Windows).
void NormalizeFolderPaths(TMergeSettings& settings);

}  // namespace zun
