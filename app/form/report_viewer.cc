/*
 * The report viewer's texts are built from the three rename lists and MergeStats, and
 * FillReportViewer writes each into the view under its control key. The helpers only compute
 * strings, so each fill overwrites whatever the boxes held, including text the operator typed.
 * Names and lines are GBK and pass through Printable before they are shown.
 */
#include "report_viewer.h"

#include <utility>
#include <vector>

#include "layout.h"
#include "merge/checks/missing_side_paths.h"
#include "util/gbk.h"

namespace zun::form {

// k must be 0 to 2, since kNames has three entries. For example, k 1 with count 3 gives "人物重名(3)".
std::string RenameCaption(int k, size_t count) {
  static constexpr const char* kNames[3] = {"帐号重名", "人物重名", "行会重名"};
  return std::string(kNames[k]) + "(" + std::to_string(count) + ")";
}

// The lines are joined with '\n' and no trailing break, so an empty list gives "".
std::string RenameBoxText(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += Printable(line);
  }
  return text;
}

std::string LeftOutText(const MergeStats& stats) {
  // A member pointer picks one counter, which is summed over both sets: 2 stall goods in the
  // primary set and 3 in the secondary show as 5.
  auto both = [&](int64_t SetStats::*field) {
    return std::to_string(stats.primary.*field + stats.secondary.*field);
  };
  return "未随人物合并而略去: 摆摊物品 " + both(&SetStats::stall_goods_left_out) + ", 拍卖物品 " +
         both(&SetStats::sell_records_left_out) + ", 拍卖金币 " +
         both(&SetStats::gold_records_left_out) + ", 限时物品 " +
         both(&SetStats::limit_lines_left_out);
}

std::string MissingPathsText(const MergeStats& stats) {
  std::string text = "不存在而未合并的路径: ";
  const std::vector<std::string> lines = MissingSidePathLines(stats.missing_side_paths);
  if (lines.empty()) return text + "无";
  // "; " goes before every line but the first.
  for (size_t k = 0; k < lines.size(); ++k) text += (k ? "; " : "") + lines[k];
  return text;
}

namespace {

// `title` and, per set that has any of `names`, its count and the first names (GBK shown as text),
// or "无": one line of the viewer, the first names of a long list and how many more there are.
std::string NamesBySetText(const std::string& title, const MergeStats& stats,
                           std::vector<std::string> SetStats::*names_of) {
  // At most ten names are shown per set; twelve names show ten, followed by ", 另 2 个".
  constexpr size_t kNamesShown = 10;
  std::string sets;
  for (const auto& [set_title, set] :
       {std::pair<const char*, const SetStats*>{"主库", &stats.primary},
        {"从库", &stats.secondary}}) {
    const std::vector<std::string>& names = set->*names_of;
    // A set with no names is skipped whole; if both sets are skipped, the title is followed by
    // "无".
    if (names.empty()) continue;
    if (!sets.empty()) sets += "; ";
    sets += std::string(set_title) + " " + std::to_string(names.size()) + " (";
    for (size_t k = 0; k < names.size() && k < kNamesShown; ++k) {
      sets += (k ? ", " : "") + Printable(names[k]);
    }
    if (names.size() > kNamesShown)
      sets += ", 另 " + std::to_string(names.size() - kNamesShown) + " 个";
    sets += ")";
  }
  return title + (sets.empty() ? "无" : sets);
}

}  // namespace

std::string UnnamableStorageText(const MergeStats& stats) {
  return NamesBySetText("人物名不能作文件名而未合并的仓库文件: ", stats,
                        &SetStats::storage_names_unusable);
}

std::string UnnamableGuildsText(const MergeStats& stats) {
  return NamesBySetText("行会名不能作文件名而未合并的成员和设置文件: ", stats,
                        &SetStats::guild_names_unusable);
}

void FillReportViewer(FormView& view, const Lines& account_renames, const Lines& character_renames,
                      const Lines& guild_renames, const MergeStats& stats) {
  // The order (accounts, characters, guilds) must match kRenameBoxes, kRenameGroups and the names
  // in RenameCaption.
  const Lines* lists[3] = {&account_renames, &character_renames, &guild_renames};
  for (int k = 0; k < 3; ++k) {
    view.SetText(keys::kRenameBoxes[k], RenameBoxText(*lists[k]));
    view.SetText(keys::kRenameGroups[k], RenameCaption(k, lists[k]->size()));
  }
  view.SetText(keys::kLeftOut, LeftOutText(stats));
  view.SetText(keys::kMissingPaths, MissingPathsText(stats));
  view.SetText(keys::kUnnamableStorage, UnnamableStorageText(stats));
  view.SetText(keys::kUnnamableGuilds, UnnamableGuildsText(stats));
}

}  // namespace zun::form
