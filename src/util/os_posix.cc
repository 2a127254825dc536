// POSIX implementation of the operating-system layer.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun::os {

char Separator() { return '/'; }
bool IsSeparator(char c) { return c == '/'; }

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return !p.empty() && ::mkdir(p.c_str(), 0777) == 0;
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CopyFile(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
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
  if (!ok) ::unlink(to.c_str());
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

std::string LastErrorText() { return std::strerror(errno); }

bool CreateDirs(const std::string& path, std::string* reason) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec && reason) *reason = ec.message();
  return !ec && DirExists(path);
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
  return std::filesystem::absolute(path).lexically_normal().string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  auto ca = std::filesystem::weakly_canonical(a.empty() ? "." : a, ec1);
  auto cb = std::filesystem::weakly_canonical(b.empty() ? "." : b, ec2);
  if (ec1 || ec2) return a == b;
  return ca.lexically_normal() == cb.lexically_normal() ||
         (std::filesystem::exists(ca) && std::filesystem::equivalent(ca, cb, ec1) && !ec1);
}

std::optional<std::vector<DirEntry>> ListDir(const std::string& folder, std::string* reason) {
  std::vector<DirEntry> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code kind_ec;
    DirEntry::Kind kind = DirEntry::Kind::kOther;
    if (entry.is_symlink(kind_ec) || kind_ec) {
      kind = DirEntry::Kind::kLink;
    } else if (entry.is_directory(kind_ec)) {
      kind = DirEntry::Kind::kDir;
    } else if (entry.is_regular_file(kind_ec)) {
      kind = DirEntry::Kind::kFile;
    }
    entries.push_back({entry.path().filename().string(), kind});
  }
  if (ec) {
    if (reason) *reason = ec.message();
    return std::nullopt;
  }
  return entries;
}

std::unique_ptr<File> File::Open(const std::string& path, Mode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::kCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  // Opening a folder for writing fails by itself (EISDIR); only a read-only open needs the check.
  if (mode == Mode::kRead) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
  }
  return std::unique_ptr<File>(new File(fd, path));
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
}

bool File::Seek(int64_t offset) {
  if (offset < 0) return false;
  return ::lseek(fd_, offset, SEEK_SET) == offset;
}

int64_t File::Size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void File::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw Error("关闭文件失败: " + path_ + " (" + LastErrorText() + ")");
}

// Many small files are read whole (unlimited storage, guild members): one open, one fstat, one
// read and one close each. A regular file that gives fewer bytes than asked for has ended.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  const bool regular = S_ISREG(st.st_mode);
  std::string content;
  size_t want = regular && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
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
    if (n == 0 || (regular && static_cast<size_t>(n) < want)) break;
    want = 1 << 16;
  }
  ::close(fd);
  return content;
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
}  // namespace

void WatchInterrupt() {
  g_interrupted = 0;
  std::signal(SIGINT, OnInterrupt);
}

bool Interrupted() { return g_interrupted != 0; }

void StopWatchingInterrupt() { std::signal(SIGINT, SIG_DFL); }

void PrepareConsole() {}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

}  // namespace zun::os
