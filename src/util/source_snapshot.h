// What the source files of a run looked like when it started, to prove before it reports
// completion that they held still: a game server that still runs keeps writing its databases
// and side files, and a merge (or audit, or repair) of files that changed underneath it is the
// merge of no consistent state.
//
// For each file: whether it is there, its size and modification time (and identity), and for a
// database the 124-byte header (its record count and more), which a server rewrites with every
// record it adds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/os.h"

namespace zun {

class SourceSnapshot {
 public:
  // Records the file at `path` as it is now (a missing file is recorded as missing). With
  // `database`, also its first 124 bytes. An empty path is ignored.
  void AddFile(const std::string& path, bool database = false);
  // Records every file directly in `folder` (ending with "/"), and the list of its names, so
  // that a file that appears or goes away is seen too. An entry with a device name (os.h) or a
  // special file is named in the list and never looked at. An empty or missing folder is recorded
  // as such. `each_file` (when given) is called before each file is looked at: a folder may
  // hold many thousands.
  void AddFolder(const std::string& folder, const std::function<void()>& each_file = {});

  // The first recorded path whose file (or folder listing) is no longer as recorded; nullopt
  // when everything held still. `each_file` as for AddFolder.
  std::optional<std::string> FindChange(const std::function<void()>& each_file = {}) const;
  // Throws zun::Error naming the changed file when FindChange finds one: `action` is what the
  // operator must stop the server for ("合并", "检查", "修复").
  void CheckUnchanged(const std::string& action, const std::function<void()>& each_file = {}) const;

  size_t size() const { return files_.size() + folders_.size(); }

 private:
  // A folder holds a file per account: its files keep their leaf name and the number of their
  // folder, not a whole path each.
  static constexpr uint32_t kWholePath = UINT32_MAX;
  struct File {
    std::string name;  // the leaf in folders_[folder], or the whole path
    uint32_t folder = kWholePath;
    int32_t header = -1;  // a database's header in headers_
    std::optional<os::FileStamp> stamp;
  };
  struct Folder {
    std::string path;
    std::optional<std::vector<std::string>> names;  // sorted; nullopt when it cannot be listed
  };
  static std::string Header(const std::string& path);
  std::string PathOf(const File& f) const;
  // `stamps`, when given, is the folder `folder`'s, and stamps the file by its name in it.
  void Add(std::string name, uint32_t folder, bool database,
           const os::FolderStamps* stamps = nullptr);
  // The sorted names in `folder` (a folder's with "/" appended); with `files`, also the names of
  // the entries whose stamps may be taken (no folder, no device).
  static std::optional<std::vector<std::string>> Names(const std::string& folder,
                                                       std::vector<std::string>* files = nullptr);

  std::vector<File> files_;
  std::vector<Folder> folders_;
  std::vector<std::string> headers_;
};

}  // namespace zun
