/*
 * Records how a run's source files stood, then compares them against that record. AddFile and
 * AddFolder append File entries to files_, each with a stamp and, for a database, an index into
 * headers_ of its first 124 bytes. A folder also keeps its sorted listing. FindChange re-stamps
 * the files in the order they were added, re-reads the stored headers, then re-lists every folder,
 * and returns the first path that differs. CheckUnchanged turns that path into an error.
 */
#include "util/source_snapshot.h"

#include <algorithm>

#include "util/error.h"

namespace zun {
namespace {

constexpr size_t kDatabaseHeaderSize = 124;

}  // namespace

std::string SourceSnapshot::Header(const std::string& path) {
  auto file = os::File::Open(path, os::File::Mode::kRead);
  // An unopenable file gives an empty header, so a later read that does open it differs.
  if (!file) return {};
  std::string header(kDatabaseHeaderSize, '\0');
  // A file shorter than 124 bytes keeps only the bytes read, so growing it changes the header.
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
    // The trailing "/" marks folders, so a file replaced by a folder of the same name changes the
    // listing.
    names.push_back(std::move(e.name) + (e.kind == os::DirEntry::Kind::kDir ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SourceSnapshot::PathOf(const File& f) const {
  return f.folder == kWholePath ? f.name : folders_[f.folder].path + f.name;
}

void SourceSnapshot::Add(std::string name, uint32_t folder, bool database,
                         const os::FolderStamps* stamps) {
  File& f = files_.emplace_back();
  f.name = std::move(name);
  f.folder = folder;
  const std::string path = PathOf(f);
  f.stamp = stamps ? stamps->Stamp(f.name) : os::StampFile(path);
  // A header is taken only for a file that exists; otherwise f.header stays -1, and the stamp
  // comparison catches a later appearance.
  if (database && f.stamp) {
    f.header = static_cast<int32_t>(headers_.size());
    headers_.push_back(Header(path));
  }
}

void SourceSnapshot::AddFile(const std::string& path, bool database) {
  if (path.empty()) return;
  Add(path, kWholePath, database);
}

void SourceSnapshot::AddFolder(const std::string& folder, const std::function<void()>& each_file) {
  if (folder.empty()) return;
  const uint32_t number = static_cast<uint32_t>(folders_.size());
  Folder& entry = folders_.emplace_back();
  entry.path = folder;
  std::vector<std::string> files;
  entry.names = Names(folder, &files);
  // A folder's files are added one after another in name order, which lets FindChange build one
  // FolderStamps per run of them.
  std::sort(files.begin(), files.end());
  const os::FolderStamps stamps(folder);
  files_.reserve(files_.size() + files.size());
  for (std::string& name : files) {
    if (each_file) each_file();
    Add(std::move(name), number, /*database=*/false, &stamps);
  }
}

std::optional<std::string> SourceSnapshot::FindChange(
    const std::function<void()>& each_file) const {
  // The files of one folder follow one another: its path is walked once for them.
  std::optional<os::FolderStamps> stamps;
  uint32_t stamps_of = kWholePath;
  for (const File& f : files_) {
    if (each_file) each_file();
    const std::string path = PathOf(f);
    std::optional<os::FileStamp> now;
    if (f.folder != kWholePath) {
      // A new FolderStamps is built only when the folder changes from the previous file's.
      if (stamps_of != f.folder) {
        stamps.emplace(folders_[f.folder].path);
        stamps_of = f.folder;
      }
      now = stamps->Stamp(f.name);
    } else {
      now = os::StampFile(path);
    }
    // A file missing both then and now compares equal, as two nullopts.
    if (now != f.stamp) return path;
    if (f.header >= 0 && Header(path) != headers_[static_cast<size_t>(f.header)]) return path;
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
