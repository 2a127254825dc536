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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zun {
class Sha256;
class WrittenDigests;
}  // namespace zun

namespace zun::os {

class RunOutputFiles;

// What the files a run writes are noted in: the book of their digests (util/written_digests.h)
// and the run's created files by identity (RunOutputFiles). Both may be nullptr: a file opened
// without them is only a file. A run's Env (util/disk_env.h) passes them; nothing here keeps one.
struct FileNotes {
  WrittenDigests* book = nullptr;
  RunOutputFiles* outputs = nullptr;
};

// The separator the run puts into the paths it builds.
char Separator();
// True for a character that separates path parts here: "/", and on Windows also "\".
bool IsSeparator(char c);
// A folder path completed with Separator() unless it is empty or already ends with a separator.
std::string WithSeparator(std::string folder);
// The path without the separators it ends with; a path of separators only keeps its first ("/").
std::string WithoutSeparator(std::string path);
// A relative path written with "/" ("GuildBase/Guilds/") in this platform's form.
std::string Native(std::string_view relative);
// A relative path in this platform's form written with "/" again, as files that both platforms
// read store it (the inverse of Native).
std::string Portable(std::string_view relative);

// Device names. Windows takes a file name for a device, in any folder, when the part before its
// first "." (trailing blanks removed) is CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 or
// LPT1-LPT9 (also COM and LPT with a superscript 1, 2 or 3), in any letter case: "aux",
// "Con.x", "COM1.DB", "conout$.txt". A path whose last part is such a name is never opened, on
// any platform, so that a data set reads the same on Linux as on Windows and no stray "COM1.DB"
// reaches a serial port: the layer below answers for it without asking the system (FileExists
// true, DirExists false, TypeOf kSpecial, StampFile nullopt, File::Open refuses, ListDir lists it
// as kOther).
bool IsDeviceName(std::string_view name);
// True when the last part of `path` (trailing separators ignored) is a device name.
bool NamesDevice(std::string_view path);

// The form in which the file system compares a file name: two names with one key name one file.
// On Linux the name itself (letter case counts); on Windows its upper-case form, as the file
// system finds "Xivi.db" for "XIVI.DB" (each UTF-16 unit by the system's own upper-case table).
std::string FileNameKey(std::string_view name);

bool FileExists(const std::string& path);  // a file, not a folder
bool DirExists(const std::string& path);

// What a path names. Never blocks: a FIFO or a device is looked at, never opened.
enum class EntryType {
  kMissing,  // nothing there (or a link that leads nowhere, when links are followed)
  kFile,     // a regular file
  kFolder,
  kLink,     // a symbolic link, junction or other reparse point (only when not followed)
  kSpecial,  // a FIFO, device, socket or anything else that is not a regular file
};
enum class Links { kFollow, kDoNotFollow };
// The type of the entry at `path` (a trailing "/" is ignored, so a link to a folder answers
// kLink with kDoNotFollow). With kFollow a link answers the type of what it leads to.
EntryType TypeOf(const std::string& path, Links links);

// True when the links of `path` lead round in a loop (or through more links than the system
// follows): TypeOf answers kMissing for it, but something is there.
bool IsLinkLoop(const std::string& path);

// The longest path the platform takes: 4,095 bytes on Linux (PATH_MAX with its NUL), 32,767
// UTF-16 units on Windows. Answers the refusal's text for a longer path (its length, the limit
// and the path's beginning), else nullopt. Checked once where a path is taken, so that a
// megabyte "path" is refused at once instead of being resolved part by part.
std::optional<std::string> PathTooLong(std::string_view path);
// A path as a message shows it: its first 120 bytes or so, then "...".
std::string PathForMessage(std::string_view path);

// Where paths lead, for keeping outputs away from sources. Existing files and folders compare by
// identity, so links are followed and letter case counts as the file system counts it (never
// on Windows); the parts of a path that do not exist yet compare by name ("." and ".." resolved).
// True when `a` and `b` name the same file or folder.
bool SamePath(const std::string& a, const std::string& b);
// True when `path` is `folder` or lies anywhere below it.
bool IsSameOrInside(const std::string& path, const std::string& folder);

// Bytes free for this user on the file system that holds `path` (an existing folder);
// nullopt when the system cannot tell.
std::optional<uint64_t> FreeSpace(const std::string& path);
// Creates one folder (its parent must exist); false when it cannot.
bool CreateDir(const std::string& path);
// Deletes a file; false when it cannot (a missing file included).
bool DeleteFile(const std::string& path);
// Deletes what a failed write left behind, keeping LastErrorText() on the failure's reason.
void DeleteKeepingLastError(const std::string& path);
// Copies a file byte for byte, replacing the target; false when the source cannot be read or
// the target cannot be written (a partial target is removed). The source is opened as
// File::Mode::kRead, the target as File::Mode::kCreate with `notes`.
bool CopyFile(const std::string& from, const std::string& to, const FileNotes& notes = {});
// CopyFile through this process's own reads and writes, so that the bytes the copy moves pass
// through the target's os::File (and its digest, see File). Linux's CopyFile leaves the copy to
// the kernel unless `notes` carries a book of written digests; Windows' CopyFile is this.
bool CopyFileThroughProcess(const std::string& from, const std::string& to,
                            const FileNotes& notes = {});
// The folder part of a path, with its trailing separator ("" when the path has none).
std::string DirName(std::string_view path);
// The name after the last separator ("" when there is none).
std::string BaseName(std::string_view path);
// The folder of the running program, ending with a separator. ZUNMERGE_HOME overrides it.
std::string ProgramDir();
// Why the last call of this layer failed, UTF-8: the system's text for the error, or this
// layer's own where it refused a path itself ("这是一个文件夹", "不是普通文件").
std::string LastErrorText();

// Creates a folder and the parents it lacks; false (with the reason) when it cannot.
bool CreateDirs(const std::string& path, std::string* reason = nullptr);
// Removes a folder and everything below it, as far as it can.
void RemoveTree(const std::string& path);
// Removes one empty folder; false when it cannot (not empty, missing, not a folder). A link is
// never followed.
bool RemoveEmptyDir(const std::string& path);
// Whether the folder is the top of a file system's tree: "/" (however spelled, links followed);
// on Windows the root of a drive ("C:\") or of a network share ("\\host\share\").
bool IsFileSystemRoot(const std::string& path);
// The operator's home folder: $HOME (on Windows %USERPROFILE%); nullopt when it is not set.
std::optional<std::string> HomeDir();
// The system's folder for temporary files; nullopt (with the reason) when there is none.
std::optional<std::string> TempDir(std::string* reason = nullptr);
// Creates a new folder with a fresh name "<parent><prefix>XXXXXX" and answers its path ending
// with a separator; throws zun::Error when it cannot.
std::string CreateUniqueDir(const std::string& parent, std::string_view prefix);
// The path made absolute against the working folder, without "." and ".." parts; an empty path
// is the working folder. Never throws.
std::string AbsolutePath(const std::string& path);
// Whether this process may create and remove entries in the existing folder `folder` (POSIX: the
// effective user's write and search rights, a read-only file system included; Windows: a probe
// folder of a fresh name created there and removed again). False with the reason.
bool CanCreateIn(const std::string& folder, std::string* reason = nullptr);

// One entry of a folder. kFile: a regular file; kLink: a symbolic link (a reparse point on
// Windows) or an entry whose kind the listing could not tell, to be judged by a path lookup
// when it matters; kOther: a device, pipe or socket, and any entry whose name is not one plain
// name (a device name, a separator in it: see util/plain_name.h), never joined to its folder.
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
//
// Opened with a book of written digests (FileNotes, util/written_digests.h), a file opened with
// kCreate digests its bytes as they are written: as long as every write continues the one before
// it from the file's start, its checked Close() notes the file's size and SHA-256 in the book.
// Any open for writing first makes the book forget the path.
class File {
 public:
  enum class Mode {
    // An existing regular file, read only, others may read and write it. A folder, FIFO or
    // device is refused without blocking (LastErrorText() says why); a link is followed.
    kRead,
    // An existing regular file, read and write; never through a link (refused).
    kReadWrite,
    // Create or truncate a regular file, read and write. An entry of that name that is a link, a
    // special file or a file with other names (hard links) is removed first (the entry itself,
    // never what it leads to or shares); a link swapped in meanwhile is refused, never followed.
    kCreate,
  };

