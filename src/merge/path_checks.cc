#include "merge/path_checks.h"

#include <memory>

#include "db/records.h"
#include "merge/missing_side_paths.h"
#include "util/os.h"

namespace zun {
namespace {

using os::EntryType;
using os::Links;

struct NamedPath {
  const char* setting;
  const std::string* path;
};

std::vector<NamedPath> SideFolders(const TMergeSettings& s) {
  return {{"PrimaryGuildPath", &s.PrimaryGuildPath},   {"PrimaryStoraPath", &s.PrimaryStoraPath},
          {"PrimarySellPath", &s.PrimarySellPath},     {"SecondlyGuildPath", &s.SecondlyGuildPath},
          {"SecondlyStoraPath", &s.SecondlyStoraPath}, {"SecondlySellPath", &s.SecondlySellPath}};
}

std::vector<NamedPath> SideFiles(const TMergeSettings& s) {
  return {{"PrimaryLimitPath", &s.PrimaryLimitPath},
          {"PrimaryStallPath", &s.PrimaryStallPath},
          {"SecondlyLimitPath", &s.SecondlyLimitPath},
          {"SecondlyStallPath", &s.SecondlyStallPath}};
}

std::vector<const std::string*> Databases(const TMergeSettings& s) {
  return {&s.PrimaryIdPath,  &s.PrimaryHumPath,  &s.PrimaryZunPath,
          &s.SecondlyIdPath, &s.SecondlyHumPath, &s.SecondlyZunPath};
}

// Every file the run reads when it is there: the databases and their index files, the side
// files, the files inside the side folders that the run opens by name, and the text files.
std::vector<std::string> SourceFiles(const TMergeSettings& s, const TextPairs& pairs) {
  std::vector<std::string> files;
  for (const std::string* db : Databases(s)) files.push_back(*db);
  for (const std::string* id : {&s.PrimaryIdPath, &s.SecondlyIdPath}) {
    files.push_back(*id + ".idx");
    files.push_back(os::DirName(*id) + "付费列表.txt");
  }
  for (const std::string* zun : {&s.PrimaryZunPath, &s.SecondlyZunPath}) {
    files.push_back(*zun + ".idx");
  }
  for (const NamedPath& f : SideFiles(s)) {
    if (!f.path->empty()) files.push_back(*f.path);
  }
  for (const std::string* guild : {&s.PrimaryGuildPath, &s.SecondlyGuildPath}) {
    if (!guild->empty()) files.push_back(*guild + "GuildList.txt");
  }
  for (const std::string* sell : {&s.PrimarySellPath, &s.SecondlySellPath}) {
    if (sell->empty()) continue;
    files.push_back(*sell + "UserSellOff.sell");
    files.push_back(*sell + "UserSellOff.gold");
  }
  for (const Lines* column : {&pairs.primary, &pairs.secondary}) {
    files.insert(files.end(), column->begin(), column->end());
  }
  return files;
}

// Folders that hold nothing but sources: those of the databases and the side folders.
std::vector<std::string> SourceFolders(const TMergeSettings& s) {
  std::vector<std::string> folders;
  for (const std::string* db : Databases(s)) folders.push_back(os::DirName(*db));
  for (const NamedPath& f : SideFolders(s)) {
    if (!f.path->empty()) folders.push_back(*f.path);
  }
  return folders;
}

std::optional<std::string> CheckSaveDirectory(const TMergeSettings& s, const TextPairs& pairs) {
  // The run deletes the three databases of the save directory first: it must be a folder of its
  // own, never the working folder by omission nor the folder of a source database.
  if (s.SavePath.empty()) return "保存目录不能为空!";
  const std::string save = os::WithSeparator(s.SavePath);
  for (const std::string* db : Databases(s)) {
    const std::string folder = os::DirName(*db);
    if (os::SamePath(folder, save)) return "保存目录不能是数据库所在目录!";
    if (os::IsSameOrInside(save, folder)) return "保存目录不能位于数据库所在目录中: " + save;
  }
  for (const NamedPath& f : SideFolders(s)) {
    if (!f.path->empty() && os::IsSameOrInside(save, *f.path)) {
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
  for (const NamedPath& f : SideFolders(s)) {
    if (f.path->empty()) continue;
    for (const std::string& out : output_folders) {
      if (os::SamePath(*f.path, out)) return "保存目录不能是源数据所在目录!";
    }
  }
  for (const std::string& file : SourceFiles(s, pairs)) {
    for (const std::string& out : output_folders) {
      if (os::SamePath(os::DirName(file), out)) return "保存目录不能是源数据所在目录!";
    }
  }
  return std::nullopt;
}

// A side path whose links go round in a loop is no missing path to skip: it names something
// that cannot be read.
std::optional<std::string> CheckSideLinkLoops(const TMergeSettings& s) {
  std::vector<NamedPath> paths = SideFolders(s);
  for (const NamedPath& f : SideFiles(s)) paths.push_back(f);
  for (const NamedPath& f : paths) {
    if (!f.path->empty() && os::IsLinkLoop(*f.path)) {
      return std::string(f.setting) + " 是循环的符号链接: " + *f.path;
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckKinds(const TMergeSettings& s, const TextPairs& pairs) {
  if (auto message = CheckSideLinkLoops(s)) return message;
  for (const NamedPath& f : SideFolders(s)) {
    if (f.path->empty()) continue;
    const EntryType type = os::TypeOf(*f.path, Links::kFollow);
    if (type != EntryType::kMissing && type != EntryType::kFolder) {
      return std::string(f.setting) + " 不是文件夹: " + *f.path;
    }
  }
  for (size_t k = 0; k < pairs.primary.size() || k < pairs.secondary.size(); ++k) {
    const std::string* files[] = {k < pairs.primary.size() ? &pairs.primary[k] : nullptr,
                                  k < pairs.secondary.size() ? &pairs.secondary[k] : nullptr};
    for (const std::string* file : files) {
      if (!file || file->empty()) return "第 " + std::to_string(k + 1) + " 个文本对缺少文件";
      if (os::IsLinkLoop(*file)) return "文本文件是循环的符号链接: " + *file;
      if (os::TypeOf(*file, Links::kFollow) == EntryType::kMissing) {
        return "找不到文本文件: " + *file;
      }
    }
  }
  // A FIFO or device among the inputs would block the run or feed it without end.
  for (const std::string& file : SourceFiles(s, pairs)) {
    const EntryType type = os::TypeOf(file, Links::kFollow);
    if (type == EntryType::kFolder) return "源文件是一个文件夹: " + file;
    if (type == EntryType::kSpecial) return "源文件不是普通文件 (FIFO、设备等): " + file;
    // One the run cannot read would end it after the earlier result was deleted.
    if (type == EntryType::kFile && !os::File::Open(file, os::File::Mode::kRead)) {
      return "无法读取源文件: " + file + " (" + os::LastErrorText() + ")";
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckCounterFile(const TMergeSettings& s, const TextPairs& pairs) {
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
  for (const std::string& file : SourceFiles(s, pairs)) {
    if (os::SamePath(s.SetupPath, file)) return "!Setup.txt不能是源数据文件: " + s.SetupPath;
  }
  for (const NamedPath& f : SideFolders(s)) {
    if (!f.path->empty() && os::IsSameOrInside(s.SetupPath, *f.path)) {
      return "!Setup.txt不能位于源数据目录中: " + s.SetupPath;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckSourceDatabase(const std::string& path, DbKind kind,
                                               const std::string& setting) {
  if (os::TypeOf(path, Links::kFollow) == EntryType::kMissing &&
      os::TypeOf(path, Links::kDoNotFollow) == EntryType::kMissing) {
    return "数据库文件不存在: " + path;
  }
  std::unique_ptr<os::File> file = os::File::Open(path, os::File::Mode::kRead);
  if (!file) return "无法打开数据库文件: " + path + " (" + os::LastErrorText() + ")";
  if (file->Size() < static_cast<int64_t>(TDbFileHeader::kSize)) {
    return "不是数据库: " + path + " (文件短于" + std::to_string(TDbFileHeader::kSize) +
           "字节的文件头)";
  }
  if (std::optional<DbFileFault> fault = CheckDbFile(*file, kind)) {
    return setting + " " + path + ": " + fault->text;
  }
  return std::nullopt;
}

std::optional<std::string> CheckSourceDatabases(const TMergeSettings& s) {
  const struct {
    const char* setting;
    const std::string* path;
    DbKind kind;
  } databases[] = {{"PrimaryIdPath", &s.PrimaryIdPath, DbKind::kAccount},
                   {"PrimaryHumPath", &s.PrimaryHumPath, DbKind::kCharIndex},
                   {"PrimaryZunPath", &s.PrimaryZunPath, DbKind::kCharData},
                   {"SecondlyIdPath", &s.SecondlyIdPath, DbKind::kAccount},
                   {"SecondlyHumPath", &s.SecondlyHumPath, DbKind::kCharIndex},
                   {"SecondlyZunPath", &s.SecondlyZunPath, DbKind::kCharData}};
  for (const auto& db : databases) {
    if (auto message = CheckSourceDatabase(*db.path, db.kind, db.setting)) return message;
  }
  return std::nullopt;
}

std::optional<std::string> CheckRunPaths(const TMergeSettings& s, const TextPairs& pairs) {
  if (auto message = CheckSaveDirectory(s, pairs)) return message;
  if (auto message = CheckKinds(s, pairs)) return message;
  return CheckCounterFile(s, pairs);
}

std::optional<std::string> CheckOutputAwayFromSources(const TMergeSettings& s,
                                                      const TextPairs& pairs,
                                                      const std::string& output) {
  std::vector<std::string> files = SourceFiles(s, pairs);
  files.push_back(s.SetupPath);
  for (const std::string& file : files) {
    if (os::SamePath(output, file)) return "输出文件不能是源数据文件: " + output;
  }
  for (const std::string& folder : SourceFolders(s)) {
    if (os::IsSameOrInside(output, folder)) return "输出文件不能位于源数据目录中: " + output;
  }
  return std::nullopt;
}

std::vector<MissingSidePath> MissingSidePaths(const TMergeSettings& s) {
  std::vector<MissingSidePath> missing;
  std::vector<NamedPath> paths = SideFolders(s);
  for (const NamedPath& f : SideFiles(s)) paths.push_back(f);
  for (const NamedPath& f : paths) {
    if (!f.path->empty() && os::TypeOf(*f.path, Links::kFollow) == EntryType::kMissing) {
      missing.push_back({f.setting, *f.path, AlsoLeftOut(f.setting, SetCount(s))});
    }
  }
  return missing;
}

}  // namespace zun
