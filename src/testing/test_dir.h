// A fresh temporary folder for one test, removed afterwards.
#pragma once

#include <map>
#include <string>

#include "util/disk_env.h"

namespace zun::testing {

// The disk for a test's loaders and writers: it may change anything, keeps no digests and notes
// no created files (DiskEnv::Unfenced), and is the same object for the whole test program.
DiskEnv& Files();

// The bytes of every file below `folder` (ending with a separator), by path relative to it, for
// comparing a tree before and after a run.
std::map<std::string, std::string> FilesBelow(const std::string& folder);

// The last part of the system's short (8.3) name of the existing file `path` where the system
// gives it one other than its own (Windows: "__X~~HHV.DB" for "冰云x.DB" under wine); empty on
// other platforms and where the file has no other name.
std::string ShortNameOf(const std::string& path);

class TestDir {
 public:
  TestDir();
  ~TestDir();
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  // The folder, ending with a separator.
  const std::string& path() const { return path_; }
  // path() + name.
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace zun::testing
