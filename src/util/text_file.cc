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

void SaveLines(const std::string& path, const Lines& lines) {
  os::WriteWholeFile(path, JoinLines(lines));
}

}  // namespace zun
