// Files of an unfinished result held in memory instead of written: the small files of a plan's
// steps before the last (its side lists, market and text files, reports), which the next step
// reads back whole. An Env over another one: for every path below a held folder the whole-file
// functions (ReadWholeFile, WriteWholeFile, FileExists, DirExists, TypeOf, ListDir, CreateDir,
// CreateDirs, DeleteFile) answer from memory, and nothing below it touches the disk; every other
// path goes to the Env below. Names match as the file system matches them (os::FileNameKey).
//
// A held file is only ever read and written whole: opening one as a file, copying, renaming or
// removing a folder below a held folder is refused (zun::Error), never sent to the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "util/env.h"

namespace zun::os {

// The held folders and their files, kept across the steps of a plan.
class HeldFiles {
 public:
  // Holds the folder `folder` (a path ending with a separator), empty: it exists from now on.
  // A folder held already is emptied.
  void Hold(const std::string& folder);
  // Forgets the folder and its files; its path is the disk's again.
  void Release(const std::string& folder);

  struct Folder {
    std::string path;
    std::unordered_map<std::string, std::string> files;  // by key
    std::unordered_set<std::string> dirs;                // keys; "" is the folder itself
  };
  // The held folder that holds `path`, with the path's key in it; nullptr when `path` is not
  // below a held folder.
  Folder* Find(std::string_view path, std::string& key);

 private:
  std::vector<Folder> folders_;
};

// The Env of a plan's step: `held` in memory over the Env `below`; both must outlive it.
class HeldFilesEnv : public Env {
 public:
  HeldFilesEnv(HeldFiles& held, Env& below) : held_(held), below_(below) {}

  std::unique_ptr<File> Open(const std::string& path, File::Mode mode) override;
  std::optional<std::string> ReadWholeFile(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool DirExists(const std::string& path) override;
  EntryType TypeOf(const std::string& path, Links links) override;
  std::optional<std::vector<DirEntry>> ListDir(const std::string& folder,
                                               std::string* reason = nullptr) override;

  void WriteWholeFile(const std::string& path, std::string_view content) override;
  bool CreateDir(const std::string& path) override;
  bool CreateDirs(const std::string& path, std::string* reason = nullptr) override;
  bool DeleteFile(const std::string& path) override;
  bool RemoveEmptyDir(const std::string& path) override;
  void RemoveTree(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool ReplaceFile(const std::string& from, const std::string& to) override;
  void SyncFile(const std::string& path) override;
  void SyncFolder(const std::string& path) override;
  bool SyncFileSystem(const std::string& path) override;

  WrittenDigests* digests() override { return below_.digests(); }

 private:
  using Folder = HeldFiles::Folder;
  Folder* Find(std::string_view path, std::string& key) { return held_.Find(path, key); }
  // Throws zun::Error when `path` is below a held folder: what `what` does is not done there.
  void Refuse(const std::string& path, const char* what);

  HeldFiles& held_;
  Env& below_;
};

}  // namespace zun::os
