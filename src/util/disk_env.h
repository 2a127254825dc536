// The disk as a run sees it: every file and folder function of os (util/os.h), behind a fence of
// the only places the run may change. A change anywhere else (a create, write, truncate, rename,
// copy or delete, a new folder) is refused with a zun::Error naming the path before the system
// is asked; reading is never fenced, and sources are only ever opened to read.
#pragma once

#include <string>
#include <vector>

#include "util/env.h"
#include "util/os.h"
#include "util/written_digests.h"

namespace zun {

// The places a run may change: whole folder trees (the save folder, a repair's output folder, the
// folder a sample is generated into) and single files (the counter file and the report, each with
// its temporary file). Paths compare as the file system names them: made absolute, "." and ".."
// resolved, either separator, letter case ignored on Windows; so no name joined to an allowed
// folder reaches outside it.
class Fence {
 public:
  // A fence that lets nothing change: for reading only.
  Fence() = default;
  // A fence around nothing: every place may change (tests and the tools that are not a run).
  static Fence Open();

  Fence& AllowTree(const std::string& folder);
  Fence& AllowFile(const std::string& path);
  // The file and the temporary file a replacement of it writes first (util/text_file.h).
  Fence& AllowReplacedFile(const std::string& path);

  bool Allows(const std::string& path) const;
  // Throws zun::Error naming `path` when the fence does not allow it.
  void Check(const std::string& path) const;

 private:
  static std::string Key(const std::string& path);

  bool open_ = false;
  std::vector<std::string> trees_;  // keys
  std::vector<std::string> files_;  // keys
};

class DiskEnv : public Env {
 public:
  // kKeep: every file this Env creates is digested as it is written, into digests().
  enum class Digests { kKeep, kNone };
  explicit DiskEnv(Fence fence, Digests digests = Digests::kNone);

  // A DiskEnv that may change anything, keeps no digests and does not look for two names of one
  // file among what it creates: for tests and for the window's own files, never for a run.
  static DiskEnv Unfenced() { return DiskEnv(Fence::Open(), Digests::kNone, false); }

  std::unique_ptr<os::File> Open(const std::string& path, os::File::Mode mode) override;
  std::optional<std::string> ReadWholeFile(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool DirExists(const std::string& path) override;
  os::EntryType TypeOf(const std::string& path, os::Links links) override;
  std::optional<std::vector<os::DirEntry>> ListDir(const std::string& folder,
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

  WrittenDigests* digests() override { return keep_digests_ ? &book_ : nullptr; }
  const Fence& fence() const { return fence_; }

 private:
  DiskEnv(Fence fence, Digests digests, bool note_outputs);
  os::FileNotes Notes() { return {digests(), note_outputs_ ? &outputs_ : nullptr}; }

  Fence fence_;
  bool keep_digests_;
  bool note_outputs_;
  WrittenDigests book_;
  // Two names of one file (an 8.3 short name) end the run instead of replacing what it wrote.
  os::RunOutputFiles outputs_;
};

}  // namespace zun
