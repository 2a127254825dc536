/*
 * Checks the paths the program writes to and writes whole output files. OutputFileFault and
 * OutputFolderFault each return the message for the first problem found, or nullopt when the path
 * may be used. WriteOutputFile runs the file check first and only then passes the content to
 * ReplaceWholeFile, so a refused path is never touched.
 */
#include "util/output_path.h"

#include "util/error.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun {
namespace {

using os::EntryType;
using os::Links;

// Builds "what: path", for messages whose cause sits inside the label rather than after it.
std::string Named(std::string_view what, const std::string& path) {
  return std::string(what) + ": " + path;
}

}  // namespace

std::optional<std::string> OutputFileFault(const std::string& path, std::string_view what) {
  if (path.empty()) return std::string(what) + "的路径不能为空";
  // A trailing separator names a folder, so this is refused before the file system is asked
  // anything.
  if (os::IsSeparator(path.back()))
    return std::string(what) + "不是文件名, 而是一个文件夹: " + path;
  // A link loop is checked before TypeOf, so it gets its own message.
  if (os::IsLinkLoop(path)) return std::string(what) + "是循环的符号链接: " + path;
  switch (os::TypeOf(path, Links::kFollow)) {
    case EntryType::kFolder:
      return std::string(what) + "是一个文件夹, 不是文件: " + path;
    case EntryType::kSpecial:
      return std::string(what) + "不是普通文件 (FIFO、设备等), 不会写入: " + path;
    case EntryType::kLink:
    case EntryType::kMissing:
    case EntryType::kFile:
      break;
  }
  const std::string folder = os::DirName(path);
  // When DirName yields an empty string, the existence check is skipped and CanCreateIn is asked
  // about that empty folder.
  if (!folder.empty() && !os::DirExists(folder)) {
    return std::string(what) + "所在的目录不存在: " + path;
  }
  std::string reason;
  if (!os::CanCreateIn(folder, &reason)) {
    return std::string(what) + "所在的目录不能写入: " + path + " (" + reason + ")";
  }
  return std::nullopt;
}

std::optional<std::string> OutputFolderFault(const std::string& path, std::string_view what) {
  if (path.empty()) return std::string(what) + "的路径不能为空";
  // The folder itself, then each folder above it until one exists.
  for (std::string at = os::WithoutSeparator(path); !at.empty();) {
    if (os::IsLinkLoop(at)) return std::string(what) + "是循环的符号链接: " + at;
    const EntryType type = os::TypeOf(at, Links::kFollow);
    // This picks the wording: the path itself, or a folder above it. For "a/b/c" with "a" a file,
    // the message is "不能建在一个文件之下 (a 是文件)".
    const bool itself = at == os::WithoutSeparator(path);
    switch (type) {
      case EntryType::kFolder:
        // The first existing folder, whether the path itself or one above it, ends the walk with
        // the path accepted.
        return std::nullopt;
      case EntryType::kFile:
        return itself ? std::string(what) + "不是文件夹, 而是一个文件: " + path
                      : Named(std::string(what) + "不能建在一个文件之下 (" + at + " 是文件)", path);
      case EntryType::kSpecial:
        return itself ? std::string(what) + "不是文件夹 (FIFO、设备等): " + path
                      : Named(std::string(what) + "不能建在一个特殊文件之下 (" + at +
                                  " 是 FIFO、设备等)",
                              path);
      case EntryType::kLink:
      case EntryType::kMissing:
        break;
    }
    const std::string parent = os::WithoutSeparator(os::DirName(at));
    // DirName gives back its own input at the top, so without this check the walk would never end.
    if (parent == at) break;
    at = parent;
  }
  // If the walk reaches the top without finding a file or special entry, the path is accepted.
  return std::nullopt;
}

void WriteOutputFile(Env& files, const std::string& path, std::string_view content, bool sync) {
  // The check throws before anything is written, so a refused path keeps its old content and type.
  if (auto fault = OutputFileFault(path, "输出文件")) throw Error(*fault);
  ReplaceWholeFile(files, path, content, sync);
}

}  // namespace zun
