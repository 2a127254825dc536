#include "merge/output_checks.h"

#include "merge/output_names.h"
#include "merge/path_checks.h"
#include "merge/plan_checks.h"
#include "util/os.h"
#include "util/output_path.h"

namespace zun {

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
std::optional<std::string> CounterFileAmongSideFiles(const TMergeSettings& s) {
  if (os::TypeOf(s.SetupPath, os::Links::kFollow) != os::EntryType::kFile) return std::nullopt;
  const std::optional<os::FileStamp> counter = os::StampFile(s.SetupPath);
  if (!counter) return std::nullopt;
  constexpr int kDepth = 4;
  for (const SourceSet& set : SetsOf(s)) {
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

std::optional<std::string> CheckRunOutputs(const TMergeSettings& s) {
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
  return CounterFileAmongSideFiles(s);
}

std::optional<std::string> CheckScratchApart(const TMergeSettings& s, const TextPairs& pairs,
                                             const std::string& scratch) {
  const std::string what = "临时目录 (--scratch)";
  if (auto fault = OutputFolderFault(scratch, what)) return fault;
  if (!os::DirExists(scratch)) return what + "不存在: " + scratch;
  // The dry run makes its scratch folder in there.
  const std::string inside = os::WithSeparator(scratch) + "zunmerge-dry-run";
  if (CheckOutputAwayFromSources(s, pairs, inside) || CheckOutputAwayFromFurtherSets(s, inside)) {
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
