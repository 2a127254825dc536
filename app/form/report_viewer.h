// The report viewer's rules: the three collision lists of the merge engine (accounts,
// characters, guilds), one text box each, captioned with the number of lines, and the line of
// side entries the last run left out, and the configured side paths that the last run went on
// without because they do not exist, and the storage files not carried because the character's
// name cannot name a file. It shows the lists in memory, so it works before any run
// and during one; text typed into a box changes nothing and is gone at the next fill.
#pragma once

#include <cstddef>
#include <string>

#include "form_view.h"
#include "merge/merge_stats.h"
#include "util/text_file.h"

namespace zun::form {

// "帐号重名(%d)", "人物重名(%d)", "行会重名(%d)" for list k (0 to 2).
std::string RenameCaption(int k, size_t count);

// The lines of one list as its box shows them: GBK converted to UTF-8, one per line.
std::string RenameBoxText(const Lines& lines);

// The side entries the last run left out because the character or item they belonged to was
// not carried, both sets together.
std::string LeftOutText(const MergeStats& stats);

// The configured side paths that the last run went on without: "不存在而未合并的路径: " and
// the paths by their fields, or "无".
std::string MissingPathsText(const MergeStats& stats);

// The moved characters whose storage files the last run did not carry because their names
// cannot name a file: "人物名不能作文件名而未合并的仓库文件: " and, per set that has any, its
// count and the first names (GBK shown as text), or "无".
std::string UnnamableStorageText(const MergeStats& stats);

// The listed guilds whose member and settings files the last run did not carry because their
// names cannot name a file: "行会名不能作文件名而未合并的成员和设置文件: " and, per set that has
// any, its count and the first names, or "无".
std::string UnnamableGuildsText(const MergeStats& stats);

// Sets the viewer's captions, boxes, left-out line, missing paths, and storage and guild files
// not carried.
void FillReportViewer(FormView& view, const Lines& account_renames, const Lines& character_renames,
                      const Lines& guild_renames, const MergeStats& stats);

}  // namespace zun::form
