// POSIX implementation of the operating-system layer.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "util/console_output.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/lock_record.h"
#include "util/os.h"
#include "util/plain_name.h"
#include "util/sha256.h"

namespace zun::os {
namespace {

// The reason this layer gave for its last refusal, with the errno it set for it; LastErrorText
// prefers it while errno still holds that value.
thread_local const char* t_own_reason = nullptr;
thread_local int t_own_errno = 0;

constexpr char kIsFolder[] = "这是一个文件夹";
constexpr char kNotRegular[] = "不是普通文件 (FIFO、设备或其他特殊文件)";

void Refuse(int fd, int error, const char* reason) {
  if (fd >= 0) ::close(fd);
  t_own_reason = reason;
  t_own_errno = error;
  errno = error;
}

// Checks that an open descriptor is a regular file and makes it blocking again; closes it and
// answers -1 otherwise. `open_flags` are the flags it was opened with: F_SETFL changes only the
// status flags (O_NONBLOCK among them), so the ones wanted are set without asking for them first.
// The file's stat is left in `st` for the caller. A descriptor opened `blocking` is only checked.
int KeepRegular(int fd, int open_flags, struct stat& st, bool blocking = false) {
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    Refuse(fd, EISDIR, kIsFolder);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    Refuse(fd, ENODEV, kNotRegular);
    return -1;
  }
  if (!blocking && ::fcntl(fd, F_SETFL, open_flags & ~(O_NONBLOCK | O_CLOEXEC)) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// An input: opened without blocking (a FIFO would wait for a writer), then only a regular file
// is kept; its stat is left in `st`.
int OpenInput(const std::string& path, struct stat& st) {
  t_own_reason = nullptr;
  if (NamesDevice(path)) {
    Refuse(-1, ENODEV, kNotRegular);
    return -1;
  }
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), kFlags);
  if (fd < 0) {
    // A socket cannot be opened at all ("No such device or address"): it is refused with the
    // words a FIFO or device gets.
    if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      Refuse(-1, ENODEV, kNotRegular);
    }
    return -1;
  }
  return KeepRegular(fd, kFlags, st);
}

int OpenInput(const std::string& path) {
  struct stat st;
  return OpenInput(path, st);
}

