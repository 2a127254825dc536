// The small operating-system layer: files, folders, the program's own folder and the clock's
// local time. The rest of the core uses only standard C++ and this layer, so that a Windows
// build replaces just the files behind it.
//
// Paths here are UTF-8 on every platform (the Windows layer converts them to UTF-16 at each
// system call). Names built from GBK text go through NativeName() first. The paths the run
// builds itself put Separator() between their parts: "/" on Linux, "\" on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zun::os {

// The separator the run puts into the paths it builds.
char Separator();
// True for a character that separates path parts here: "/", and on Windows also "\".
bool IsSeparator(char c);
// A folder path completed with Separator() unless it is empty or already ends with a separator.
std::string WithSeparator(std::string folder);
// A relative path written with "/" ("GuildBase/Guilds/") in this platform's form.
std::string Native(std::string_view relative);

bool FileExists(const std::string& path);  // a file, not a folder
bool DirExists(const std::string& path);
// Creates one folder (its parent must exist); false when it cannot.
bool CreateDir(const std::string& path);
// Deletes a file; false when it cannot (a missing file included).
bool DeleteFile(const std::string& path);
// Copies a file byte for byte, replacing the target; false when the source cannot be read or
// the target cannot be written (a partial target is removed).
bool CopyFile(const std::string& from, const std::string& to);
// The folder part of a path, with its trailing separator ("" when the path has none).
std::string DirName(std::string_view path);
// The name after the last separator ("" when there is none).
std::string BaseName(std::string_view path);
// The folder of the running program, ending with a separator. ZUNMERGE_HOME overrides it.
std::string ProgramDir();
// The system's text for the last error (errno, or GetLastError on Windows), UTF-8.
std::string LastErrorText();

// Creates a folder and the parents it lacks; false (with the reason) when it cannot.
bool CreateDirs(const std::string& path, std::string* reason = nullptr);
// Removes a folder and everything below it, as far as it can.
void RemoveTree(const std::string& path);
// The system's folder for temporary files; nullopt (with the reason) when there is none.
std::optional<std::string> TempDir(std::string* reason = nullptr);
// Creates a new folder with a fresh name "<parent><prefix>XXXXXX" and answers its path ending
// with a separator; throws zun::Error when it cannot.
std::string CreateUniqueDir(const std::string& parent, std::string_view prefix);
// The path made absolute against the working folder, without "." and ".." parts.
std::string AbsolutePath(const std::string& path);
// True when two paths name the same existing file or folder.
bool SameFile(const std::string& a, const std::string& b);
// True when two folder paths name the same folder ("" is the working folder), existing or not.
bool SameFolder(const std::string& a, const std::string& b);

// One entry of a folder. kFile: a regular file; kLink: a symbolic link (a reparse point on
// Windows) or an entry whose kind the listing could not tell, to be judged by a path lookup
// when it matters; kOther: a device, pipe or socket.
struct DirEntry {
  enum class Kind { kFile, kDir, kLink, kOther };
  std::string name;
  Kind kind;
};
// The entries of a folder without "." and ".."; nullopt (with the reason) when it cannot be
// listed to the end.
std::optional<std::vector<DirEntry>> ListDir(const std::string& folder,
                                             std::string* reason = nullptr);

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
  // fd: a descriptor, or a HANDLE on Windows; -1 when closed.
  File(intptr_t fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  intptr_t fd_;
  std::string path_;
  int64_t position_ = 0;  // for Read, Write and Seek where the system has no pread (Windows)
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

// Ctrl-C (and, on Windows, closing the console) as a request to stop: after WatchInterrupt,
// Interrupted() answers true once the operator asked. StopWatchingInterrupt restores the
// system's default.
void WatchInterrupt();
bool Interrupted();
void StopWatchingInterrupt();

// Prepares standard output and error for UTF-8 text (on Windows: the console's code page, and
// the same bytes as on Linux when redirected to a file).
void PrepareConsole();
// True when standard error is a terminal (a console on Windows).
bool StderrIsTerminal();

}  // namespace zun::os
