/*
 * Finds the configured side paths that do not exist and turns them into the operator's text.
 * MissingSidePaths takes the first pair's side folders and then its side files, and records each
 * non-empty path that resolves to nothing, following links. It then walks the further sets from
 * index 2 and records their missing side paths under the set's own key. MissingSidePathLines and
 * MissingSidePathsQuestion render that list, using SidePathFieldName for the label and the note
 * AlsoLeftOut computed when the entry was recorded.
 */
#include "merge/checks/missing_side_paths.h"

#include "util/os.h"

namespace zun {
namespace {

struct SidePathField {
  const char* setting;
  const char* name;
};
// The window's label for each side-path setting key. SidePathFieldName searches this table in
// order; a key not found here, such as a further set's key, is shown as the key itself.
constexpr SidePathField kSidePathFields[] = {
    {"PrimaryGuildPath", "主库 行会目录"},  {"PrimaryStoraPath", "主库 无限仓库"},
    {"PrimarySellPath", "主库 拍卖物品"},   {"PrimaryLimitPath", "主库 限时装备"},
    {"PrimaryStallPath", "主库 摆摊物品"},  {"SecondlyGuildPath", "从库 行会目录"},
    {"SecondlyStoraPath", "从库 无限仓库"}, {"SecondlySellPath", "从库 拍卖物品"},
    {"SecondlyLimitPath", "从库 限时装备"}, {"SecondlyStallPath", "从库 摆摊物品"},
};

}  // namespace

std::string SidePathFieldName(const std::string& setting) {
  for (const SidePathField& field : kSidePathFields) {
    if (setting == field.setting) return field.name;
  }
  return setting;
}

std::string AlsoLeftOut(const std::string& setting, size_t set_count) {
  // Only a missing primary guild folder leaves out more than its own set's data. For example,
  // set_count 3 gives "所有 3 个库的行会都不会被合并"; a count of 2 or less gives the two-set wording.
  if (setting != "PrimaryGuildPath") return {};
  return set_count <= 2 ? "两个库的行会都不会被合并"
                        : "所有 " + std::to_string(set_count) + " 个库的行会都不会被合并";
}

std::vector<std::string> MissingSidePathLines(const std::vector<MissingSidePath>& missing) {
  std::vector<std::string> lines;
  lines.reserve(missing.size());
  for (const MissingSidePath& m : missing) {
    std::string line = SidePathFieldName(m.setting) + ": " + m.path;
    if (!m.also_left_out.empty()) line += " (" + m.also_left_out + ")";
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string MissingSidePathsQuestion(const std::vector<MissingSidePath>& missing) {
  std::string text = "以下路径不存在, 其中的数据不会被合并:\n";
  for (const std::string& line : MissingSidePathLines(missing)) text += line + "\n";
  return text + "\n是否仍然继续合并?";
}

std::vector<MissingSidePath> MissingSidePaths(const RunInputs& inputs) {
  std::vector<MissingSidePath> missing;
  std::vector<NamedPath> paths = inputs.first().side_folders;
  const std::vector<NamedPath>& files = inputs.first().side_files;
  paths.insert(paths.end(), files.begin(), files.end());
  const size_t set_count = inputs.sets().size();
  for (const NamedPath& f : paths) {
    if (!f.path.empty() && os::TypeOf(f.path, os::Links::kFollow) == os::EntryType::kMissing) {
      missing.push_back({f.setting, f.path, AlsoLeftOut(f.setting, set_count)});
    }
  }
  // Sets 0 and 1 are already covered through inputs.first(), so further sets start at index 2.
  for (size_t index = 2; index < set_count; ++index) {
    const SourceSet& set = inputs.sets()[index];
    for (const SourceSetKey& k : kSourceSetKeys) {
      // The three database paths are not side paths, so they are not reported here.
      if (k.field == &SourceSet::IdPath || k.field == &SourceSet::HumPath ||
          k.field == &SourceSet::ZunPath) {
        continue;
      }
      const std::string& path = set.*k.field;
      if (!path.empty() && os::TypeOf(path, os::Links::kFollow) == os::EntryType::kMissing) {
        // A further set is a step's secondary: only its own data is left out.
        missing.push_back({SetKeyName(index, k.key), path, {}});
      }
    }
  }
  return missing;
}

}  // namespace zun
