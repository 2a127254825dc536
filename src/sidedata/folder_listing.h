// The files of one source folder, listed once, for a stage that asks for many files in it (the
// unlimited-storage folders: one question per character). A question then costs a lookup in
// memory instead of a file-system call.
//
// Requires that the folder does not change while the listing lives: the source folders of a run
// are only read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/mud_util.h"

namespace zun {

class Env;

class FolderListing {
 public:
  // Lists the folder that holds the paths `prefix` + name: normally `prefix` is a folder path
  // ending with a separator; a prefix that does not end with one names files beside it whose
  // names start with its last part, as plain string concatenation does.
  // `env` must outlive the listing.
  FolderListing(Env& env, std::string prefix);

  // Whether `prefix` + name (a `name` without a separator) opens as a file: the answer of
  // os::FileExists (a file, or anything else that is not a folder), except that an entry with a
  // device name is never a file here. Names match as the file system finds them
  // (os::FileNameKey): exactly on Linux, without regard to letter case on Windows, where
  // "XIVI.DB" is the file of the name "Xivi.DB".
  bool FileExists(std::string_view name) const;

  const std::string& prefix() const { return prefix_; }

 private:
  Env& env_;
  std::string prefix_;
  std::string folder_;   // the folder listed, "" for the working folder
  std::string stem_;     // the part of prefix_ after its last separator
  bool listed_ = false;  // false: the folder could not be read; every question asks the system
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // The number of `key` (its ByteHash `hash`) in file_keys_, or -1.
  int FindFileKey(std::string_view key, uint32_t hash) const;
  // Keys are os::FileNameKey of the entry names.
  // Entries known not to be folders: their keys, and a table of their numbers by hash. A storage
  // folder of a large server lists tens of thousands of files and is asked once per character: a
  // question hashes the name once and mostly reads one slot.
  std::vector<std::string> file_keys_;
  HashSlots file_slots_;
  // Entries whose kind only the system can tell: their keys, each with the name as listed.
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> links_;
};

}  // namespace zun
