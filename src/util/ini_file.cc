/*
 * Reads and edits INI text as raw bytes; IniFile keeps only the text, and every query rescans it.
 * ScanLines splits the text into spans that keep each line's own ending, ParseLine classifies one
 * trimmed line, and Locate finds the first matching section and key. ReadString and
 * UpdateIniContent both go through Locate, so a write changes the very line a read returns.
 * Writing reads the file through the Env, applies UpdateIniContent once per key in order, and
 * passes the result to ReplaceWholeFile.
 */
#include "util/ini_file.h"

#include <vector>

#include "util/env.h"
#include "util/error.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun {
namespace {

// One line of the content: its text is [begin, text_end), its line end [text_end, end).
struct LineSpan {
  size_t begin;
  size_t text_end;
  size_t end;
};

// A CR, an LF or CR LF ends a line, so LF CR counts as two line ends. For example, "a\r\nb\rc"
// gives {0,1,3}, {3,4,5} and {5,6,6}. The last line has text_end equal to end when the content has
// no final line break, and empty content gives no lines.
std::vector<LineSpan> ScanLines(std::string_view content) {
  std::vector<LineSpan> lines;
  size_t i = 0;
  const size_t n = content.size();
  while (i < n) {
    LineSpan line{i, i, i};
    while (i < n && content[i] != '\r' && content[i] != '\n') ++i;
    line.text_end = i;
    if (i < n && content[i] == '\r') ++i;
    if (i < n && content[i] == '\n') ++i;
    line.end = i;
    lines.push_back(line);
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c;
}

// Section and key names: A..Z folded, but a double-byte GBK character compares exactly, since
// its trail byte may look like an ASCII letter.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    // A lead byte from 0x81 to 0xFE and the byte after it are compared exactly and skipped
    // together, so a trail byte 0x61 never matches 0x41. A lone lead byte at the end falls through
    // and, being above 'z', is compared unchanged.
    if (ca >= 0x81 && ca <= 0xFE && i + 1 < a.size()) {
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(ca) != FoldAscii(cb)) return false;
  }
  return true;
}

enum class LineKind { kBlank, kComment, kSection, kKey, kOther };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::string_view value;
};

// Order matters: a header is recognised before a comment, and a "[" without any "]" falls through
// to the key test, so "[a=b" is the key "[a". Text after the last "]" is ignored, and a value
// keeps every "=" after the first.
ParsedLine ParseLine(std::string_view text) {
  ParsedLine p;
  text = Trim(text);
  if (text.empty()) {
    p.kind = LineKind::kBlank;
    return p;
  }
  if (text.front() == '[') {
    size_t close = text.rfind(']');
    if (close != std::string_view::npos) {
      p.kind = LineKind::kSection;
      p.name = Trim(text.substr(1, close - 1));
      return p;
    }
  }
  if (text.front() == ';') {
    p.kind = LineKind::kComment;
    return p;
  }
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return p;
  p.kind = LineKind::kKey;
  p.name = Trim(text.substr(0, eq));
  p.value = Trim(text.substr(eq + 1));
  return p;
}

// Where a key lives: the first section of the name, the first key of the name in it, and the
// section's last non-blank line (its header when it has no other).
struct KeyLocation {
  bool section_found = false;
  size_t last_filled_line = 0;
  std::optional<size_t> key_line;
  std::string_view value;
};

// Once the section is found, any later header ends the search, so a second section of the same
// name is never read. Comments and other non-blank lines advance last_filled_line just as keys do,
// so an appended key lands after a trailing comment but before trailing blank lines.
KeyLocation Locate(std::string_view content, const std::vector<LineSpan>& lines,
                   std::string_view section, std::string_view key) {
  KeyLocation loc;
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = ParseLine(content.substr(lines[i].begin, lines[i].text_end - lines[i].begin));
    if (p.kind == LineKind::kSection) {
      if (loc.section_found) break;
      if (NamesEqual(p.name, section)) {
        loc.section_found = true;
        loc.last_filled_line = i;
      }
      continue;
    }
    if (!loc.section_found || p.kind == LineKind::kBlank) continue;
    loc.last_filled_line = i;
    if (p.kind == LineKind::kKey && NamesEqual(p.name, key)) {
      loc.key_line = i;
      loc.value = p.value;
      break;
    }
  }
  return loc;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IniFile::IniFile(std::string content) : content_(std::move(content)) {}

