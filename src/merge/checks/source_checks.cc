/*
 * Implements the source checks declared in source_checks.h. Each check answers the operator's
 * message for the first fault it meets, or nullopt, so a caller can run them in turn and stop at
 * the first message. CheckSourceKinds runs the file-local link-loop check first, then tests the
 * side folder kinds, the text pairs and the run's source files, in that order. The database checks
 * move from names being given, to names differing, to each file's existence, length and header.
 */
#include "merge/checks/source_checks.h"

#include <memory>

#include "db/records.h"
#include "util/os.h"

namespace zun {
namespace {

using os::EntryType;
using os::Links;

// A side path whose links go round in a loop is no missing path to skip: it names something
// that cannot be read.
std::optional<std::string> CheckSideLinkLoops(const PairSources& p) {
  // Folders and files go through one pass with folders first, so a looping folder is reported
  // before any looping file.
  std::vector<NamedPath> paths = p.side_folders;
  paths.insert(paths.end(), p.side_files.begin(), p.side_files.end());
  for (const NamedPath& f : paths) {
    // An empty side path is an unset setting and is skipped.
    if (!f.path.empty() && os::IsLinkLoop(f.path)) {
      return f.setting + " 是循环的符号链接: " + f.path;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckDatabasesGiven(const TMergeSettings& s) {
  // Each line tests both sets for one database, so the message names the database but not the set
  // that lacks it.
  if (s.PrimaryIdPath.empty() || s.SecondlyIdPath.empty()) return "ID.DB不能为空!";
  if (s.PrimaryHumPath.empty() || s.SecondlyHumPath.empty()) return "Hum.DB不能为空!";
  if (s.PrimaryZunPath.empty() || s.SecondlyZunPath.empty()) return "Zun.DB不能为空!";
  return std::nullopt;
}

std::optional<std::string> CheckPairNamesApart(const TMergeSettings& s) {
  // This is plain string equality, so two spellings of one file pass here. Two empty paths would
  // also compare equal, which is why CheckDatabasesGiven runs first; the guild and market tests
  // below skip empty paths themselves.
  if (s.PrimaryIdPath == s.SecondlyIdPath) return "主库和存库不能相同(ID.DB)";
  if (s.PrimaryHumPath == s.SecondlyHumPath) return "主库和存库不能相同(Hum.DB)";
  if (s.PrimaryZunPath == s.SecondlyZunPath) return "主库和存库不能相同(Zun.DB)";
  if (!s.PrimaryGuildPath.empty() && !s.SecondlyGuildPath.empty() &&
      s.PrimaryGuildPath == s.SecondlyGuildPath) {
    return "主库和存库不能相同(行会数据)";
  }
  if (!s.PrimarySellPath.empty() && !s.SecondlySellPath.empty() &&
      s.PrimarySellPath == s.SecondlySellPath) {
    return "主库和存库不能相同(拍卖物品)";
  }
  return std::nullopt;
}

std::optional<std::string> CheckSourceDatabase(const std::string& path, DbKind kind,
                                               const std::string& setting) {
  // A path counts as missing only when it is absent both with and without following links. A
  // dangling link falls through to the open, and that failure's text is what gets reported.
  if (os::TypeOf(path, Links::kFollow) == EntryType::kMissing &&
      os::TypeOf(path, Links::kDoNotFollow) == EntryType::kMissing) {
    return "数据库文件不存在: " + path;
  }
  std::unique_ptr<os::File> file = os::File::Open(path, os::File::Mode::kRead);
  if (!file) return "无法打开数据库文件: " + path + " (" + os::LastErrorText() + ")";
  // A file shorter than the header is refused before CheckDbFile reads from it.
  if (file->Size() < static_cast<int64_t>(TDbFileHeader::kSize)) {
    return "不是数据库: " + path + " (文件短于" + std::to_string(TDbFileHeader::kSize) +
           "字节的文件头)";
  }
  // Only faults found by CheckDbFile carry the setting name; the earlier messages name just the
  // path.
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
    // The table's order decides which fault is told when several databases are bad: primary before
    // secondary, and ID before Hum before Zun.
    if (auto message = CheckSourceDatabase(*db.path, db.kind, db.setting)) return message;
  }
  return std::nullopt;
}

std::optional<std::string> CheckSourceKinds(const PairSources& p) {
  if (auto message = CheckSideLinkLoops(p)) return message;
  const TextPairs& pairs = p.pairs;
  for (const NamedPath& f : p.side_folders) {
    if (f.path.empty()) continue;
    const EntryType type = os::TypeOf(f.path, Links::kFollow);
    if (type != EntryType::kMissing && type != EntryType::kFolder) {
      return f.setting + " 不是文件夹: " + f.path;
    }
  }
  // The loop runs to the longer list. With 3 primary and 2 secondary files, k = 2 gives a null
  // secondary entry and the message "第 3 个文本对缺少文件", because k + 1 counts from 1.
  for (size_t k = 0; k < pairs.primary.size() || k < pairs.secondary.size(); ++k) {
    const std::string* files[] = {k < pairs.primary.size() ? &pairs.primary[k] : nullptr,
                                  k < pairs.secondary.size() ? &pairs.secondary[k] : nullptr};
    for (const std::string* file : files) {
      // An empty string in a pair counts as a missing file, just as an absent entry does.
      if (!file || file->empty()) return "第 " + std::to_string(k + 1) + " 个文本对缺少文件";
      if (os::IsLinkLoop(*file)) return "文本文件是循环的符号链接: " + *file;
      if (os::TypeOf(*file, Links::kFollow) == EntryType::kMissing) {
        return "找不到文本文件: " + *file;
      }
    }
  }
  // A FIFO or device among the inputs would block the run or feed it without end.
  for (const std::string& file : p.files) {
    const EntryType type = os::TypeOf(file, Links::kFollow);
    // A missing source file passes this loop; only existing ones are tested for kind and
    // readability.
    if (type == EntryType::kFolder) return "源文件是一个文件夹: " + file;
    if (type == EntryType::kSpecial) return "源文件不是普通文件 (FIFO、设备等): " + file;
    // One the run cannot read would end it after the earlier result was deleted.
    if (type == EntryType::kFile && !os::File::Open(file, os::File::Mode::kRead)) {
      return "无法读取源文件: " + file + " (" + os::LastErrorText() + ")";
    }
  }
  return std::nullopt;
}

}  // namespace zun
