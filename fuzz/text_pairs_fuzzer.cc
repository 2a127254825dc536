// The text pairs of the text-file merge, read from a fuzzed Config.ini ("%s|<==|%s" lines, GBK or
// UTF-8), then saved and read again as the window stores them.
//
// Properties: nothing but zun::Error escapes; the pairs come in equal numbers; pairs of UTF-8
// paths that a line can carry (no divider in the primary path, no line end anywhere) read back as
// saved.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "sidedata/text_merge.h"
#include "util/error.h"
#include "util/gbk.h"

namespace zun::fuzz {
namespace {

// Paths as the program holds them (UTF-8) that a line can carry.
bool Carried(const std::string& primary, const std::string& secondary) {
  return !primary.empty() && primary.find_first_of("|\t\r\n") == std::string::npos &&
         secondary.find_first_of("\r\n") == std::string::npos && IsValidUtf8(primary) &&
         IsValidUtf8(secondary);
}

void Run(std::string_view content) {
  const std::string& root = Scratch::Fresh();
  PutFile(root + "Config.ini", content);
  TextPairs pairs = TextPairs::Load(root + "Config.ini");
  if (pairs.primary.size() != pairs.secondary.size()) Fail("unequal pair columns");
  TextPairs kept;
  for (size_t k = 0; k < pairs.primary.size(); ++k) {
    if (!Carried(pairs.primary[k], pairs.secondary[k])) continue;
    kept.primary.push_back(pairs.primary[k]);
    kept.secondary.push_back(pairs.secondary[k]);
  }
  kept.Save(root + "Saved.ini");
  TextPairs again = TextPairs::Load(root + "Saved.ini");
  if (again.primary != kept.primary || again.secondary != kept.secondary) {
    Fail("text pairs do not survive a save and a load");
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zun::fuzz::Run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zun::Error&) {
  }
  return 0;
}
