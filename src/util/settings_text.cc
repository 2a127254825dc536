/*
 * Decodes text files to UTF-8 and encodes text back in the encoding it was read in.
 * DecodeSettingsText goes by the byte order mark alone and records which mark it found in
 * TextEncoding. DecodeOperatorText adds a refusal of NUL characters and recognises unmarked UTF-16
 * by where its zero bytes fall. DecodeOperatorTextToUtf8 then settles unmarked text as UTF-8 or
 * GBK according to PlainEncoding, refusing text whose two readings differ, and reads line by line
 * under MixedLines::kEachLine. EncodeSettingsText puts back the recorded mark, so reading a file
 * and writing it again keeps its encoding.
 */
#include "util/settings_text.h"

#include <cstdint>
#include <vector>

#include "util/error.h"
#include "util/gbk.h"
#include "util/utf8.h"

namespace zun {
namespace {

// The marks are tested in this order: UTF-8 first, then UTF-16 little-endian, then big-endian.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Returns nullopt for an odd byte count, a NUL unit, a lone low surrogate, or a high surrogate
// that no low surrogate follows.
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
    // A NUL unit is refused here, so text decoded from marked UTF-16 never holds a NUL.
    if (c == 0) return std::nullopt;
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate needs a full unit after it; i + 2 equal to the size means no bytes are
      // left.
      if (i + 2 >= bytes.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      // This skips the low unit, and the loop's own += 2 then moves past the pair.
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
    // The reverse of the pairing: 0x1F600 - 0x10000 = 0xF600, then 0xF600 >> 10 = 0x3D gives D83D
    // and 0xF600 & 0x3FF = 0x200 gives DE00.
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

// The lines of `text`, each with its line end (CR, LF or CR LF).
std::vector<std::string_view> LinesWithEnds(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    // CR LF together ends one line, and a lone CR or LF ends a line too, so "a\r\nb" splits into
    // "a\r\n" and "b". Empty text has no lines.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    lines.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

std::string_view WithoutEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

std::string LineAt(const std::string& where, size_t index) {
  // The index counts from zero; the message counts lines from one.
  return where + ": 第 " + std::to_string(index + 1) + " 行";
}

// The refusal of a line that reads as two texts.
Error TwoReadings(const std::string& where, size_t index, std::string_view utf8,
                  std::string_view gbk) {
  return Error(LineAt(where, index) + "按 UTF-8 读作 \"" + std::string(WithoutEnd(utf8)) +
               "\", 按 GBK 读作 \"" + std::string(WithoutEnd(gbk)) +
               "\": 文件没有字节顺序标记, 无法确定是哪一种。请把文件另存为带字节顺序标记的 "
               "UTF-8 (记事本中为 \"UTF-8 with BOM\"), 或用 --settings-encoding gbk 或 "
               "--settings-encoding utf-8 说明没有标记的文件的编码");
}

// The first line of `text` that is not valid in `plain`.
Error NotValidIn(const std::string& where, std::string_view text, PlainEncoding plain) {
  const std::vector<std::string_view> lines = LinesWithEnds(text);
  const char* name = plain == PlainEncoding::kGbk ? "GBK" : "UTF-8";
  // The message names the first line that is invalid on its own.
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool valid =
        plain == PlainEncoding::kGbk ? GbkToUtf8(lines[i]).has_value() : IsValidUtf8(lines[i]);
    if (!valid) {
      return Error(LineAt(where, i) + "不是有效的 " + name + " 文本 (按 --settings-encoding " +
                   (plain == PlainEncoding::kGbk ? "gbk" : "utf-8") + " 读取)");
    }
  }
  // If every line is valid on its own, the message names only the file.
  return Error(where + ": 文件不是有效的 " + std::string(name) + " 文本");
}

// Each line read on its own, refusing one that reads as two texts.
std::string EachLineToUtf8(std::string_view text, const std::string& where) {
  std::string out;
  out.reserve(text.size());
  const std::vector<std::string_view> lines = LinesWithEnds(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool utf8 = IsValidUtf8(lines[i]);
    std::optional<std::string> gbk = GbkToUtf8(lines[i]);
    // A line valid in both encodings is refused only when its two readings differ; an ASCII line
    // reads the same both ways and passes.
    if (utf8 && gbk && *gbk != lines[i]) throw TwoReadings(where, i, lines[i], *gbk);
    // A line valid only in GBK is taken in its GBK reading; a line valid in UTF-8 is kept as it
    // is.
    out += !utf8 && gbk ? std::string_view(*gbk) : lines[i];
  }
  return out;
}

}  // namespace

std::optional<DecodedText> DecodeSettingsText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) {
    std::string_view rest = bytes.substr(kUtf8Mark.size());
    // After a UTF-8 mark the rest must be valid UTF-8, or the result is nullopt. Unmarked bytes
    // come back as kPlain with no check at all.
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
  // Marked text, and unmarked text without a zero byte, only need their decoded text checked for
  // NUL. Unmarked bytes that hold zeros go on to the UTF-16 guess below.
  if (decoded->encoding != TextEncoding::kPlain || bytes.find('\0') == std::string_view::npos) {
    // A NUL character is no text, in whatever encoding it came.
    if (decoded->text.find('\0') == std::string::npos) return std::move(*decoded);
    throw Error(where + ": 文件不是可读的文本 (含有 NUL 字符)");
  }
  size_t zeros_at_even = 0, zeros_at_odd = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') ++(i % 2 == 0 ? zeros_at_even : zeros_at_odd);
  }
  // In unmarked UTF-16 of mostly ASCII, the zero bytes sit on one parity. For "A\0B\0" they fall
  // at indices 1 and 3, which means little-endian. Equal counts give no direction, so the file is
  // refused.
  if (zeros_at_even != zeros_at_odd) {
    const bool little = zeros_at_odd > zeros_at_even;
    // If the guessed order does not decode, the code falls through to the refusal below.
    if (std::optional<std::string> text = Utf16ToUtf8(bytes, little)) {
      return DecodedText{std::move(*text),
                         little ? TextEncoding::kUtf16Le : TextEncoding::kUtf16Be};
    }
  }
  throw Error(where + ": 文件不是可读的文本 (含有 NUL 字节, 也不是 UTF-16 文本)");
}

