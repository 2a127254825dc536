/*
 * Reads and writes the numbered set sections of a run's settings text. SetSections scans the raw
 * lines to list each [SetN] section with the keys it writes. ParsePlanSets checks that list in
 * ascending number order and reads the values through IniFile. FormatPlanSets writes sets back in
 * the same shape, so what it writes parses back to the same sets.
 */
#include "merge/plan_settings.h"

#include <charconv>
#include <map>

#include "util/error.h"
#include "util/ini_file.h"
#include "util/os.h"

namespace zun {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII lower case to upper by the 0x20 gap between them, so "set3" equals "SET3"; any
    // other byte must match exactly.
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

size_t PlanSectionNumber(std::string_view section) {
  if (section.size() < 4 || !EqualsAscii(section.substr(0, 3), "Set")) return 0;
  const std::string_view digits = section.substr(3);
  size_t n = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Returns 0 on a parse error or overflow, on trailing characters ("Set3a" stops at 'a'), or on a
  // leading zero ("Set03"). The size check above keeps digits non-empty.
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || digits.front() == '0') {
    return 0;
  }
  return n;
}

namespace {

// The set sections of the text, by number, each with its keys in the order written.
std::map<size_t, std::vector<std::string>> SetSections(const std::string& text) {
  std::map<size_t, std::vector<std::string>> sections;
  std::vector<std::string>* keys = nullptr;
  size_t begin = 0;
  // Using <= lets a last line without a break be read; after it, begin becomes size()+1 and the
  // loop ends.
  while (begin <= text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trim(std::string_view(text).substr(begin, end - begin));
    begin = end + 1;
    // A \r\n pair counts as one break; a lone \r or \n also ends a line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++begin;
    }
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        const size_t n = PlanSectionNumber(Trim(line.substr(1, close - 1)));
        // Any other section sets keys to null, so its keys are not listed; a repeated [SetN]
        // appends to the same list.
        keys = n ? &sections[n] : nullptr;
        continue;
      }
    }
    const size_t eq = line.find('=');
    // A line starting with '[' but lacking ']' is taken as a key line.
    if (keys && eq != std::string_view::npos)
      keys->push_back(std::string(Trim(line.substr(0, eq))));
  }
  return sections;
}

}  // namespace

std::vector<SourceSet> ParsePlanSets(const std::string& text, const std::string& where) {
  const std::map<size_t, std::vector<std::string>> sections = SetSections(text);
  if (sections.empty()) return {};
  const IniFile ini(text);
  std::vector<SourceSet> sets;
  size_t expected = 3;
  // The map yields numbers in ascending order and expected holds the next one due, so [Set3]
  // followed by [Set5] fails at 5, naming [Set4].
  for (const auto& [number, keys] : sections) {
    const std::string section = "[Set" + std::to_string(number) + "]";
    // This check comes before the continuity check, so [Set1] and [Set2] get this message rather
    // than one about a missing [Set3].
    if (number < 3) {
      throw Error(where + ": " + section + " 不能使用: 前两个集合写在 [Path] 节中");
    }
    if (number != expected) {
      throw Error(where + ": 缺少 [Set" + std::to_string(expected) + "] 节 (" + section +
                  " 之前的集合编号必须连续)");
    }
    // The primary and secondary sets count toward the limit, so [Set64] is the last section
    // accepted.
    if (number > kMaxPlanSets) {
      throw Error(where + ": " + section + ": 一次最多合并 " + std::to_string(kMaxPlanSets) +
                  " 个集合");
    }
    ++expected;
    for (const std::string& key : keys) {
      bool known = EqualsAscii(key, "Name") || EqualsAscii(key, "TextPairs");
      for (const SourceSetKey& k : kSourceSetKeys) known = known || EqualsAscii(key, k.key);
      if (!known) throw Error(where + ": " + section + " " + key + " 不是集合的键");
    }
    const std::string name = "Set" + std::to_string(number);
    SourceSet set;
    set.Name = ini.ReadString(name, "Name").value_or("");
    if (set.Name.empty()) set.Name = "set " + std::to_string(number);
    set.TextPairsPath = ini.ReadString(name, "TextPairs").value_or("");
    for (const SourceSetKey& k : kSourceSetKeys) {
      set.*k.field = ini.ReadString(name, k.key).value_or("");
      if (auto message = os::PathTooLong(set.*k.field)) {
        throw Error(where + ": " + section + " " + k.key + " " + *message);
      }
    }
    // Presence is tested through ReadString's optional, whereas the other keys default to empty.
    for (const char* required : {"IdPath", "HumPath", "ZunPath"}) {
      if (!ini.ReadString(name, required)) {
        throw Error(where + ": " + section + " 缺少 " + required);
      }
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

std::string FormatPlanSets(const std::vector<SourceSet>& sets) {
  std::string out;
  for (size_t i = 0; i < sets.size(); ++i) {
    // Sections are numbered by position, with sets[0] as [Set3], which keeps the numbering
    // continuous as ParsePlanSets demands.
    out += "\r\n[Set" + std::to_string(i + 3) + "]\r\n";
    out += "Name=" + sets[i].Name + "\r\n";
    for (const SourceSetKey& k : kSourceSetKeys) {
      out += std::string(k.key) + "=" + sets[i].*k.field + "\r\n";
    }
    if (!sets[i].TextPairsPath.empty()) out += "TextPairs=" + sets[i].TextPairsPath + "\r\n";
  }
  return out;
}

}  // namespace zun
