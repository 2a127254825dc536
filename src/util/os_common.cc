// The parts of the operating-system layer that are the same on every platform, built on the
// platform's own functions.
#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun::os {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) folder += Separator();
  return folder;
}

std::string Native(std::string_view relative) {
  std::string path(relative);
  std::replace(path.begin(), path.end(), '/', Separator());
  return path;
}

std::string Portable(std::string_view relative) {
  std::string path(relative);
  std::replace(path.begin(), path.end(), Separator(), '/');
  return path;
}

namespace {
size_t LastSeparator(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}
}  // namespace

std::string PathForMessage(std::string_view path) {
  constexpr size_t kShown = 120;
  if (path.size() <= kShown) return std::string(path);
  // Cut at the start of a UTF-8 character.
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
  return std::string(path.substr(0, cut)) + "...";
}

std::string DirName(std::string_view path) {
  size_t pos = LastSeparator(path);
  if (pos == std::string_view::npos) return {};
  return std::string(path.substr(0, pos + 1));
}

std::string BaseName(std::string_view path) {
  size_t pos = LastSeparator(path);
  if (pos == std::string_view::npos) return {};
  return std::string(path.substr(pos + 1));
}

// Both platforms name files in Unicode: the GBK name's characters, the same text on Linux
// (UTF-8) as on Windows (UTF-16 from code page 936, whatever the machine's own code page).
std::optional<std::string> NativeName(std::string_view gbk) { return GbkToUtf8(gbk); }
std::optional<std::string> GbkFromNative(std::string_view native) { return Utf8ToGbk(native); }

std::string CreateUniqueDir(const std::string& parent, std::string_view prefix) {
  const std::string base = WithSeparator(parent) + std::string(prefix);
  std::random_device entropy;
  // CreateDir fails on an existing folder, so two callers never share one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = base + fmt::format("{:06x}", entropy() & 0xFFFFFF);
    if (CreateDir(candidate)) return WithSeparator(candidate);
  }
  throw Error("无法在 " + parent + " 中创建临时目录 (" + LastErrorText() + ")");
}

void WriteWholeFile(const std::string& path, std::string_view content) {
  auto f = File::Open(path, File::Mode::kCreate);
  if (!f) throw Error("无法创建文件: " + path + " (" + LastErrorText() + ")");
  f->Write(content.data(), content.size());
  f->Close();
}

}  // namespace zun::os
