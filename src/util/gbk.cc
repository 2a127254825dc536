// GBK conversion: the parts every platform shares, around the platform's converter.
#include "util/gbk.h"

#include <cstdio>
#include <stdexcept>

#include "util/gbk_backend.h"

namespace zun {
namespace {

// Scans every byte without stopping early; ASCII is the same in GBK and UTF-8, so such text is
// returned as is, NUL included.
bool IsAscii(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) ascii &= c < 0x80;
  return ascii;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return gbk_backend::GbkToUtf8(gbk);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::optional<std::string> gbk = gbk_backend::Utf8ToGbk(utf8);
  // A converter may drop a default-ignorable character that GBK cannot hold (U+200B, U+FEFF,
  // U+00AD, ...) instead of stopping at it; text that does not come back whole does not convert.
  if (gbk && gbk_backend::GbkToUtf8(*gbk) != utf8) return std::nullopt;
  return gbk;
}

bool IsValidGbk(std::string_view gbk) { return GbkToUtf8(gbk).has_value(); }

bool IsValidUtf8(std::string_view text) {
  // Text that converts to GBK is valid; otherwise the backend decides whether it is well-formed
  // UTF-8 that GBK cannot hold, such as an emoji.
  return Utf8ToGbk(text).has_value() || gbk_backend::IsWellFormedUtf8(text);
}

std::string Gbk(std::string_view utf8_literal) {
  auto r = Utf8ToGbk(utf8_literal);
  if (!r) throw std::logic_error("text does not convert to GBK");
  return *r;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    char hex[12];
    // Bytes below 0x20 and 0x7F become \xNN; ESC, for one, becomes "\x1B".
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
      out += hex;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Printable(std::string_view gbk) {
  if (auto r = GbkToUtf8(gbk)) return EscapeControls(*r);
  std::string out;
  size_t i = 0;
  // When the whole text does not convert, it is walked byte by byte: ASCII is kept, a high byte is
  // tried as a pair with its next byte, and a byte that fails becomes \xNN; "a\xCA\xFD\x81" gives
  // "a数\x81".
  while (i < gbk.size()) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (i + 1 < gbk.size()) {
      if (auto pair = GbkToUtf8(gbk.substr(i, 2))) {
        out += *pair;
        i += 2;
        continue;
      }
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
    ++i;
  }
  return EscapeControls(out);
}

}  // namespace zun
