// The small operating-system layer: files, folders, the program's own folder and the clock's
// local time. The rest of the core uses only standard C++ and this layer, so that a Windows
// build replaces just the files behind it.
//
// Paths here are native paths (UTF-8 on this platform). Names built from GBK text go through
// NativeName() first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zun::os {

bool FileExists(const std::string& path);  // a file, not a folder
bool DirExists(const std::string& path);
// Creates one folder (its parent must exist); false when it cannot.
bool CreateDir(const std::string& path);
// Deletes a file; false when it cannot (a missing file included).
bool DeleteFile(const std::string& path);
// Copies a file byte for byte, replacing the target; false when the source cannot be read or
// the target cannot be written (a partial target is removed).
bool CopyFile(const std::string& from, const std::string& to);
// The folder part of a path, with its trailing "/" ("" when the path has no "/").
std::string DirName(std::string_view path);
// The name after the last "/" ("" when there is none).
std::string BaseName(std::string_view path);
// The folder of the running program, ending with "/". ZUNMERGE_HOME overrides it.
std::string ProgramDir();
// The system's text for the last error (errno), UTF-8.
std::string LastErrorText();

// A name made of GBK bytes as a native file-system name; nullopt when it is not valid GBK.
std::optional<std::string> NativeName(std::string_view gbk);
// A native name (path) as GBK bytes; nullopt when it does not convert.
std::optional<std::string> GbkFromNative(std::string_view native);

// An open file. Reads answer how many bytes arrived (short at the end of the file); writes,
// seeks and closes are checked and throw zun::Error naming the file when they fail.
class File {
 public:
  enum class Mode {
    kRead,       // existing file, read only, others may read and write it
    kReadWrite,  // existing file, read and write
    kCreate,     // create or truncate, read and write
  };

  // nullptr when no handle results (missing file, no permission, ...).
  static std::unique_ptr<File> Open(const std::string& path, Mode mode);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes at offset; answers the count that arrived. A negative offset reads
  // nothing.
  size_t ReadAt(int64_t offset, void* buf, size_t n);
  // Writes n bytes at offset; throws zun::Error on any failure or short write.
  void WriteAt(int64_t offset, const void* buf, size_t n);
  // Sequential read and write from the current position.
  size_t Read(void* buf, size_t n);
  void Write(const void* buf, size_t n);
  // Positions the file; false for a negative offset.
  bool Seek(int64_t offset);
  int64_t Size();
  // Closes the handle; throws zun::Error when the close reports a failure (a delayed write
  // error). A second Close does nothing.
  void Close();
  const std::string& path() const { return path_; }

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes a whole file (create or replace); throws zun::Error naming the file on failure.
void WriteWholeFile(const std::string& path, std::string_view content);

// Local date and time now, for SystemClock.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalTime LocalNow();

}  // namespace zun::os