std::string DecodeOperatorTextToUtf8(std::string_view bytes, const std::string& where,
                                     PlainEncoding plain, MixedLines mixed) {
  DecodedText decoded = DecodeOperatorText(bytes, where);
  if (decoded.encoding != TextEncoding::kPlain) return std::move(decoded.text);
  const std::string& text = decoded.text;
  // Each encoding is tested only when the PlainEncoding setting allows it, so kUtf8 never converts
  // from GBK and kGbk never validates UTF-8.
  const bool utf8 = plain != PlainEncoding::kGbk && IsValidUtf8(text);
  std::optional<std::string> gbk;
  if (plain != PlainEncoding::kUtf8) gbk = GbkToUtf8(text);
  switch (plain) {
    case PlainEncoding::kUtf8:
      if (!utf8) throw NotValidIn(where, text, plain);
      return std::move(decoded.text);
    case PlainEncoding::kGbk:
      if (!gbk) throw NotValidIn(where, text, plain);
      return std::move(*gbk);
    case PlainEncoding::kEither:
      break;
  }
  if (utf8 && gbk) {
    // Valid in both: ASCII reads the same either way; any other text reads as two.
    if (*gbk == text) return std::move(decoded.text);
    const std::vector<std::string_view> lines = LinesWithEnds(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::optional<std::string> line_gbk = GbkToUtf8(lines[i]);
      if (line_gbk && *line_gbk != lines[i]) throw TwoReadings(where, i, lines[i], *line_gbk);
    }
    throw TwoReadings(where, 0, text, *gbk);
  }
  if (utf8) return std::move(decoded.text);
  if (gbk) return std::move(*gbk);
  // Text valid in neither encoding as a whole is read line by line only under kEachLine; otherwise
  // it is refused.
  if (mixed == MixedLines::kEachLine) return EachLineToUtf8(text, where);
  throw Error(where + ": 文件既不是有效的 UTF-8 也不是有效的 GBK 文本");
}

std::optional<std::string> EncodeSettingsText(std::string_view text, TextEncoding encoding) {
  // Plain text is written back unchanged, without a UTF-8 check. Every marked encoding needs valid
  // UTF-8 because it is re-encoded or prefixed.
  if (encoding == TextEncoding::kPlain) return std::string(text);
  if (!IsValidUtf8(text)) return std::nullopt;
  switch (encoding) {
    case TextEncoding::kUtf8Bom:
      return std::string(kUtf8Mark) + std::string(text);
    case TextEncoding::kUtf16Le:
      return std::string(kUtf16LeMark) + Utf8ToUtf16(text, true);
    case TextEncoding::kUtf16Be:
      return std::string(kUtf16BeMark) + Utf8ToUtf16(text, false);
    // kPlain is listed only so that the switch names every value; that case has already returned
    // above.
    case TextEncoding::kPlain:
      break;
  }
  return std::string(text);
}

}  // namespace zun