IniFile IniFile::Load(const std::string& path) {
  auto content = os::ReadWholeFile(path);
  return IniFile(content ? std::move(*content) : std::string());
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
  KeyLocation loc = Locate(content_, ScanLines(content_), section, key);
  if (!loc.key_line) return std::nullopt;
  return std::string(loc.value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  auto value = ReadString(section, key);
  return value ? *value : std::string(default_value);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t default_value) const {
  auto value = ReadString(section, key);
  if (!value) return default_value;
  return ParseIniInteger(*value).value_or(default_value);
}

// Keys are cleared at each header, so the same key under two sections is not a repeat. A repeated
// header is reported at its own line, before any of its keys. Keys above the first header are
// checked among themselves, with the section "".
std::optional<RepeatedName> FindRepeatedName(std::string_view content) {
  struct Named {
    std::string_view name;
    size_t line;
  };
  std::vector<Named> sections;
  std::vector<Named> keys;  // of the section under way
  const std::vector<LineSpan> lines = ScanLines(content);
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = ParseLine(content.substr(lines[i].begin, lines[i].text_end - lines[i].begin));
    if (p.kind == LineKind::kSection) {
      for (const Named& seen : sections) {
        if (NamesEqual(seen.name, p.name)) {
          return RepeatedName{std::string(seen.name), "", seen.line + 1, i + 1};
        }
      }
      sections.push_back({p.name, i});
      keys.clear();
      continue;
    }
    if (p.kind != LineKind::kKey) continue;
    for (const Named& seen : keys) {
      if (NamesEqual(seen.name, p.name)) {
        return RepeatedName{sections.empty() ? "" : std::string(sections.back().name),
                            std::string(seen.name), seen.line + 1, i + 1};
      }
    }
    keys.push_back({p.name, i});
  }
  return std::nullopt;
}

// The seen list survives headers, so two sections named `section` pool their keys. Keys above the
// first header are never inside. The section reported is the header's spelling where the key first
// appeared.
std::optional<RepeatedName> FindRepeatedKey(std::string_view content, std::string_view section,
                                            const std::vector<std::string_view>& keys) {
  struct Seen {
    std::string_view name;
    std::string_view section;
    size_t line;
  };
  std::vector<Seen> seen;
  bool inside = false;
  std::string_view current;  // the section's name as written there
  const std::vector<LineSpan> lines = ScanLines(content);
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = ParseLine(content.substr(lines[i].begin, lines[i].text_end - lines[i].begin));
    if (p.kind == LineKind::kSection) {
      inside = NamesEqual(p.name, section);
      current = p.name;
      continue;
    }
    if (!inside || p.kind != LineKind::kKey) continue;
    bool wanted = false;
    for (std::string_view key : keys) wanted = wanted || NamesEqual(key, p.name);
    if (!wanted) continue;
    for (const Seen& s : seen) {
      if (NamesEqual(s.name, p.name)) {
        return RepeatedName{std::string(s.section), std::string(s.name), s.line + 1, i + 1};
      }
    }
    seen.push_back({p.name, current, i});
  }
  return std::nullopt;
}

// The views point into `content`, which must outlive the result. The name is empty for blank,
// comment and other lines, and section stays "" for keys above the first header.
std::vector<IniLine> ScanIniLines(std::string_view content) {
  std::vector<IniLine> out;
  std::string_view section;
  const std::vector<LineSpan> lines = ScanLines(content);
  out.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = ParseLine(content.substr(lines[i].begin, lines[i].text_end - lines[i].begin));
    IniLine line;
    line.number = i + 1;
    line.text = Trim(content.substr(lines[i].begin, lines[i].text_end - lines[i].begin));
    line.name = p.name;
    switch (p.kind) {
      case LineKind::kBlank:
        line.kind = IniLine::Kind::kBlank;
        break;
      case LineKind::kComment:
        line.kind = IniLine::Kind::kComment;
        break;
      case LineKind::kSection:
        line.kind = IniLine::Kind::kSection;
        section = p.name;
        break;
      case LineKind::kKey:
        line.kind = IniLine::Kind::kKey;
        line.section = section;
        break;
      case LineKind::kOther:
        line.kind = IniLine::Kind::kOther;
        break;
    }
    out.push_back(line);
  }
  return out;
}

