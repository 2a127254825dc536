// RUN.ini, the command line's settings file, on fuzzed content (UTF-8, GBK or neither).
//
// Properties: the parse either answers settings or throws zun::Error (nothing else escapes);
// accepted settings written out by FormatRunSettings parse back to the same settings.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "merge/run_settings.h"
#include "merge/settings.h"
#include "util/error.h"

namespace {

bool Same(const zun::TMergeSettings& a, const zun::TMergeSettings& b) {
  return a.PrimaryIdPath == b.PrimaryIdPath && a.PrimaryHumPath == b.PrimaryHumPath &&
         a.PrimaryZunPath == b.PrimaryZunPath && a.PrimaryGuildPath == b.PrimaryGuildPath &&
         a.PrimaryStoraPath == b.PrimaryStoraPath && a.PrimarySellPath == b.PrimarySellPath &&
         a.PrimaryLimitPath == b.PrimaryLimitPath && a.PrimaryStallPath == b.PrimaryStallPath &&
         a.SecondlyIdPath == b.SecondlyIdPath && a.SecondlyHumPath == b.SecondlyHumPath &&
         a.SecondlyZunPath == b.SecondlyZunPath && a.SecondlyGuildPath == b.SecondlyGuildPath &&
         a.SecondlyStoraPath == b.SecondlyStoraPath && a.SecondlySellPath == b.SecondlySellPath &&
         a.SecondlyLimitPath == b.SecondlyLimitPath && a.SecondlyStallPath == b.SecondlyStallPath &&
         a.SavePath == b.SavePath && a.SetupPath == b.SetupPath &&
         a.boCleanCharacters == b.boCleanCharacters && a.nCleanCharDays == b.nCleanCharDays &&
         a.nCleanCharLevel == b.nCleanCharLevel && a.boCleanAccounts == b.boCleanAccounts &&
         a.nCleanAccountDays == b.nCleanAccountDays &&
         a.boCleanEmptyAccounts == b.boCleanEmptyAccounts &&
         a.boCleanDeletedChars == b.boCleanDeletedChars &&
         a.boDeleteCopiedItems == b.boDeleteCopiedItems && a.boRenumberItems == b.boRenumberItems &&
         a.boCompanionEdition == b.boCompanionEdition && a.boMergePaidList == b.boMergePaidList;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  zun::TMergeSettings settings;
  try {
    settings = zun::ParseRunSettings(content, "RUN.ini");
  } catch (const zun::Error&) {
    return 0;
  }
  zun::TMergeSettings again = zun::ParseRunSettings(zun::FormatRunSettings(settings), "RUN.ini");
  if (!Same(settings, again)) {
    zun::fuzz::Fail("settings do not survive a round trip");
  }
  return 0;
}
