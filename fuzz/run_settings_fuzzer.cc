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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  zun::TMergeSettings settings;
  try {
    settings = zun::ParseRunSettings(content, "RUN.ini");
  } catch (const zun::Error&) {
    return 0;
  }
  zun::TMergeSettings again = zun::ParseRunSettings(zun::FormatRunSettings(settings), "RUN.ini");
  if (settings != again) {
    zun::fuzz::Fail("settings do not survive a round trip");
  }
  return 0;
}