bool IniNamesEqual(std::string_view a, std::string_view b) { return NamesEqual(a, b); }

// The sign comes before any hex prefix, so "-$1" is accepted and "$-1" is not. An empty text, or a
// sign or prefix alone, fails. Checking after each digit keeps magnitude below 2^32 times 16, well
// inside 64 bits.
std::optional<int32_t> ParseIniInteger(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  std::string_view rest = text.substr(i);
  if (rest.starts_with("$")) {
    hex = true;
    i += 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Hex takes any 32-bit pattern; decimal must fit the signed range.
    if (magnitude > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return std::nullopt;
  }
  // Negation works on the 32-bit pattern: "-$1" gives magnitude 1, bits 0xFFFFFFFF and the result
  // -1.
  if (hex) {
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  // The decimal bound of 0x80000000 lets "-2147483648" through here, while "2147483648" fails at
  // the next check.
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  if (magnitude > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<int32_t>(magnitude);
}

std::string UpdateIniContent(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value) {
  std::vector<LineSpan> lines = ScanLines(content);
  KeyLocation loc = Locate(content, lines, section, key);
  std::string key_line;
  key_line.append(key).append("=").append(value);

  std::string out;
  out.reserve(content.size() + section.size() + key_line.size() + 8);
  if (loc.key_line) {
    const LineSpan& line = lines[*loc.key_line];
    // Everything from the line's start is replaced, indentation included, and the original line
    // end from text_end is kept. For example, "  k = 1\r\n" becomes "k=2\r\n", with the key
    // spelled as the caller gave it.
    out.append(content.substr(0, line.begin));
    out.append(key_line);
    out.append(content.substr(line.text_end));
  } else if (loc.section_found) {
    const LineSpan& line = lines[loc.last_filled_line];
    out.append(content.substr(0, line.end));
    // When the section's last filled line is also the last line and has no line end, one is added
    // first. For example, "[s]\r\na=1" plus b=2 gives "[s]\r\na=1\r\nb=2\r\n".
    if (line.end == line.text_end) out.append("\r\n");
    out.append(key_line).append("\r\n");
    out.append(content.substr(line.end));
  } else {
    out.append(content);
    if (!out.empty() && out.back() != '\r' && out.back() != '\n') out.append("\r\n");
    out.append("[").append(section).append("]\r\n");
    out.append(key_line).append("\r\n");
  }
  return out;
}

std::string IniStringsWritten(Env& files, const std::string& path, std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& keys_values) {
  // A file that reads as nullopt but exists is a read failure and throws. A file that does not
  // exist starts as empty content, so the write creates it.
  std::string content;
  if (auto existing = files.ReadWholeFile(path)) {
    content = std::move(*existing);
  } else if (files.FileExists(path)) {
    throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  }
  // Each pair is applied to the content left by the previous one, so a key given twice ends with
  // its last value.
  for (const auto& [key, value] : keys_values) {
    content = UpdateIniContent(content, section, key, value);
  }
  return content;
}

void WriteIniStrings(Env& files, const std::string& path, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>>& keys_values,
                     bool sync) {
  // All content is built before ReplaceWholeFile is called, so a read failure throws before
  // anything is written.
  ReplaceWholeFile(files, path, IniStringsWritten(files, path, section, keys_values), sync);
}

void WriteIniString(Env& files, const std::string& path, std::string_view section,
                    std::string_view key, std::string_view value, bool sync) {
  WriteIniStrings(files, path, section, {{std::string(key), std::string(value)}}, sync);
}

}  // namespace zun
