// The digests of the files a run writes: each file its Env opens to be created is digested by
// its os::File from the bytes as they are written, and its size and SHA-256 are noted here when
// it is closed. A run's completion record asks this book for every file the run wrote instead of
// reading the files back.
//
// The book is its Env's (Env::digests()): the file layer notes into the book it was handed, and
// an open of a file for writing forgets what was noted for that path until the file's own close
// notes it again. So a file rewritten by design (the guild list, a storage copy replaced) ends
// with the digest of its final bytes, and a file whose bytes did not all go out in order from its
// start (a database store rewriting its header) has no digest here until its writer notes one.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "util/sha256.h"

namespace zun {

class WrittenDigests {
 public:
  WrittenDigests() = default;
  WrittenDigests(const WrittenDigests&) = delete;
  WrittenDigests& operator=(const WrittenDigests&) = delete;

  // A book takes notes from several threads at once (one file is written by one).
  void Note(const std::string& path, int64_t size, const std::array<uint8_t, 32>& sha256);
  void Forget(const std::string& path);
  // `from` was renamed to `to`: its digest goes with it.
  void Renamed(const std::string& from, const std::string& to);
  // The digest noted for `path`, or nullopt.
  std::optional<FileDigest> Find(const std::string& path) const;

 private:
  // One key for one path however its separators are spelled ("/" or, on Windows, "\").
  static std::string Key(const std::string& path);

  // A run writes a file per character's storage: each entry is kept small.
  struct Entry {
    int64_t size;
    std::array<uint8_t, 32> sha256;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry> by_path_;  // guarded by mutex_
};

}  // namespace zun