  // nullptr when no handle results (missing file, no permission, not a regular file, ...).
  static std::unique_ptr<File> Open(const std::string& path, Mode mode,
                                    const FileNotes& notes = {});
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes at offset; answers the count that arrived. A negative offset reads
  // nothing.
  size_t ReadAt(int64_t offset, void* buf, size_t n);
  // Writes n bytes at offset; throws zun::Error on any failure or short write.
  void WriteAt(int64_t offset, const void* buf, size_t n);
  // Sequential read and write from the current position (the start after Open).
  size_t Read(void* buf, size_t n);
  void Write(const void* buf, size_t n);
  int64_t Size();
  // Forces the file's bytes and size to stable storage (fsync; FlushFileBuffers on Windows).
  // Requires a handle opened for writing (kReadWrite or kCreate); throws zun::Error naming the
  // file when the system reports a failure.
  void Sync();
  // Closes the handle; throws zun::Error when the close reports a failure (a delayed write
  // error). A second Close does nothing. Destroying an open File closes it unchecked: owners of
  // output files call Close() themselves.
  void Close();
  const std::string& path() const { return path_; }

 private:
  // fd: a descriptor, or a HANDLE on Windows; -1 when closed.
  File(intptr_t fd, std::string path);
  // The digest as written (see above): started by Open, fed by every write, noted by Close.
  void BeginDigest(Mode mode, WrittenDigests* book);
  void DigestWrite(int64_t offset, const void* buf, size_t n);
  void EndDigest();

