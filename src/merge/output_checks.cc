#include "merge/output_checks.h"

#include "merge/output_names.h"
#include "util/os.h"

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

std::optional<std::string> CheckExtraOutputApart(const TMergeSettings& s,
                                                 const std::vector<std::string>& operator_files,
                                                 const std::string& output) {
  if (IsWrittenInSaveDirectory(os::WithSeparator(s.SavePath), output)) {
    return "输出文件不能是合并写入保存目录的文件: " + output;
  }
  for (const std::string& file : operator_files) {
    if (!file.empty() && os::SamePath(output, file)) {
      return "输出文件不能是命令行的设置文件或文本对文件: " + output;
    }
  }
  return std::nullopt;
}

}  // namespace zun
