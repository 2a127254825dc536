#include "util/source_snapshot.h"

#include <algorithm>

#include "util/error.h"

namespace zun {
namespace {

constexpr size_t kDatabaseHeaderSize = 124;

}  // namespace

std::string SourceSnapshot::Header(const std::string& path) {
  auto file = os::File::Open(path, os::File::Mode::kRead);
  if (!file) return {};
  std::string header(kDatabaseHeaderSize, '\0');
  header.resize(file->ReadAt(0, header.data(), header.size()));
  return header;
}

std::optional<std::vector<std::string>> SourceSnapshot::Names(const std::string& folder,
                                                              std::vector<std::string>* files) {
  auto entries = os::ListDir(folder);
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(entries->size());
  for (os::DirEntry& e : *entries) {
    // A device, pipe or device-named entry is only named: looking at it could open a device.
    if (files && e.kind != os::DirEntry::Kind::kDir && e.kind != os::DirEntry::Kind::kOther) {
      files->push_back(e.name);
    }
    names.push_back(std::move(e.name) + (e.kind == os::DirEntry::Kind::kDir ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void SourceSnapshot::AddFile(const std::string& path, bool database) {
  if (path.empty()) return;
  File& f = files_.emplace_back();
  f.path = path;
  f.stamp = os::StampFile(path);
  f.database = database;
  if (database && f.stamp) f.header = Header(path);
}

void SourceSnapshot::AddFolder(const std::string& folder, const std::function<void()>& each_file) {
  if (folder.empty()) return;
  Folder& entry = folders_.emplace_back();
  entry.path = folder;
  std::vector<std::string> files;
  entry.names = Names(folder, &files);
  std::sort(files.begin(), files.end());
  // Only a folder path that ends with a separator is the folder part of folder + name.
  const bool by_name = !os::DirName(folder).empty() && os::DirName(folder) == folder;
  const os::FolderStamps stamps(by_name ? folder : std::string());
  for (const std::string& name : files) {
    if (each_file) each_file();
    File& f = files_.emplace_back();
    f.path = folder + name;
    f.in_folder = by_name;
    f.stamp = by_name ? stamps.Stamp(name) : os::StampFile(f.path);
  }
}

std::optional<std::string> SourceSnapshot::FindChange(
    const std::function<void()>& each_file) const {
  // The files of one folder follow one another: its path is walked once for them.
  std::optional<os::FolderStamps> folder;
  for (const File& f : files_) {
    if (each_file) each_file();
    std::optional<os::FileStamp> now;
    if (f.in_folder) {
      std::string dir = os::DirName(f.path);
      if (!folder || folder->folder() != dir) folder.emplace(std::move(dir));
      now = folder->Stamp(os::BaseName(f.path));
    } else {
      now = os::StampFile(f.path);
    }
    if (now != f.stamp) return f.path;
    if (f.database && f.stamp && Header(f.path) != f.header) return f.path;
  }
  for (const Folder& folder : folders_) {
    if (Names(folder.path) != folder.names) return folder.path;
  }
  return std::nullopt;
}

void SourceSnapshot::CheckUnchanged(const std::string& action,
                                    const std::function<void()>& each_file) const {
  if (auto changed = FindChange(each_file)) {
    throw Error("源文件在运行期间被改动: " + *changed +
                " (游戏服务器可能仍在运行, 必须先停止服务器再" + action + ")");
  }
}

}  // namespace zun
