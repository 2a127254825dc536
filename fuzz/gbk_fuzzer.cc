// The GBK conversion and the name-to-file-name guard on fuzzed bytes: names come from the data
// (characters, guilds) and become file names; operator text is shown on screen.
//
// Properties: nothing escapes; text that converts comes back to the same bytes; IsValidUtf8
// agrees with a plain UTF-8 check; Printable always answers valid UTF-8; a file name made from
// a name never holds "/" or NUL, is never "." or "..", and comes only from names that hold no
// single-byte "/", "\" or NUL.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "util/gbk.h"
#include "util/path_name.h"

namespace zun::fuzz {
namespace {

// Shortest-form UTF-8 of code points up to U+10FFFF, surrogates excluded.
bool PlainUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// A "/", "\" or NUL standing as a character of its own, with GBK's double-byte characters
// skipped whole.
bool HoldsSeparator(std::string_view gbk) {
  for (size_t i = 0; i < gbk.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
      ++i;
      continue;
    }
    if (c == '/' || c == '\\' || c == '\0') return true;
  }
  return false;
}

void Run(std::string_view bytes) {
  if (auto utf8 = GbkToUtf8(bytes)) {
    if (!PlainUtf8(*utf8)) Fail("GBK converted to invalid UTF-8");
    if (Utf8ToGbk(*utf8) != std::string(bytes)) Fail("GBK text does not come back");
  }
  const bool valid_utf8 = IsValidUtf8(bytes);
  if (valid_utf8 != PlainUtf8(bytes)) Fail("IsValidUtf8 disagrees with a plain UTF-8 check");
  if (auto gbk = Utf8ToGbk(bytes)) {
    if (GbkToUtf8(*gbk) != std::string(bytes)) Fail("UTF-8 text does not come back");
  }
  if (!PlainUtf8(Printable(bytes))) Fail("Printable answered invalid UTF-8");
  if (auto name = FileNameFromGbk(bytes)) {
    if (name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
      Fail("an unsafe file name was made");
    }
    if (HoldsSeparator(bytes)) Fail("a name holding a separator made a file name");
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zun::fuzz::Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
