/*
 * Each test gets its own uniquely named folder, created under a chosen base and deleted with
 * everything inside it when the TestDir is destroyed. FilesBelow gathers the contents of every
 * file in a folder tree into a map keyed by relative path, so two snapshots of a tree can be
 * compared. ShortNameOf asks Windows for a file's short name; on other platforms it does nothing.
 */
#include "testing/test_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "util/os.h"

#if defined(_WIN32)
#include <windows.h>

#include "util/wide_text.h"
#endif

namespace zun::testing {

DiskEnv& Files() {
  // The static local is built on the first call, and every later call returns that same object.
  static DiskEnv files = DiskEnv::Unfenced();
  return files;
}

TestDir::TestDir() {
  std::string base;
  // An empty ZUN_TEST_TMP counts as unset, so the system temporary folder is used instead.
  if (const char* t = std::getenv("ZUN_TEST_TMP"); t && *t) {
    base = t;
  } else if (auto temp = os::TempDir()) {
    base = *temp;
  } else {
    throw std::runtime_error("no folder for temporary files");
  }
  // The base folder and its parents are created first, so that CreateUniqueDir has a folder to
  // create in.
  if (!os::CreateDirs(base)) throw std::runtime_error("cannot create " + base);
  path_ = os::CreateUniqueDir(base, "zuntest-");
}

TestDir::~TestDir() { os::RemoveTree(path_); }

std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  // This is a depth-first walk over a stack of relative paths, starting with "" for the folder
  // itself. A directory is pushed with a native separator already appended, so a file at
  // folder/a/b gets the key "a" + separator + "b".
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string rel = pending.back();
    pending.pop_back();
    // A folder that cannot be listed contributes no entries instead of failing the walk.
    for (const os::DirEntry& e : os::ListDir(folder + rel).value_or(std::vector<os::DirEntry>{})) {
      if (e.kind == os::DirEntry::Kind::kDir) {
        pending.push_back(rel + e.name + os::Native("/"));
      } else {
        files[rel + e.name] = os::ReadWholeFile(folder + rel + e.name).value_or("<unreadable>");
      }
    }
  }
  return files;
}

std::string ShortNameOf(const std::string& path) {
#if defined(_WIN32)
  wchar_t buf[MAX_PATH * 2];
  const DWORD n = GetShortPathNameW(win32::Wide(path).c_str(), buf, MAX_PATH * 2);
  // The call returns 0 when it fails, and returns the size it needs when the buffer is too small,
  // so either result gives an empty name.
  if (n == 0 || n >= MAX_PATH * 2) return {};
  const std::string name = os::BaseName(win32::Narrow(std::wstring_view(buf, n)));
  return name == os::BaseName(path) ? std::string() : name;
#else
  (void)path;
  return {};
#endif
}

}  // namespace zun::testing
