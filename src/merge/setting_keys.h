// The merge settings by name: every field of TMergeSettings with the key RUN.ini, the run record
// and the window's controls know it by, so that a setting is named in one place.
#pragma once

#include <string>

#include "merge/settings.h"

namespace zun::setting_keys {

struct PathKey {
  const char* key;
  std::string TMergeSettings::*field;
};

// Section [Path] of RUN.ini (and the keys of !Config.ini): the fourteen source paths.
inline constexpr PathKey kPathKeys[] = {
    {"PrimaryIdPath", &TMergeSettings::PrimaryIdPath},
    {"PrimaryZunPath", &TMergeSettings::PrimaryZunPath},
    {"PrimaryHumPath", &TMergeSettings::PrimaryHumPath},
    {"PrimaryGuildPath", &TMergeSettings::PrimaryGuildPath},
    {"PrimaryStoraPath", &TMergeSettings::PrimaryStoraPath},
    {"PrimarySellPath", &TMergeSettings::PrimarySellPath},
    {"PrimaryLimitPath", &TMergeSettings::PrimaryLimitPath},
    {"SecondlyIdPath", &TMergeSettings::SecondlyIdPath},
    {"SecondlyZunPath", &TMergeSettings::SecondlyZunPath},
    {"SecondlyHumPath", &TMergeSettings::SecondlyHumPath},
    {"SecondlyGuildPath", &TMergeSettings::SecondlyGuildPath},
    {"SecondlyStoraPath", &TMergeSettings::SecondlyStoraPath},
    {"SecondlySellPath", &TMergeSettings::SecondlySellPath},
    {"SecondlyLimitPath", &TMergeSettings::SecondlyLimitPath},
};

// Section [Merge]: the save and setup paths and the stall files.
inline constexpr PathKey kMergePathKeys[] = {
    {"SavePath", &TMergeSettings::SavePath},
    {"SetupPath", &TMergeSettings::SetupPath},
    {"PrimaryStallPath", &TMergeSettings::PrimaryStallPath},
    {"SecondlyStallPath", &TMergeSettings::SecondlyStallPath},
};

struct FlagKey {
  const char* key;
  bool TMergeSettings::*field;
};

// Section [Merge]: the options, 0 or 1.
inline constexpr FlagKey kFlagKeys[] = {
    {"boCleanCharacters", &TMergeSettings::boCleanCharacters},
    {"boCleanAccounts", &TMergeSettings::boCleanAccounts},
    {"boCleanEmptyAccounts", &TMergeSettings::boCleanEmptyAccounts},
    {"boCleanDeletedChars", &TMergeSettings::boCleanDeletedChars},
    {"boDeleteCopiedItems", &TMergeSettings::boDeleteCopiedItems},
    {"boRenumberItems", &TMergeSettings::boRenumberItems},
    {"boCompanionEdition", &TMergeSettings::boCompanionEdition},
    {"boMergePaidList", &TMergeSettings::boMergePaidList},
};

struct NumberKey {
  const char* key;
  int TMergeSettings::*field;
  int min, max;
};

// Section [Merge]: the numbers, each with its range.
inline constexpr NumberKey kNumberKeys[] = {
    {"nCleanCharDays", &TMergeSettings::nCleanCharDays, 1, 5000},
    {"nCleanCharLevel", &TMergeSettings::nCleanCharLevel, 1, 65535},
    {"nCleanAccountDays", &TMergeSettings::nCleanAccountDays, 1, 5000},
};

}  // namespace zun::setting_keys