// An output: never written through a link. A link or special file of that name is removed
// (the entry itself); O_NOFOLLOW refuses a link put there after that.
int OpenOutput(const std::string& path, bool create, RunOutputFiles* outputs) {
  t_own_reason = nullptr;
  if (NamesDevice(path)) {
    Refuse(-1, ENODEV, kNotRegular);
    return -1;
  }
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  // Created exclusively: whether the file was there before decides how the run notes it. Most
  // outputs are new, so the entry is looked at only when one is there already. A file this open
  // creates is a new regular file, so it is opened blocking from the start; only an entry that
  // was there already could be a FIFO that must not block the open.
  bool existed = false;
  bool created_here = create;
  int fd = ::open(path.c_str(), create ? (kFlags & ~O_NONBLOCK) | O_CREAT | O_EXCL : kFlags, 0666);
  if (fd < 0 && create && errno == EEXIST) {
    created_here = false;
    struct stat st;
    // A file with a second name (a hard link, perhaps to a source) is removed too: truncating
    // it would empty the other name as well. An entry gone meanwhile leaves the name free.
    const bool seen = ::lstat(path.c_str(), &st) == 0;
    if (!seen || (!S_ISDIR(st.st_mode) && (!S_ISREG(st.st_mode) || st.st_nlink > 1))) {
      if (seen && ::unlink(path.c_str()) != 0) return -1;
      fd = ::open(path.c_str(), (kFlags & ~O_NONBLOCK) | O_CREAT | O_EXCL, 0666);
      created_here = fd >= 0;
    } else {
      errno = EEXIST;
    }
    if (fd < 0 && errno == EEXIST) {
      existed = true;
      fd = ::open(path.c_str(), kFlags);
    }
  }
  if (fd < 0) {
    if (errno == EISDIR) Refuse(-1, EISDIR, kIsFolder);
    return -1;
  }
  struct stat st;
  fd = created_here ? KeepRegular(fd, kFlags & ~O_NONBLOCK, st, /*blocking=*/true)
                    : KeepRegular(fd, kFlags, st);
  if (fd < 0 || !create) return fd;
  try {
    if (outputs) outputs->NoteCreated(path, {st.st_dev, st.st_ino}, existed, "");
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (existed && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The absolute form of a path with its links resolved as far as it exists; the rest is appended
// with "." and ".." resolved by name.
std::string Canonical(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute.front() != '/') {
    std::vector<char> cwd(PATH_MAX);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
    absolute = std::string(cwd.data()) + "/" + absolute;
  }
  std::vector<std::string> parts;
  for (size_t at = 0; at < absolute.size();) {
    size_t end = absolute.find('/', at);
    if (end == std::string::npos) end = absolute.size();
    if (end > at) parts.push_back(absolute.substr(at, end - at));
    at = end + 1;
  }
  for (size_t known = parts.size() + 1; known-- > 0;) {
    std::string prefix;
    for (size_t i = 0; i < known; ++i) prefix += "/" + parts[i];
    if (prefix.empty()) prefix = "/";
    char resolved[PATH_MAX];
    if (::realpath(prefix.c_str(), resolved) == nullptr) continue;
    std::string out = resolved;
    for (size_t i = known; i < parts.size(); ++i) {
      if (parts[i] == ".") continue;
      if (parts[i] == "..") {
        size_t slash = out.rfind('/');
        out.erase(slash == 0 ? 1 : slash);
        continue;
      }
      if (out.back() != '/') out += '/';
      out += parts[i];
    }
    return out;
  }
  return absolute;
}

bool StatOf(const std::string& path, struct stat& st) {
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
}

}  // namespace

char Separator() { return '/'; }
bool IsSeparator(char c) { return c == '/'; }

std::string FileNameKey(std::string_view name) { return std::string(name); }

bool FileExists(const std::string& path) {
  if (NamesDevice(path)) return true;
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirExists(const std::string& path) {
  if (NamesDevice(path)) return false;
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return !p.empty() && ::mkdir(p.c_str(), 0777) == 0;
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

EntryType TypeOf(const std::string& path, Links links) {
  struct stat st;
  if (NamesDevice(path)) return EntryType::kSpecial;
  const std::string p = StripTrailingSlashes(path.empty() ? "." : path);
  const int r = links == Links::kFollow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
  if (r != 0) return EntryType::kMissing;
  if (S_ISREG(st.st_mode)) return EntryType::kFile;
  if (S_ISDIR(st.st_mode)) return EntryType::kFolder;
  if (S_ISLNK(st.st_mode)) return EntryType::kLink;
  return EntryType::kSpecial;
}

bool IsLinkLoop(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(StripTrailingSlashes(path).c_str(), &st) != 0 && errno == ELOOP;
}

// PATH_MAX counts the terminating NUL.
std::optional<std::string> PathTooLong(std::string_view path) {
  constexpr size_t kLongest = PATH_MAX - 1;
  if (path.size() <= kLongest) return std::nullopt;
  return "路径过长 (" + std::to_string(path.size()) + " 字节, 最长 " + std::to_string(kLongest) +
         " 字节): " + PathForMessage(path);
}

bool SamePath(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  const bool a_exists = StatOf(a, sa);
  const bool b_exists = StatOf(b, sb);
  if (a_exists && b_exists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (a_exists != b_exists) return false;
  return Canonical(a) == Canonical(b);
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
  const std::string inner = Canonical(path);
  struct stat target;
  if (!StatOf(folder, target)) {
    const std::string outer = Canonical(folder);
    return inner == outer || outer == "/" || inner.starts_with(outer + "/");
  }
  // Every existing folder on the way up is compared by identity: a link or another spelling of
  // the folder (letter case on a file system that ignores it) is found all the same.
  for (std::string at = inner;;) {
    struct stat st;
    if (StatOf(at, st) && st.st_dev == target.st_dev && st.st_ino == target.st_ino) return true;
    if (at == "/" || at.empty()) return false;
    const size_t slash = at.rfind('/');
    at = slash == 0 || slash == std::string::npos ? "/" : at.substr(0, slash);
  }
}

std::optional<uint64_t> FreeSpace(const std::string& path) {
  struct statvfs st;
  if (::statvfs(path.empty() ? "." : path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

void DeleteKeepingLastError(const std::string& path) {
  const int error = errno;
  DeleteFile(path);
  errno = error;
}

bool CopyFile(const std::string& from, const std::string& to, const FileNotes& notes) {
  // The copy's digest comes from the bytes it moves: where a book of written digests wants it,
  // they pass through this process (see CopyFileThroughProcess).
  if (notes.book) return CopyFileThroughProcess(from, to, notes);
  int in = OpenInput(from);
  if (in < 0) return false;
  int out = OpenOutput(to, /*create=*/true, notes.outputs);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    errno = error;
    return false;
  }
  bool ok = true;
  // The kernel copies without passing the bytes through this process where it can; where it
  // cannot (another file system, an old kernel), before anything was copied, the loop below does.
  bool copied_in_kernel = false;
  for (;;) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      copied_in_kernel = true;
      continue;
    }
    if (n == 0) {
      copied_in_kernel = true;
    } else if (copied_in_kernel ||
               (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
      ok = false;
    }
    break;
  }
  std::vector<char> buf(copied_in_kernel || !ok ? 0 : 1 << 20);
  while (!copied_in_kernel && ok) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    const char* p = buf.data();
    while (n > 0) {
      ssize_t w = ::write(out, p, static_cast<size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      p += w;
      n -= w;
    }
    if (!ok) break;
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) DeleteKeepingLastError(to);
  return ok;
}

std::string ProgramDir() {
  if (const char* home = std::getenv("ZUNMERGE_HOME"); home && *home) {
    std::string h = home;
    if (h.back() != '/') h += '/';
    return h;
  }
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  return DirName(std::string_view(buf.data(), static_cast<size_t>(n)));
}

std::string LastErrorText() {
  const int error = errno;
  if (t_own_reason && error == t_own_errno) return t_own_reason;
  return std::strerror(error);
}

bool CreateDirs(const std::string& path, std::string* reason) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec && reason) *reason = ec.message();
  return !ec && DirExists(path);
}

bool RemoveEmptyDir(const std::string& path) {
  return !path.empty() && ::rmdir(StripTrailingSlashes(path).c_str()) == 0;
}

bool IsFileSystemRoot(const std::string& path) { return SamePath(path, "/"); }

std::optional<std::string> HomeDir() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return std::string(home);
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::optional<std::string> TempDir(std::string* reason) {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec) {
    if (reason) *reason = ec.message();
    return std::nullopt;
  }
  return dir;
}

std::string AbsolutePath(const std::string& path) {
  // An empty path is the working folder, as on Windows; the form that reports its errors never
  // throws (a working folder that is gone leaves the path as it is).
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) return path;
  return absolute.lexically_normal().string();
}

bool CanCreateIn(const std::string& folder, std::string* reason) {
  // The effective user's rights, as an open or a create checks them; a read-only file system
  // answers EROFS, for root too.
  if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
    return true;
  }
  if (reason) *reason = std::strerror(errno);
  return false;
}

