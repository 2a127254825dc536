// GBK text files as lists of byte lines. Reading accepts CR, LF or CR LF as a line end (a
// final line without an end is a line; a final end adds no empty line). Writing puts CR LF
// after every line, the last included; an empty list writes an empty file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zun {

class Env;

using Lines = std::vector<std::string>;

Lines SplitLines(std::string_view content);
// Calls fn(start, size) for every line of `content` in order, as SplitLines divides them.
template <typename Fn>
void ForEachLine(std::string_view content, Fn&& fn) {
  size_t i = 0;
  const size_t n = content.size();
  while (i < n) {
    const size_t start = i;
    while (i < n && content[i] != '\r' && content[i] != '\n') ++i;
    fn(start, i - start);
    if (i < n && content[i] == '\r') ++i;
    if (i < n && content[i] == '\n') ++i;
  }
}
std::string JoinLines(const Lines& lines);

// Loads a file's lines; throws zun::Error naming the file when it cannot be opened.
Lines LoadLines(Env& files, const std::string& path);
// Loads a file's bytes, with LoadLines' error.
std::string LoadText(Env& files, const std::string& path);
// Replaces a file with the lines; throws zun::Error naming the file when it cannot be written.
void SaveLines(Env& files, const std::string& path, const Lines& lines);
// The name of a replacement's temporary file is the file's own with this after it.
inline constexpr char kReplacementSuffix[] = ".zunmerge-tmp";
// Writes a whole file without ever rewriting it where it lies: the content goes to a temporary
// file in the same folder (path + kReplacementSuffix), which is forced to disk (unless `sync` is
// false) and renamed over `path`; with `sync` the folder is forced to disk too. A reader, or a
// crash, finds the old file or the new one, never a torn one. On failure the old file stays as
// it was, the temporary one is removed and zun::Error names the file.
void ReplaceWholeFile(Env& files, const std::string& path, std::string_view content, bool sync);

// ReplaceWholeFile in two steps, for a caller that must have every write that can fail behind it
// before the file changes: the constructor writes the temporary file (forced to disk with
// `sync`) and throws zun::Error as ReplaceWholeFile does; Commit() renames it over the file
// (and forces the folder to disk with `sync`), which needs no room on the disk. A replacement
// that is destroyed uncommitted removes its temporary file and leaves the file as it was.
class FileReplacement {
 public:
  FileReplacement(Env& files, std::string path, std::string_view content, bool sync);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Throws zun::Error naming the file when the rename fails (the temporary file is removed).
  void Commit();

 private:
  Env& files_;
  std::string path_, temp_;
  bool sync_;
  bool committed_ = false;
};

}  // namespace zun
