/*
 * Checks decoded RUN.ini text line by line before the INI reader sees it, and throws at the first
 * section or key the reader would pass over. CheckRunSettingsNames tracks the current section
 * through SectionOf and compares each key against KeysOf for that section. On a miss, KeyHint and
 * Suggestion build the hint from the same setting_keys tables the reader uses.
 */
#include "merge/run_settings_names.h"

#include <cstdint>
#include <vector>

#include "merge/plan_settings.h"
#include "merge/setting_keys.h"
#include "merge/source_set.h"
#include "util/error.h"
#include "util/ini_file.h"
#include "util/near_name.h"

namespace zun {
namespace {

using namespace setting_keys;

// kUnknown marks both the state before the first header and a header RUN.ini does not have; the
// latter throws as soon as it is seen.
enum class Section { kPath, kMerge, kSet, kUnknown };

struct KnownSection {
  Section section;
  const char* shown;  // as a message names it
};
// KeyHint searches the sections in this order, so when another section holds the key, the first
// one listed is the one named.
constexpr KnownSection kSections[] = {
    {Section::kPath, "[Path]"},
    {Section::kMerge, "[Merge]"},
    {Section::kSet, "[Set3] 起的集合节"},
};

Section SectionOf(std::string_view name) {
  if (IniNamesEqual(name, "Path")) return Section::kPath;
  if (IniNamesEqual(name, "Merge")) return Section::kMerge;
  // Any name for which PlanSectionNumber gives a non-zero number is a set section.
  if (PlanSectionNumber(name) != 0) return Section::kSet;
  return Section::kUnknown;
}

// Builds the list afresh from the setting_keys tables on each call, so a key added there is
// accepted here too; a set section also takes Name and TextPairs.
std::vector<std::string_view> KeysOf(Section section) {
  std::vector<std::string_view> keys;
  switch (section) {
    case Section::kPath:
      for (const PathKey& k : kPathKeys) keys.push_back(k.key);
      break;
    case Section::kMerge:
      for (const PathKey& k : kMergePathKeys) keys.push_back(k.key);
      for (const FlagKey& k : kFlagKeys) keys.push_back(k.key);
      for (const NumberKey& k : kNumberKeys) keys.push_back(k.key);
      break;
    case Section::kSet:
      keys = {"Name", "TextPairs"};
      for (const SourceSetKey& k : kSourceSetKeys) keys.push_back(k.key);
      break;
    case Section::kUnknown:
      break;
  }
  return keys;
}

// Compares with IniNamesEqual as the reader does, so boRenumberItems and BORENUMBERITEMS match
// alike.
bool Holds(const std::vector<std::string_view>& names, std::string_view name) {
  for (std::string_view n : names) {
    if (IniNamesEqual(n, name)) return true;
  }
  return false;
}

// " (是否想写 A 或 B?)", each name framed by `before` and `after`; "" without any.
std::string Suggestion(const std::vector<std::string_view>& names, const std::string& before = "",
                       const std::string& after = "") {
  // An empty list gives no text, so callers can append the result without checking it.
  if (names.empty()) return "";
  std::string text = " (是否想写 ";
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : " 或 ") + before + std::string(names[i]) + after;
  }
  return text + "?)";
}

// What to tell about a key that section `in` does not have: the section it belongs to, else the
// nearest keys, those of `in` before equally near ones of another section (named with theirs).
std::string KeyHint(std::string_view key, Section in) {
  // A key that another section holds is named with that section instead of getting a spelling
  // guess; for example, SavePath under [Path] points to [Merge]. For kUnknown, every section is
  // searched.
  for (const KnownSection& other : kSections) {
    if (other.section != in && Holds(KeysOf(other.section), key)) {
      return " (" + std::string(key) + " 属于 " + other.shown + ")";
    }
  }
  std::vector<std::string_view> own;
  // The key's own section gives the first guess; for kUnknown there is none and best stays
  // SIZE_MAX, so any near key elsewhere takes over.
  if (in != Section::kUnknown) own = NearestNames(key, KeysOf(in));
  std::string hint = Suggestion(own);
  size_t best = own.empty() ? SIZE_MAX : NameEditDistance(key, own.front());
  for (const KnownSection& other : kSections) {
    if (other.section == in) continue;
    std::vector<std::string_view> near = NearestNames(key, KeysOf(other.section));
    // Only a strictly smaller edit distance replaces the hint, so on a tie the own section's names
    // stay; a name from another section is prefixed with that section's shown text.
    if (!near.empty() && NameEditDistance(key, near.front()) < best) {
      best = NameEditDistance(key, near.front());
      hint = Suggestion(near, std::string(other.shown) + " 中的 ");
    }
  }
  return hint;
}

}  // namespace

void CheckRunSettingsNames(std::string_view text, const std::string& where) {
  Section section = Section::kUnknown;
  for (const IniLine& line : ScanIniLines(text)) {
    const std::string at = where + ": 第 " + std::to_string(line.number) + " 行: ";
    // The reader takes "#..." for a key of that name, which no section has: a comment to it too.
    if (line.text.starts_with('#')) continue;
    switch (line.kind) {
      case IniLine::Kind::kBlank:
      case IniLine::Kind::kComment:
        break;
      case IniLine::Kind::kSection:
        section = SectionOf(line.name);
        if (section == Section::kUnknown) {
          // Only [Path] and [Merge] are offered as near spellings; when neither is near, the
          // message lists RUN.ini's sections instead.
          const std::string hint = Suggestion(NearestNames(line.name, {"Path", "Merge"}), "[", "]");
          throw Error(
              at + "没有 [" + std::string(line.name) + "] 这个节" +
              (hint.empty() ? " (RUN.ini 的节是 [Path], [Merge] 和 [Set3] 起的集合节)" : hint));
        }
        break;
      case IniLine::Kind::kKey:
        // An empty line.section means no header came before this key, so section is still kUnknown
        // and KeyHint can only point to other sections.
        if (line.section.empty()) {
          throw Error(at + std::string(line.name) + " 写在了第一个节之前, 不属于任何节" +
                      KeyHint(line.name, Section::kUnknown));
        }
        // section is known here, because an unknown header has already thrown.
        if (!Holds(KeysOf(section), line.name)) {
          throw Error(at + "[" + std::string(line.section) + "] 中没有 " + std::string(line.name) +
                      " 这个键" + KeyHint(line.name, section));
        }
        break;
      // Lines the scanner cannot classify, such as a key without "=" or an unclosed "[", are
      // refused rather than passed over.
      case IniLine::Kind::kOther:
        throw Error(at + "既不是 [节] 也不是 键=值: \"" + std::string(line.text) +
                    "\" (注释行以 ; 开头)");
    }
  }
}

}  // namespace zun
