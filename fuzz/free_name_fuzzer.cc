// The free name of a colliding account or character (FindFreeName) on fuzzed names and fuzzed
// sets of taken names, compared as the database name indexes compare (letter case of A..Z
// ignored).
//
// Input: byte 0 bit 0 chooses the capacity (10 for accounts, 14 for characters); the rest is
// lines: the name, then the taken names.
//
// Properties: nothing but zun::Error escapes and the search ends; a free name answers ""; a
// taken one answers a name that is free, fits the capacity and differs from every taken name.
#include <cstdint>
#include <set>
#include <string>

#include "db/mud_util.h"
#include "fuzz_input.h"
#include "merge/free_name.h"
#include "util/counted_string.h"
#include "util/error.h"
#include "util/random.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

void Run(std::string_view input) {
  if (input.empty()) return;
  const size_t capacity = (input[0] & 1) ? 14 : 10;
  Lines lines = SplitLines(input.substr(1));
  if (lines.empty()) return;
  const std::string name(CutTo(lines[0], capacity));
  std::set<std::string, NameLess> taken;
  for (size_t i = 1; i < lines.size(); ++i) taken.insert(std::string(CutTo(lines[i], capacity)));
  Random random;
  std::string result = FindFreeName(
      name, capacity, [&](const std::string& c) { return taken.contains(c); }, random);
  if (!taken.contains(name)) {
    if (!result.empty()) Fail("a free name was renamed");
    return;
  }
  if (result.empty() || taken.contains(result)) Fail("the new name is taken");
  if (result.size() > capacity) {
    Fail("the new name has " + std::to_string(result.size()) + " bytes, more than " +
         std::to_string(capacity));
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
