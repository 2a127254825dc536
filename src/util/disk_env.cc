/*
 * Implements Fence, a list of path keys a run may change, and DiskEnv, which passes each os file
 * call through after checking any changed path against its fence. Reads go straight to os. Writes
 * and opens pass Notes(), so that os can record digests in book_ and created files in outputs_.
 * Deletes and renames update those records after the system call succeeds.
 */
#include "util/disk_env.h"

#include <algorithm>

#include "util/error.h"
#include "util/text_file.h"

namespace zun {

Fence Fence::Open() {
  Fence fence;
  fence.open_ = true;
  return fence;
}

std::string Fence::Key(const std::string& path) {
  // Allowed paths and asked paths go through the same key, made absolute and normalized alike, so
  // "save/sub/../../source.txt" compares as the source file beside the save folder.
  return os::Portable(os::FileNameKey(os::WithoutSeparator(os::AbsolutePath(path))));
}

Fence& Fence::AllowTree(const std::string& folder) {
  trees_.push_back(Key(folder));
  return *this;
}

Fence& Fence::AllowFile(const std::string& path) {
  files_.push_back(Key(path));
  return *this;
}

Fence& Fence::AllowReplacedFile(const std::string& path) {
  AllowFile(path);
  // The file and its name with kReplacementSuffix are both allowed, since a replacement goes
  // through that temporary path.
  return AllowFile(path + kReplacementSuffix);
}

bool Fence::Allows(const std::string& path) const {
  if (open_) return true;
  // An empty path is refused outright on a closed fence.
  if (path.empty()) return false;
  const std::string key = Key(path);
  if (std::find(files_.begin(), files_.end(), key) != files_.end()) return true;
  return std::any_of(trees_.begin(), trees_.end(), [&](const std::string& tree) {
    return key == tree ||
           (key.starts_with(tree) && (tree.back() == '/' || key[tree.size()] == '/'));
  });
}

void Fence::Check(const std::string& path) const {
  if (!Allows(path)) {
    throw Error("本次运行不能改动这个位置 (它不在本次运行的输出之内): " + os::PathForMessage(path));
  }
}

DiskEnv::DiskEnv(Fence fence, Digests digests) : DiskEnv(std::move(fence), digests, true) {}

DiskEnv::DiskEnv(Fence fence, Digests digests, bool note_outputs)
    : fence_(std::move(fence)),
      keep_digests_(digests == Digests::kKeep),
      note_outputs_(note_outputs) {}

std::unique_ptr<os::File> DiskEnv::Open(const std::string& path, os::File::Mode mode) {
  // Only opens that can change the file are fenced; kRead goes to os unchecked.
  if (mode != os::File::Mode::kRead) fence_.Check(path);
  return os::File::Open(path, mode, Notes());
}

std::optional<std::string> DiskEnv::ReadWholeFile(const std::string& path) {
  return os::ReadWholeFile(path);
}

bool DiskEnv::FileExists(const std::string& path) { return os::FileExists(path); }
bool DiskEnv::DirExists(const std::string& path) { return os::DirExists(path); }

os::EntryType DiskEnv::TypeOf(const std::string& path, os::Links links) {
  return os::TypeOf(path, links);
}

std::optional<std::vector<os::DirEntry>> DiskEnv::ListDir(const std::string& folder,
                                                          std::string* reason) {
  return os::ListDir(folder, reason);
}

void DiskEnv::WriteWholeFile(const std::string& path, std::string_view content) {
  fence_.Check(path);
  os::WriteWholeFile(path, content, Notes());
}

bool DiskEnv::CreateDir(const std::string& path) {
  fence_.Check(path);
  return os::CreateDir(path);
}

bool DiskEnv::CreateDirs(const std::string& path, std::string* reason) {
  fence_.Check(path);
  return os::CreateDirs(path, reason);
}

bool DiskEnv::DeleteFile(const std::string& path) {
  fence_.Check(path);
  if (!os::DeleteFile(path)) return false;
  if (note_outputs_) outputs_.Deleted(path);
  return true;
}

bool DiskEnv::RemoveEmptyDir(const std::string& path) {
  fence_.Check(path);
  return os::RemoveEmptyDir(path);
}

void DiskEnv::RemoveTree(const std::string& path) {
  fence_.Check(path);
  os::RemoveTree(path);
}

bool DiskEnv::CopyFile(const std::string& from, const std::string& to) {
  fence_.Check(to);
  return os::CopyFile(from, to, Notes());
}

bool DiskEnv::ReplaceFile(const std::string& from, const std::string& to) {
  fence_.Check(from);
  fence_.Check(to);
  if (!os::ReplaceFile(from, to)) return false;
  // Records follow the rename only after it succeeded, so each digest and output entry names the
  // file's current path.
  if (keep_digests_) book_.Renamed(from, to);
  if (note_outputs_) outputs_.Renamed(from, to);
  return true;
}

void DiskEnv::SyncFile(const std::string& path) { os::SyncFile(path); }
void DiskEnv::SyncFolder(const std::string& path) { os::SyncFolder(path); }
bool DiskEnv::SyncFileSystem(const std::string& path) { return os::SyncFileSystem(path); }

}  // namespace zun
