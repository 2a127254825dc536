// The text pairs of the text-file merge, read from a fuzzed Config.ini ("%s|<==|%s" lines, GBK or
// UTF-8, with or without a byte-order mark, or UTF-16), then saved and read again as the window
// stores them.
//
// Properties: nothing but zun::Error escapes; the pairs come in equal numbers, each with both
// paths; UTF-8 content reads the same after a UTF-8 mark and as UTF-16LE or UTF-16BE (or is
// refused the same); pairs of UTF-8 paths that a line can carry (no divider in the primary path,
// no line end anywhere, no mark in front) read back as saved.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "sidedata/text_merge.h"
#include "testing/test_dir.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/settings_text.h"

namespace zun::fuzz {
namespace {

// Paths as the program holds them (UTF-8) that a line can carry.
bool Carried(const std::string& primary, const std::string& secondary) {
  return !primary.empty() && !secondary.empty() &&
         primary.find_first_of("|\t\r\n") == std::string::npos &&
         secondary.find_first_of("\r\n") == std::string::npos && IsValidUtf8(primary) &&
         IsValidUtf8(secondary) && !primary.starts_with("\xEF\xBB\xBF") &&
         primary.size() + secondary.size() + 5 < 20479;
}

// The pairs of `content`, or nullopt when it is refused.
std::optional<TextPairs> Parsed(std::string_view content,
                                PlainEncoding plain = PlainEncoding::kEither) {
  try {
    return TextPairs::Parse(content, "Config.ini", TextPairs::BadLines::kRefuse, plain);
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool Same(const std::optional<TextPairs>& a, const std::optional<TextPairs>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->primary == b->primary && a->secondary == b->secondary);
}

void Run(std::string_view content) {
  // Without a mark, UTF-8 text may read as GBK too: read as what it is.
  const std::optional<TextPairs> plain = Parsed(content, PlainEncoding::kUtf8);
  if (IsValidUtf8(content) && !content.starts_with("\xEF\xBB\xBF") &&
      content.find('\0') == std::string_view::npos) {
    for (TextEncoding encoding :
         {TextEncoding::kUtf8Bom, TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
      if (!Same(plain, Parsed(EncodeSettingsText(content, encoding).value()))) {
        Fail("a byte-order mark or UTF-16 changes the pairs");
      }
    }
  }

  const std::string& root = Scratch::Fresh();
  PutFile(root + "Config.ini", content);
  TextPairs pairs = TextPairs::Load(root + "Config.ini");
  if (pairs.primary.size() != pairs.secondary.size()) Fail("unequal pair columns");
  TextPairs kept;
  for (size_t k = 0; k < pairs.primary.size(); ++k) {
    if (pairs.primary[k].empty() || pairs.secondary[k].empty()) Fail("a pair without a path");
    if (!Carried(pairs.primary[k], pairs.secondary[k])) continue;
    kept.primary.push_back(pairs.primary[k]);
    kept.secondary.push_back(pairs.secondary[k]);
  }
  kept.Save(testing::Files(), root + "Saved.ini");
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