std::optional<std::vector<DirEntry>> ListDir(const std::string& folder, std::string* reason) {
  std::vector<DirEntry> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code kind_ec;
    DirEntry::Kind kind = DirEntry::Kind::kOther;
    std::string name = entry.path().filename().string();
    if (!IsPlainName(name)) {
      kind = DirEntry::Kind::kOther;
    } else if (entry.is_symlink(kind_ec) || kind_ec) {
      kind = DirEntry::Kind::kLink;
    } else if (entry.is_directory(kind_ec)) {
      kind = DirEntry::Kind::kDir;
    } else if (entry.is_regular_file(kind_ec)) {
      kind = DirEntry::Kind::kFile;
    }
    entries.push_back({std::move(name), kind});
  }
  if (ec) {
    if (reason) *reason = ec.message();
    return std::nullopt;
  }
  return entries;
}

std::unique_ptr<File> File::Open(const std::string& path, Mode mode, const FileNotes& notes) {
  const int fd = mode == Mode::kRead ? OpenInput(path)
                                     : OpenOutput(path, mode == Mode::kCreate, notes.outputs);
  if (fd < 0) return nullptr;
  std::unique_ptr<File> file(new File(fd, path));
  file->BeginDigest(mode, notes.book);
  return file;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

size_t File::ReadAt(int64_t offset, void* buf, size_t n) {
  if (offset < 0) return 0;
  size_t got = 0;
  char* p = static_cast<char*>(buf);
  while (got < n) {
    ssize_t r = ::pread(fd_, p + got, n - got, offset + static_cast<int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw Error("读取文件失败: " + path_ + " (" + LastErrorText() + ")");
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void File::WriteAt(int64_t offset, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(fd_, p + done, n - done, offset + static_cast<int64_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw Error("写入文件失败: " + path_ + " (" + LastErrorText() + ")");
    done += static_cast<size_t>(w);
  }
  DigestWrite(offset, buf, n);
}

size_t File::Read(void* buf, size_t n) {
  size_t got = 0;
  char* p = static_cast<char*>(buf);
  while (got < n) {
    ssize_t r = ::read(fd_, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw Error("读取文件失败: " + path_ + " (" + LastErrorText() + ")");
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  position_ += static_cast<int64_t>(got);
  return got;
}

void File::Write(const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw Error("写入文件失败: " + path_ + " (" + LastErrorText() + ")");
    done += static_cast<size_t>(w);
  }
  DigestWrite(position_, buf, n);
  position_ += static_cast<int64_t>(n);
}

int64_t File::Size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void File::Sync() {
  if (fd_ < 0) return;
  if (::fsync(fd_) != 0) throw Error("写入磁盘失败: " + path_ + " (" + LastErrorText() + ")");
}

void File::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw Error("关闭文件失败: " + path_ + " (" + LastErrorText() + ")");
  EndDigest();
}

// Many small files are read whole (unlimited storage, guild members): one open, one fstat, one
// fcntl, one read and one close each (the size comes from the open's own check). A file that gives
// fewer bytes than asked for has ended.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  struct stat st;
  int fd = OpenInput(path, st);
  if (fd < 0) return std::nullopt;
  std::string content;
  size_t want = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
  for (;;) {
    const size_t at = content.size();
    content.resize(at + want);
    ssize_t n = ::read(fd, content.data() + at, want);
    if (n < 0 && errno == EINTR) {
      content.resize(at);
      continue;
    }
    if (n < 0) {
      const std::string reason = LastErrorText();
      ::close(fd);
      throw Error("读取文件失败: " + path + " (" + reason + ")");
    }
    content.resize(at + static_cast<size_t>(n));
    if (n == 0 || static_cast<size_t>(n) < want) break;
    want = 1 << 16;
  }
  ::close(fd);
  return content;
}

namespace {

// Opens `open_path` with `flags`, runs `sync` on the handle and closes it; throws naming `path`
// when the open fails (`what_cannot_open` + path) or when the sync fails with anything but
// `tolerated_errno`.
void SyncThroughHandle(const std::string& path, const std::string& open_path, int flags,
                       const char* what_cannot_open, int (*sync)(int), int tolerated_errno = 0) {
  int fd = ::open(open_path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw Error(what_cannot_open + path + " (" + LastErrorText() + ")");
  if (sync(fd) != 0 && (tolerated_errno == 0 || errno != tolerated_errno)) {
    const std::string reason = LastErrorText();
    ::close(fd);
    throw Error("写入磁盘失败: " + path + " (" + reason + ")");
  }
  ::close(fd);
}

}  // namespace

void SyncFile(const std::string& path) {
  SyncThroughHandle(path, path, O_RDONLY, "无法打开文件: ", ::fsync);
}

void SyncFolder(const std::string& path) {
  // Some file systems cannot sync a folder handle (EINVAL); their entries reach the disk with
  // the files' own syncs.
  SyncThroughHandle(path, path.empty() ? "." : path, O_RDONLY | O_DIRECTORY,
                    "无法打开目录: ", ::fsync, EINVAL);
}

bool SyncFileSystem(const std::string& path) {
#ifdef __linux__
  // syncfs reports write-back errors of the file system since Linux 5.8.
  SyncThroughHandle(path, path.empty() ? "." : path, O_RDONLY, "无法打开: ", ::syncfs);
  return true;
#else
  (void)path;
  return false;
#endif
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  return true;
}

namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.size = st.st_size;
  stamp.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.id = static_cast<uint64_t>(st.st_ino);
  return stamp;
}

}  // namespace

std::optional<FileStamp> StampFile(const std::string& path) {
  struct stat st;
  if (path.empty() || NamesDevice(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StampOf(st);
}

FolderStamps::FolderStamps(std::string folder) : folder_(std::move(folder)) {
  // O_PATH asks only for the right to look inside, as a lookup of each full path would.
#ifdef O_PATH
  constexpr int kLookOnly = O_PATH;
#else
  constexpr int kLookOnly = O_RDONLY;
#endif
  if (!folder_.empty() && folder_.back() == '/') {
    handle_ = ::open(folder_.c_str(), kLookOnly | O_DIRECTORY | O_CLOEXEC);
  }
}

FolderStamps::~FolderStamps() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<FileStamp> FolderStamps::Stamp(const std::string& name) const {
  // A name that is not one plain part goes the long way, so that it answers as StampFile does.
  if (handle_ < 0 || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos) {
    return StampFile(folder_ + name);
  }
  struct stat st;
  if (IsDeviceName(name) || ::fstatat(static_cast<int>(handle_), name.c_str(), &st, 0) != 0) {
    return std::nullopt;
  }
  return StampOf(st);
}

namespace lock_platform {

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

const char* SystemName() {
#ifdef __linux__
  return "linux";
#else
  return "posix";
#endif
}

int64_t ProcessId() { return ::getpid(); }

ProcessSeen LookAtProcess(int64_t pid) {
  ProcessSeen seen;
  if (pid <= 0 || pid > INT_MAX) return seen;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return seen;
  seen.alive = true;
#ifdef __linux__
  // /proc/<pid>/stat: the state is the first field after the command's ")", the start (clock
  // ticks since boot) the twentieth.
  const auto stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return seen;
  const size_t paren = stat->rfind(')');
  if (paren == std::string::npos) return seen;
  std::vector<std::string> fields;
  for (size_t at = paren + 1; at < stat->size();) {
    while (at < stat->size() && (*stat)[at] == ' ') ++at;
    const size_t end = stat->find(' ', at);
    fields.push_back(stat->substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? stat->size() : end;
  }
  // A zombie has ended; only its parent has not collected it yet.
  if (!fields.empty() && (fields[0] == "Z" || fields[0] == "X")) {
    seen.alive = false;
    return seen;
  }
  const auto boot = ReadWholeFile("/proc/stat");
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (fields.size() < 20 || !boot || ticks <= 0) return seen;
  const size_t btime = boot->find("\nbtime ");
  if (btime == std::string::npos) return seen;
  const long long boot_seconds = std::strtoll(boot->c_str() + btime + 7, nullptr, 10);
  const long long start_ticks = std::strtoll(fields[19].c_str(), nullptr, 10);
  if (boot_seconds > 0) seen.started = boot_seconds + start_ticks / ticks;
#endif
  return seen;
}

}  // namespace lock_platform

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buf[512];
  for (off_t at = 0; text.size() < 4096;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

// Replaces the file's content with this process's record; false when it cannot.
bool WriteRecord(int fd) {
  const std::string text = LockRecordText(ThisProcessRecord());
  if (::ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::pwrite(fd, text.data() + done, text.size() - done, done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool FlockNoWait(int fd, int how) {
  int r;
  do {
    r = ::flock(fd, how | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// Whether the file open as `fd` is still the one at `path`.
bool StillAt(int fd, const std::string& path) {
  struct stat held, now;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
         held.st_dev == now.st_dev;
}

int64_t AgeSeconds(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  return static_cast<int64_t>(::time(nullptr)) - static_cast<int64_t>(st.st_mtime);
}

}  // namespace

// The lock file is created exclusively and names its holder; flock on it keeps out the other
// POSIX holders on top of that. A lock file already there is looked at while holding its flock,
// so that of two runs that find the same ended holder only one takes the file over.
std::unique_ptr<FolderLock> FolderLock::TryLock(const std::string& folder) {
  const std::string path = folder + kLockFileName;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      // Somebody looking at the new, still empty file holds its flock for a moment only.
      int r;
      do {
        r = ::flock(fd, LOCK_EX);
      } while (r != 0 && errno == EINTR);
      if (r != 0 || !WriteRecord(fd)) {
        const std::string reason = LastErrorText();
        ::unlink(path.c_str());
        ::close(fd);
        throw Error("无法创建锁文件: " + path + " (" + reason + ")");
      }
      return std::unique_ptr<FolderLock>(new FolderLock(fd, path));
    }
    if (errno != EEXIST) throw Error("无法创建锁文件: " + path + " (" + LastErrorText() + ")");
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // its holder just removed it
      throw Error("无法打开锁文件: " + path + " (" + LastErrorText() + ")");
    }
    if (!FlockNoWait(fd, LOCK_EX)) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return nullptr;
      errno = err;
      throw Error("无法锁定目录: " + folder + " (" + LastErrorText() + ")");
    }
    // A holder removes the file before it unlocks it: a flock on a file no longer at `path`
    // protects nothing.
    if (!StillAt(fd, path)) {
      ::close(fd);
      continue;
    }
    if (!LockHolderIsGone(ReadAll(fd), AgeSeconds(fd))) {
      ::close(fd);
      return nullptr;
    }
    if (!WriteRecord(fd)) {
      const std::string reason = LastErrorText();
      ::close(fd);
      throw Error("无法写入锁文件: " + path + " (" + reason + ")");
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd, path));
  }
  throw Error("无法锁定目录: " + folder);
}

bool FolderLock::IsHeld(const std::string& folder) {
  int fd = ::open((folder + kLockFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = true;
  if (FlockNoWait(fd, LOCK_SH)) held = !LockHolderIsGone(ReadAll(fd), AgeSeconds(fd));
  ::close(fd);
  return held;
}

FolderLock::~FolderLock() {
  ::unlink(path_.c_str());
  ::close(static_cast<int>(fd_));
}

LocalTime LocalNow() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm tm;
  ::localtime_r(&secs, &tm);
  return LocalTime{tm.tm_year + 1900,
                   tm.tm_mon + 1,
                   tm.tm_mday,
                   tm.tm_hour,
                   tm.tm_min,
                   tm.tm_sec,
                   static_cast<int>(tv.tv_usec / 1000)};
}

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) { g_interrupted = 1; }
// Ctrl-C, a polite kill (as a service manager or `timeout` sends) and a closed terminal all ask
// the run to stop at its next checkpoint, so that it releases its lock and ends cleanly.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

void WatchInterrupt() {
  g_interrupted = 0;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // A signal never makes a read or write of the run fail half way.
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

bool Interrupted() { return g_interrupted != 0; }

void StopWatchingInterrupt() {
  for (int signal : kStopSignals) std::signal(signal, SIG_DFL);
}

void PrepareConsole() { RouteStdStreams(); }

void WriteStd(StdStream stream, std::string_view utf8) {
  std::FILE* f = stream == StdStream::kOut ? stdout : stderr;
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  std::fflush(f);
}

void StopHere() { std::raise(SIGSTOP); }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

}  // namespace zun::os
