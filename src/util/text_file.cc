#include "util/text_file.h"

#include <utility>

#include "util/error.h"
#include "util/os.h"

namespace zun {

Lines SplitLines(std::string_view content) {
  Lines lines;
  ForEachLine(content,
              [&](size_t start, size_t size) { lines.emplace_back(content.substr(start, size)); });
  return lines;
}

std::string JoinLines(const Lines& lines) {
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string LoadText(const std::string& path) {
  auto content = os::ReadWholeFile(path);
  if (!content) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  return std::move(*content);
}

Lines LoadLines(const std::string& path) { return SplitLines(LoadText(path)); }

void ReplaceWholeFile(const std::string& path, std::string_view content, bool sync) {
  FileReplacement(path, content, sync).Commit();
}

FileReplacement::FileReplacement(std::string path, std::string_view content, bool sync)
    : path_(std::move(path)), temp_(path_ + ".zunmerge-tmp"), sync_(sync) {
  try {
    auto file = os::File::Open(temp_, os::File::Mode::kCreate);
    if (!file) throw Error("无法创建文件: " + temp_ + " (" + os::LastErrorText() + ")");
    file->Write(content.data(), content.size());
    if (sync) file->Sync();
    file->Close();
  } catch (...) {
    os::DeleteFile(temp_);
    throw;
  }
}

FileReplacement::~FileReplacement() {
  if (!committed_) os::DeleteFile(temp_);
}

void FileReplacement::Commit() {
  committed_ = true;
  if (!os::ReplaceFile(temp_, path_)) {
    const std::string reason = os::LastErrorText();
    os::DeleteFile(temp_);
    throw Error("无法替换文件: " + path_ + " (" + reason + ")");
  }
  if (sync_) os::SyncFolder(os::DirName(path_));
}

void SaveLines(const std::string& path, const Lines& lines) {
  os::WriteWholeFile(path, JoinLines(lines));
}

}  // namespace zun
