#include "merge/checks/output_checks.h"

#include "merge/checks/plan_checks.h"
#include "merge/output_names.h"
#include "util/os.h"
#include "util/output_path.h"

namespace zun {

using os::EntryType;
using os::Links;

std::optional<std::string> CheckSaveDirectory(const PairSources& p) {
  const TMergeSettings& s = p.settings;
  // The run deletes the three databases of the save directory first: it must be a folder of its
  // own, never the working folder by omission nor the folder of a source database.
  if (s.SavePath.empty()) return "保存目录不能为空!";
  const std::string save = os::WithSeparator(s.SavePath);
  for (const std::string& db : p.databases) {
    const std::string folder = os::DirName(db);
    if (os::SamePath(folder, save)) return "保存目录不能是数据库所在目录!";
    if (os::IsSameOrInside(save, folder)) return "保存目录不能位于数据库所在目录中: " + save;
  }
  for (const NamedPath& f : p.side_folders) {
    if (!f.path.empty() && os::IsSameOrInside(save, f.path)) {
      return "保存目录不能是源数据所在目录!";
    }
  }
  // No output is written through a link: a linked save directory or output folder would send
  // the run's files (and its deletes) to wherever the link leads.
  const std::string output_folders[] = {
      save, save + os::Native("GuildBase/"), save + os::Native("GuildBase/Guilds/"),
      save + os::Native("无限仓库/"), save + os::Native("文本文件/")};
  for (const std::string& folder : output_folders) {
    switch (os::TypeOf(folder, Links::kDoNotFollow)) {
      case EntryType::kLink:
        return "保存目录中的文件夹是一个链接, 不能写入: " + folder;
      case EntryType::kFile:
      case EntryType::kSpecial:
        return "保存目录中的 " + folder + " 不是文件夹";
      case EntryType::kMissing:
      case EntryType::kFolder:
        break;
    }
  }
  // Nor may the run write its merged guild, storage, market, time-limited, stall or text files
  // into a source folder: the save directory, and the folders the run fills in it, hold no
  // source.
  for (const NamedPath& f : p.side_folders) {
    if (f.path.empty()) continue;
    for (const std::string& out : output_folders) {
      if (os::SamePath(f.path, out)) return "保存目录不能是源数据所在目录!";
    }
  }
  for (const std::string& file : p.files) {
    for (const std::string& out : output_folders) {
      if (os::SamePath(os::DirName(file), out)) return "保存目录不能是源数据所在目录!";
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckCounterFile(const PairSources& p) {
  const TMergeSettings& s = p.settings;
  // The counters are written to SetupPath at the end of every run: its folder must exist, and it
  // may sit beside the sources but never be one of them.
  if (s.SetupPath.empty()) return "!Setup.txt的路径 (SetupPath) 不能为空";
  const std::string setup_folder = os::DirName(s.SetupPath);
  if (!setup_folder.empty() && !os::DirExists(setup_folder)) {
    return "!Setup.txt所在目录不存在: " + s.SetupPath;
  }
  const EntryType type = os::TypeOf(s.SetupPath, Links::kFollow);
  if (type == EntryType::kFolder || type == EntryType::kSpecial) {
    return "!Setup.txt不是普通文件: " + s.SetupPath;
  }
  for (const std::string& file : p.files) {
    if (os::SamePath(s.SetupPath, file)) return "!Setup.txt不能是源数据文件: " + s.SetupPath;
  }
  for (const NamedPath& f : p.side_folders) {
    if (!f.path.empty() && os::IsSameOrInside(s.SetupPath, f.path)) {
      return "!Setup.txt不能位于源数据目录中: " + s.SetupPath;
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckOutputAwayFromSources(const PairSources& p,
                                                      const std::string& output) {
  std::vector<std::string> files = p.files;
  files.push_back(p.settings.SetupPath);
  for (const std::string& file : files) {
    if (os::SamePath(output, file)) return "输出文件不能是源数据文件: " + output;
  }
  for (const std::string& folder : p.folders) {
    if (os::IsSameOrInside(output, folder)) return "输出文件不能位于源数据目录中: " + output;
  }
  return std::nullopt;
}

bool IsWrittenInSaveDirectory(const std::string& save, const std::string& path) {
  if (save.empty() || path.empty()) return false;
  auto at = [&save](std::string_view name) { return save + os::Native(name); };
  for (std::string_view name : kMergeOutputFiles) {
    if (os::SamePath(path, at(name))) return true;
  }
  for (std::string_view name :
       {kRunRecordName, kMergeRunRecordTemp, kMergeRunIncomplete, kMergeLockFile}) {
    if (os::SamePath(path, at(name))) return true;
  }
  for (std::string_view folder : kMergeOutputFolders) {
    if (os::IsSameOrInside(path, at(folder))) return true;
  }
  return false;
}

std::optional<std::string> CheckOutputsApart(const TMergeSettings& s,
                                             const std::vector<std::string>& operator_files) {
  const std::string save = os::WithSeparator(s.SavePath);
  if (IsWrittenInSaveDirectory(save, s.SetupPath)) {
    return "!Setup.txt不能是合并写入保存目录的文件: " + s.SetupPath;
  }
  for (const std::string& file : operator_files) {
    if (file.empty()) continue;
    if (os::SamePath(file, s.SetupPath)) {
      return "!Setup.txt不能是命令行的设置文件或文本对文件: " + s.SetupPath;
    }
    if (IsWrittenInSaveDirectory(save, file)) {
      return "设置文件不能是合并写入保存目录的文件: " + file;
    }
  }
  return std::nullopt;
}

namespace {

// A counter file that is another name (a hard link) of a file inside a source side folder: the
// run would read the file as a guild member or storage file and then replace it. Each side
// folder of every set is looked through, its subfolders a few levels down.
std::optional<std::string> CounterFileAmongSideFiles(const TMergeSettings& s,
                                                     const std::vector<SourceSet>& sets) {
  if (os::TypeOf(s.SetupPath, os::Links::kFollow) != os::EntryType::kFile) return std::nullopt;
  const std::optional<os::FileStamp> counter = os::StampFile(s.SetupPath);
  if (!counter) return std::nullopt;
  constexpr int kDepth = 4;
  for (const SourceSet& set : sets) {
    for (const std::string* side : {&set.GuildPath, &set.StoraPath, &set.SellPath}) {
      if (side->empty() || !os::DirExists(*side)) continue;
      std::vector<std::pair<std::string, int>> folders = {{os::WithSeparator(*side), 0}};
      while (!folders.empty()) {
        auto [folder, depth] = std::move(folders.back());
        folders.pop_back();
        std::optional<std::vector<os::DirEntry>> entries = os::ListDir(folder);
        if (!entries) continue;
        const os::FolderStamps stamps(folder);
        for (const os::DirEntry& entry : *entries) {
          if (entry.kind == os::DirEntry::Kind::kDir) {
            if (depth < kDepth)
              folders.push_back({folder + entry.name + os::Separator(), depth + 1});
            continue;
          }
          if (entry.kind == os::DirEntry::Kind::kOther) continue;
          if (stamps.Stamp(entry.name) == counter) {
            return "!Setup.txt与源数据文件是同一个文件 (另一个名字或硬链接): " + s.SetupPath +
                   " = " + folder + entry.name;
          }
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckRunOutputs(const TMergeSettings& s,
                                           const std::vector<SourceSet>& sets) {
  if (auto fault = OutputFolderFault(s.SavePath, "保存目录")) return fault;
  // "merged" as the counter file beside "merged/" as the save directory: the run would create
  // the folder where the counter file is to be written.
  if (!s.SetupPath.empty() && (os::SamePath(s.SetupPath, os::WithoutSeparator(s.SavePath)) ||
                               os::IsSameOrInside(s.SavePath, s.SetupPath))) {
    return "!Setup.txt不能是保存目录或保存目录之上的目录: " + s.SetupPath;
  }
  // The counter file is replaced at the end of the run: a folder that refuses the new file is
  // found now, before anything is deleted.
  if (auto fault = OutputFileFault(s.SetupPath, "!Setup.txt")) return fault;
  return CounterFileAmongSideFiles(s, sets);
}

std::optional<std::string> CheckScratchApart(const RunInputs& inputs, const std::string& scratch) {
  const TMergeSettings& s = inputs.settings();
  const std::string what = "临时目录 (--scratch)";
  if (auto fault = OutputFolderFault(scratch, what)) return fault;
  if (!os::DirExists(scratch)) return what + "不存在: " + scratch;
  // The dry run makes its scratch folder in there.
  const std::string inside = os::WithSeparator(scratch) + "zunmerge-dry-run";
  if (CheckOutputAwayFromSources(inputs.first(), inside) ||
      CheckOutputAwayFromFurtherSets(inputs, inside)) {
    return what + "不能位于源数据目录中: " + scratch;
  }
  if (os::IsSameOrInside(inside, os::WithSeparator(s.SavePath))) {
    return what + "不能位于保存目录中: " + scratch;
  }
  return std::nullopt;
}

std::optional<std::string> CheckExtraOutputApart(const TMergeSettings& s,
                                                 const std::vector<std::string>& operator_files,
                                                 const std::string& output) {
  if (IsWrittenInSaveDirectory(os::WithSeparator(s.SavePath), output)) {
    return "输出文件不能是合并写入保存目录的文件: " + output;
  }
  // Nothing but the run's own files stays in the save directory: the next run would take a
  // report there for a foreign file.
  if (!s.SavePath.empty() && os::IsSameOrInside(output, os::WithSeparator(s.SavePath))) {
    return "报告文件不能位于保存目录中: " + output;
  }
  for (const std::string& file : operator_files) {
    if (!file.empty() && os::SamePath(output, file)) {
      return "输出文件不能是命令行的设置文件或文本对文件: " + output;
    }
  }
  return std::nullopt;
}

}  // namespace zun