  intptr_t fd_;
  std::string path_;
  int64_t position_ = 0;            // where Read and Write go on
  WrittenDigests* book_ = nullptr;  // where Close() notes digest_
  std::unique_ptr<Sha256> digest_;  // while every write continued the one before it
  int64_t digested_ = 0;            // bytes added to digest_
};

// The files one run creates, known by identity, so that two names of one file are found where
// the run creates the second: an 8.3 short name ("__X~~HHV.DB" is also "冰云x.DB"), or a name
// that differs only in letter case where the file system ignores it. Passed to File::Open in
// FileNotes, an open with kCreate creates exclusively and notes each file:
// a file already there that the run wrote under another name, or (Windows) one the system knows
// by another name, is one file with two names, and the open throws zun::Error naming both
// instead of replacing it. A file the run writes again by the same name is rewritten knowingly;
// one of that very name from before the run is replaced.
class RunOutputFiles {
 public:
  RunOutputFiles() = default;
  RunOutputFiles(const RunOutputFiles&) = delete;
  RunOutputFiles& operator=(const RunOutputFiles&) = delete;

  // For the platform layer: `path` was opened by File::Open(kCreate) and holds the file of
  // identity `id` (volume or device, and file number); `existed` when the file was there before
  // the open; `known_as` the system's own name of the file when its last part is not the name
  // asked for, empty otherwise. Throws zun::Error as described above.
  void NoteCreated(const std::string& path, std::pair<uint64_t, uint64_t> id, bool existed,
                   const std::string& known_as);
  // The run deleted the file at `path`: its identity may be a new file's next.
  void Deleted(const std::string& path);
  // The run renamed `from` over `to`: the file is known by its new name.
  void Renamed(const std::string& from, const std::string& to);

 private:
  using Id = std::pair<uint64_t, uint64_t>;
  void ForgetLocked(const std::string& name);

