// Files of an unfinished result held in memory instead of written: the small files of a plan's
// steps before the last (its side lists, market and text files, reports), which the next step
// reads back whole. While a Lend lives (the innermost one of its thread), the whole-file functions
// of os (ReadWholeFile, WriteWholeFile, FileExists, DirExists, CreateDir, CreateDirs, DeleteFile)
// answer for every path below a held folder from memory, and nothing below it touches the disk.
// Names match as the file system matches them (os::FileNameKey).
//
// Only those functions know held files: code that opens files itself (os::File), lists folders
// or asks for entry types never meets a held folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zun::os {

class HeldFiles {
 public:
  // Holds the folder `folder` (a path ending with a separator), empty: it exists from now on.
  // A folder held already is emptied.
  void Hold(const std::string& folder);
  // Forgets the folder and its files; its path is the disk's again.
  void Release(const std::string& folder);

  // Makes `held` the thread's held files while it lives (nullptr: none).
  class Lend {
   public:
    explicit Lend(HeldFiles* held);
    ~Lend();
    Lend(const Lend&) = delete;
    Lend& operator=(const Lend&) = delete;

   private:
    HeldFiles* outer_;
  };

  // The thread's held folder that holds `path`, with the path's key in it; nullptr when `path` is
  // not below a held folder (or no held files are lent).
  struct Folder;
  static Folder* Find(std::string_view path, std::string& key);

  // The whole-file functions for a path that Find placed in `folder`.
  static std::optional<std::string> Read(const Folder& folder, const std::string& key);
  static void Write(Folder& folder, const std::string& key, std::string_view content);
  static bool IsFile(const Folder& folder, const std::string& key);
  static bool IsDir(const Folder& folder, const std::string& key);
  static void MakeDirs(Folder& folder, const std::string& key);
  static bool Delete(Folder& folder, const std::string& key);

  struct Folder {
    std::string path;
    std::unordered_map<std::string, std::string> files;  // by key
    std::unordered_set<std::string> dirs;                // keys; "" is the folder itself
  };

 private:
  std::vector<Folder> folders_;
};

}  // namespace zun::os
