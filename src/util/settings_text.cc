#include "util/settings_text.h"

#include <cstdint>

#include "util/error.h"
#include "util/gbk.h"
#include "util/utf8.h"

namespace zun {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool little_endian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  auto unit = [&](size_t i) -> char16_t {
    const auto lo = static_cast<unsigned char>(bytes[i + (little_endian ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[i + (little_endian ? 1 : 0)]);
    return static_cast<char16_t>(lo | (hi << 8));
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c == 0) return std::nullopt;
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(c, out);
  }
  return out;
}

// UTF-8 (already checked valid) as UTF-16 code units in the given byte order.
std::string Utf8ToUtf16(std::string_view text, bool little_endian) {
  std::string out;
  auto put = [&](char16_t u) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  };
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextUtf8(text, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (c >> 10)));
      put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

std::optional<DecodedText> DecodeSettingsText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) {
    std::string_view rest = bytes.substr(kUtf8Mark.size());
    if (!IsValidUtf8(rest)) return std::nullopt;
    return DecodedText{std::string(rest), TextEncoding::kUtf8Bom};
  }
  for (bool little : {true, false}) {
    if (!bytes.starts_with(little ? kUtf16LeMark : kUtf16BeMark)) continue;
    std::optional<std::string> text = Utf16ToUtf8(bytes.substr(2), little);
    if (!text) return std::nullopt;
    return DecodedText{std::move(*text), little ? TextEncoding::kUtf16Le : TextEncoding::kUtf16Be};
  }
  return DecodedText{std::string(bytes), TextEncoding::kPlain};
}

DecodedText DecodeOperatorText(std::string_view bytes, const std::string& where) {
  std::optional<DecodedText> decoded = DecodeSettingsText(bytes);
  if (!decoded) throw Error(where + ": 文件以字节顺序标记开头, 但其后的文本无法按该编码读取");
  if (decoded->encoding != TextEncoding::kPlain || bytes.find('\0') == std::string_view::npos) {
    // A NUL character is no text, in whatever encoding it came.
    if (decoded->text.find('\0') == std::string::npos) return std::move(*decoded);
    throw Error(where + ": 文件不是可读的文本 (含有 NUL 字符)");
  }
  size_t zeros_at_even = 0, zeros_at_odd = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') ++(i % 2 == 0 ? zeros_at_even : zeros_at_odd);
  }
  if (zeros_at_even != zeros_at_odd) {
    const bool little = zeros_at_odd > zeros_at_even;
    if (std::optional<std::string> text = Utf16ToUtf8(bytes, little)) {
      return DecodedText{std::move(*text),
                         little ? TextEncoding::kUtf16Le : TextEncoding::kUtf16Be};
    }
  }
  throw Error(where + ": 文件不是可读的文本 (含有 NUL 字节, 也不是 UTF-16 文本)");
}

std::optional<std::string> EncodeSettingsText(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kPlain) return std::string(text);
  if (!IsValidUtf8(text)) return std::nullopt;
  switch (encoding) {
    case TextEncoding::kUtf8Bom:
      return std::string(kUtf8Mark) + std::string(text);
    case TextEncoding::kUtf16Le:
      return std::string(kUtf16LeMark) + Utf8ToUtf16(text, true);
    case TextEncoding::kUtf16Be:
      return std::string(kUtf16BeMark) + Utf8ToUtf16(text, false);
    case TextEncoding::kPlain:
      break;
  }
  return std::string(text);
}

}  // namespace zun
