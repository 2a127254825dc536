#include "util/text_file.h"

#include "util/error.h"
#include "util/os.h"

namespace zun {

Lines SplitLines(std::string_view content) {
  Lines lines;
  size_t i = 0;
  const size_t n = content.size();
  while (i < n) {
    size_t start = i;
    while (i < n && content[i] != '\r' && content[i] != '\n') ++i;
    lines.emplace_back(content.substr(start, i - start));
    if (i < n && content[i] == '\r') ++i;
    if (i < n && content[i] == '\n') ++i;
  }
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

Lines LoadLines(const std::string& path) {
  auto content = os::ReadWholeFile(path);
  if (!content) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  return SplitLines(*content);
}

void ReplaceWholeFile(const std::string& path, std::string_view content, bool sync) {
  const std::string temp = path + ".zunmerge-tmp";
  try {
    auto file = os::File::Open(temp, os::File::Mode::kCreate);
    if (!file) throw Error("无法创建文件: " + temp + " (" + os::LastErrorText() + ")");
    file->Write(content.data(), content.size());
    if (sync) file->Sync();
    file->Close();
  } catch (...) {
    os::DeleteFile(temp);
    throw;
  }
  if (!os::ReplaceFile(temp, path)) {
    const std::string reason = os::LastErrorText();
    os::DeleteFile(temp);
    throw Error("无法替换文件: " + path + " (" + reason + ")");
  }
  if (sync) os::SyncFolder(os::DirName(path));
}

void SaveLines(const std::string& path, const Lines& lines) {
  os::WriteWholeFile(path, JoinLines(lines));
}

}  // namespace zun
