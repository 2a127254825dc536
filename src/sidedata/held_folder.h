// The files of one folder of an unfinished result (the result of a plan's step before the last),
// held in memory instead of written: each as the file on disk it was read from and the bytes that
// differ from it, so that it costs memory by what changed. Names match as the file system matches
// them (os::FileNameKey): exactly on Linux, without regard to letter case on Windows.
//
// The files on disk it refers to must hold still while it lives (the run checks its sources at
// the end); a file is read again, by path, when it is read here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zun {

class Env;

// Where the bytes of a file come from.
struct FileOrigin {
  std::string path;  // the file on disk they were read from; "" for none
  std::string raw;   // its bytes as read there
};

// The bytes of the file on disk at `path` (os::ReadWholeFile), nullopt when it cannot be read;
// with `origin`, they are also noted there as read at `path`.
std::optional<std::string> ReadNotingOrigin(Env& env, const std::string& path, FileOrigin* origin);

class HeldFolder {
 public:
  // `path`: the folder it stands for, ending with a separator; it names it in messages.
  // The sources its files refer to are read through `env`, which must outlive it.
  HeldFolder(Env& env, std::string path);

  const std::string& path() const { return path_; }

  // Keeps `bytes` as the file `name` (a name without a separator), in place of a file whose name
  // matches it; with `origin`, only what differs from the origin's bytes.
  void Put(std::string_view name, std::string_view bytes, const FileOrigin* origin);
  bool Has(std::string_view name) const;
  // The bytes of the file `name`, nullopt when there is none; with `origin`, also where they come
  // from. Throws zun::Error naming a file on disk that can no longer be read.
  std::optional<std::string> Read(std::string_view name, FileOrigin* origin = nullptr) const;

  // The memory its files' changed bytes take.
  size_t patch_bytes() const { return patches_.size(); }

 private:
  Env& env_;
  struct Entry {
    int32_t source = -1;  // in sources_; -1: the file's bytes start as zeros
    uint64_t size = 0;
    uint64_t patch = 0;  // its changed runs in patches_ (see ByteRuns)
    uint64_t patch_size = 0;
  };

  std::string path_;
  std::unordered_map<std::string, Entry> entries_;  // by os::FileNameKey of the name
  std::vector<std::string> sources_;
  std::vector<uint8_t> patches_;
};

}  // namespace zun
