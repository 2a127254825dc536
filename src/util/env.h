// What a run does to files and folders, in one interface that is handed to every loader, writer
// and store the run uses: nothing reaches the disk around it. DiskEnv (util/disk_env.h) is the
// disk behind a fence of the places the run may change; os::HeldFiles (util/held_files.h) holds a
// plan step's small files in memory over another Env.
//
// The functions answer as their namesakes in os (util/os.h) do; the changing ones may also throw
// zun::Error where the Env refuses the change (a path outside its fence).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/os.h"

namespace zun {

class WrittenDigests;

class Env {
 public:
  virtual ~Env() = default;

  // Reading. kRead opens never change anything; kReadWrite and kCreate are changes.
  virtual std::unique_ptr<os::File> Open(const std::string& path, os::File::Mode mode) = 0;
  virtual std::optional<std::string> ReadWholeFile(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirExists(const std::string& path) = 0;
  virtual os::EntryType TypeOf(const std::string& path, os::Links links) = 0;
  virtual std::optional<std::vector<os::DirEntry>> ListDir(const std::string& folder,
                                                           std::string* reason = nullptr) = 0;

  // Changing.
  virtual void WriteWholeFile(const std::string& path, std::string_view content) = 0;
  virtual bool CreateDir(const std::string& path) = 0;
  virtual bool CreateDirs(const std::string& path, std::string* reason = nullptr) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual bool RemoveEmptyDir(const std::string& path) = 0;
  virtual void RemoveTree(const std::string& path) = 0;
  virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
  virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
  virtual void SyncFile(const std::string& path) = 0;
  virtual void SyncFolder(const std::string& path) = 0;
  virtual bool SyncFileSystem(const std::string& path) = 0;

  // The book of the digests of what this Env wrote (util/written_digests.h), nullptr when it
  // keeps none.
  virtual WrittenDigests* digests() = 0;
};

}  // namespace zun