  std::mutex mutex_;
  std::map<Id, std::string> by_id_;    // guarded by mutex_
  std::map<std::string, Id> by_name_;  // the same, by name; guarded by mutex_
};

// Reads a whole regular file (opened as File::Mode::kRead); nullopt when it cannot be opened
// (LastErrorText() says why). Throws zun::Error naming the file when a read fails.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes a whole file (create or replace, as File::Mode::kCreate); throws zun::Error naming the
// file on failure.
void WriteWholeFile(const std::string& path, std::string_view content, const FileNotes& notes = {});

// Durability. A run that reports completion has forced everything it wrote to stable storage:
// the bytes of each file (SyncFile) and the entries of each folder it created, filled or renamed
// into (SyncFolder). Both throw zun::Error naming the path when the system reports a failure.
void SyncFile(const std::string& path);
// POSIX: fsync of the folder itself. Windows keeps folder entries in the file system's journal
// and may do nothing here.
void SyncFolder(const std::string& path);
// Forces everything written so far to the file system that holds `path` (a file or folder) to
// stable storage in one step, where the platform can (Linux: syncfs), which costs far less than a
// sync of each of thousands of files. False when it cannot: the caller then syncs file by file
// (Windows, which has no such call for unprivileged programs, answers false). Throws zun::Error
// naming the path when the system reports a failure.
bool SyncFileSystem(const std::string& path);

// Renames `from` over `to` in one step (rename; MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH on Windows): whoever opens `to` finds the old file or the new one, never
// a mixture. Both must be in the same folder. False when it cannot (see LastErrorText).
bool ReplaceFile(const std::string& from, const std::string& to);

// What a file looked like at one moment, to notice that somebody else changed it.
struct FileStamp {
  int64_t size = 0;
  int64_t mtime_ns = 0;  // modification time, nanoseconds since the epoch (100 ns steps on Windows)
  uint64_t id = 0;       // identity of the file on its volume (inode; file index on Windows)
  bool operator==(const FileStamp&) const = default;
};
// nullopt when there is no file (or folder) at `path`.
std::optional<FileStamp> StampFile(const std::string& path);

// The stamps of many entries of one folder, each as StampFile(folder + name) answers it, with
// the folder's own path walked once for them all where the platform can (POSIX: a handle of the
// folder, each entry looked up by its name in it) instead of once per entry: a storage folder
// holds many thousands.
class FolderStamps {
 public:
  // `folder` is what stands before each name in its path: the folder with its separator (a
  // folder without one has its entries looked up by their paths).
  explicit FolderStamps(std::string folder);
  ~FolderStamps();
  FolderStamps(const FolderStamps&) = delete;
  FolderStamps& operator=(const FolderStamps&) = delete;

  // The stamp of the entry `name` of the folder (a name from a listing of it).
  std::optional<FileStamp> Stamp(const std::string& name) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  intptr_t handle_ = -1;  // a descriptor of the folder; -1 where each entry goes by its path
};

// An exclusive lock on a folder, held through a lock file inside it (kLockFileName). Only one
// holder at a time, whether in this process or another; the lock ends with the object or with
// its process, so that a killed holder never blocks the next one (POSIX: flock on the file;
// Windows: the file opened with no sharing). The lock file is removed when the object ends; a
// holder that died leaves it behind, and the next holder takes it over. The file is thus also a
// mark of a run that did not end by itself.
class FolderLock {
 public:
  static constexpr const char* kLockFileName = "zunmerge.lock";
  // The lock of `folder` (ending with "/"); nullptr when another holder has it. Throws
  // zun::Error naming the lock file when it cannot be created or opened at all.
  static std::unique_ptr<FolderLock> TryLock(const std::string& folder);
  // Whether a holder has the lock of `folder` right now (the caller holds nothing).
  static bool IsHeld(const std::string& folder);
  // Removes the lock file, then releases the lock.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  const std::string& path() const { return path_; }

 private:
  // fd: a descriptor, or a HANDLE on Windows.
  FolderLock(intptr_t fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  intptr_t fd_;
  std::string path_;
};

// Local date and time now, for SystemClock.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalTime LocalNow();

// Ctrl-C as a request to stop, and so are SIGTERM and SIGHUP on POSIX and closing the console on
// Windows: after WatchInterrupt, Interrupted() answers true once one of them came.
// StopWatchingInterrupt restores the system's default.
void WatchInterrupt();
bool Interrupted();
void StopWatchingInterrupt();

// Prepares standard output and error for UTF-8 text: std::cout and std::cerr go through
// os::WriteStd (console_output.h), which shows the text on a Windows console as characters
// whatever its code page, and writes the same bytes as on Linux into a file or pipe.
void PrepareConsole();
// Stops the process where it stands until another one continues or kills it (SIGSTOP), for the
// tests that kill a run at a chosen moment; on Windows it waits there until killed.
void StopHere();
// True when standard error is a terminal (a console on Windows).
bool StderrIsTerminal();

}  // namespace zun::os
