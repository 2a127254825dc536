// The files of one source folder, listed once, for a stage that asks for many files in it (the
// unlimited-storage folders: one question per character). A question then costs a lookup in
// memory instead of a file-system call.
//
// Requires that the folder does not change while the listing lives: the source folders of a run
// are only read.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zun {

class FolderListing {
 public:
  // Lists the folder that holds the paths `prefix` + name: normally `prefix` is a folder path
  // ending with a separator; a prefix that does not end with one names files beside it whose
  // names start with its last part, as plain string concatenation does.
  explicit FolderListing(std::string prefix);

  // The answer of os::FileExists(prefix + name) (a file, or anything else that is not a folder)
  // for a `name` without a separator.
  bool FileExists(std::string_view name) const;

  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
  std::string folder_;   // the folder listed, "" for the working folder
  std::string stem_;     // the part of prefix_ after its last separator
  bool listed_ = false;  // false: the folder could not be read; every question asks the system
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;
  NameSet files_;  // entry names that are known not to be folders
  NameSet links_;  // entry names whose kind only the system can tell
};

}  // namespace zun
