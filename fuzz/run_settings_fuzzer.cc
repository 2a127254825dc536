// RUN.ini, the command line's settings file, on fuzzed content (UTF-8 with or without a
// byte-order mark, UTF-16LE or UTF-16BE with one, GBK or none of these).
//
// Properties: the parse either answers settings or throws zun::Error (nothing else escapes);
// accepted settings written out by FormatRunSettings parse back to the same settings; UTF-8
// content parses the same after a UTF-8 mark and as UTF-16 (or is refused the same); text that
// decodes after a mark encodes back to the same bytes.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "merge/run_settings.h"
#include "merge/settings.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/settings_text.h"

namespace {

// The settings of `content`, or nullopt when it is refused.
std::optional<zun::TMergeSettings> Parsed(const std::string& content,
                                          zun::PlainEncoding plain = zun::PlainEncoding::kEither) {
  try {
    return zun::ParseRunSettings(content, "RUN.ini", plain);
  } catch (const zun::Error&) {
    return std::nullopt;
  }
}

void CheckEncodings(const std::string& content) {
  using zun::TextEncoding;
  if (std::optional<zun::DecodedText> decoded = zun::DecodeSettingsText(content);
      decoded && decoded->encoding != TextEncoding::kPlain &&
      zun::EncodeSettingsText(decoded->text, decoded->encoding) != content) {
    zun::fuzz::Fail("decoded text does not encode back to its bytes");
  }
  if (!zun::IsValidUtf8(content) || content.starts_with("\xEF\xBB\xBF") ||
      content.find('\0') != std::string::npos) {
    return;
  }
  // Without a mark, UTF-8 text may read as GBK too: read as what it is.
  const std::optional<zun::TMergeSettings> plain = Parsed(content, zun::PlainEncoding::kUtf8);
  for (TextEncoding encoding :
       {TextEncoding::kUtf8Bom, TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
    std::optional<zun::TMergeSettings> other =
        Parsed(zun::EncodeSettingsText(content, encoding).value());
    if (plain.has_value() != other.has_value() || (plain && *plain != *other)) {
      zun::fuzz::Fail("a byte-order mark or UTF-16 changes the settings");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  CheckEncodings(content);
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
