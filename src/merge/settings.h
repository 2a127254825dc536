// TMergeSettings: the paths and options of one merge run.
//
// Paths are native paths as the operator gave them (UTF-8). Folder paths end with a separator
// once the run has normalised them; file and folder names below a folder are appended with no
// separator. An empty path means the item is not given.
#pragma once

#include <string>

namespace zun {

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

  bool operator==(const TMergeSettings&) const = default;
};

// Appends the separator ("/", "\" on Windows) to each non-empty folder setting (guild, storage
// and sell-off folders, SavePath) that does not end with one ("/" or "\" on Windows).
void NormalizeFolderPaths(TMergeSettings& settings);

}  // namespace zun
