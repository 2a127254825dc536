#include "util/path_name.h"

#include "util/gbk.h"
#include "util/os.h"
#include "util/plain_name.h"
#include "util/utf8.h"

namespace zun {
namespace {

bool IsUnsafeCharacter(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '/':
    case '\\':
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

// The upper-case form of a letter whose two forms are both in GBK; other characters as they are.
char32_t UpperInGbk(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;                 // full-width Latin
  if (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) return c - 0x20;  // Greek, final sigma aside
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;                 // Cyrillic
  if (c == 0x0451) return 0x0401;                                  // Cyrillic io
  if (c >= 0x2170 && c <= 0x217F) return c - 0x10;                 // small Roman numerals
  return c;
}

}  // namespace

std::string FileNameKey(std::string_view gbk) {
  const std::optional<std::string> text = GbkToUtf8(gbk);
  if (!text) return std::string(gbk);
  std::string key;
  key.reserve(text->size());
  for (size_t i = 0; i < text->size();) AppendUtf8(UpperInGbk(NextUtf8(*text, i)), key);
  return key;
}

std::optional<std::string> FileNameFromGbk(std::string_view gbk) {
  if (gbk.empty() || gbk == "." || gbk == "..") return std::nullopt;
  // Walk characters, not bytes: the trail byte of a double-byte GBK character may be 0x5C (or
  // 0x7C, "|"), which is that character only when it stands alone.
  for (size_t i = 0; i < gbk.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
      ++i;
      continue;
    }
    if (IsUnsafeCharacter(c)) return std::nullopt;
  }
  std::optional<std::string> native = os::NativeName(gbk);
  // The one check every name from the data or a listing passes before it joins a path.
  if (native && !os::IsPlainName(*native)) return std::nullopt;
  return native;
}

}  // namespace zun
