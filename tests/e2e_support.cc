/*
 * Runs the zunmerge binary as a forked child with stdout and stderr on pipes. Before exec, the
 * child sets its resource limits, private tmpfs and environment. The parent polls the pipes while
 * watching for a kill condition, a stop and the exit. Sample helpers make a set with `zunmerge
 * gen`, read its RUN.ini and write edited copies. Snapshot helpers record every entry below a root
 * with its bytes and modification time, so two snapshots compare path by path.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "util/ini_file.h"
#include "util/os.h"

namespace zun::testing {

namespace fs = std::filesystem;

const std::string& ZunmergeBinary() {
  static const std::string path = ZUNMERGE_BIN;
  return path;
}

namespace {

// Uses only raw write and _exit (code 127), so the forked child touches no stdio buffer or atexit
// handler it shares with the parent.
[[noreturn]] void ChildFail(const char* what) {
  const char* text = what;
  ssize_t ignored = ::write(STDERR_FILENO, text, std::char_traits<char>::length(text));
  (void)ignored;
  ::_exit(127);
}

// Appends what the descriptor holds now; false once it reached its end.
bool Drain(int fd, std::string& out) {
  char buf[4096];
  // Reads until the nonblocking pipe has nothing more: EAGAIN answers true (still open), end of
  // file false, and EINTR retries.
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    // Any other read error also answers false, so the caller stops draining that descriptor
    // instead of spinning on it.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

ChildResult RunZunmerge(const std::vector<std::string>& args, const ChildOptions& options) {
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC closes every pipe end at exec; the dup2 copies on descriptors 1 and 2 do not carry
  // the flag, so only those survive into zunmerge.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argv_text = {ZunmergeBinary()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argv_text, which must live until execv; building them before fork
  // keeps allocation out of the child.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (options.file_size_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {*options.file_size_limit, *options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFail("setrlimit failed\n");
    }
    if (options.address_space_limit) {
      struct rlimit limit = {*options.address_space_limit, *options.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ChildFail("setrlimit failed\n");
    }
    if (options.tmpfs_at) {
      // Mounts made here vanish with the child's namespace and never reach the system's.
      const bool read_only = options.tmpfs_options == "ro";
      const char* data = read_only ? nullptr : options.tmpfs_options.c_str();
      // Making / recursively private first keeps the tmpfs from propagating to shared peers. "ro"
      // mounts with MS_RDONLY and no data string. Any failure exits with kMountUnavailable (125),
      // which the tests take as a skip.
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("zunmerge-e2e", options.tmpfs_at->c_str(), "tmpfs", read_only ? MS_RDONLY : 0,
                  data) != 0) {
        ::_exit(kMountUnavailable);
      }
    }
    // Set before the env loop, so an env entry of the same name replaces or removes it.
    if (!options.pause_at.empty()) ::setenv("ZUNMERGE_PAUSE_AT", options.pause_at.c_str(), 1);
    for (const auto& [name, value] : options.env) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    ::execv(argv[0], argv.data());
    ChildFail("exec failed\n");
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // Nonblocking, so Drain can read until EAGAIN without stalling the loop.
  for (int fd : {out_pipe[0], err_pipe[0]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);

  ChildResult result;
  bool out_open = true, err_open = true, killed = false;
  int status = 0;
  bool exited = false;
  // The pipes can still hold output after the exit is seen, so the loop also waits for both ends
  // to close.
  while (!exited || out_open || err_open) {
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    // 200 microseconds, which bounds how often kill_when is asked even while the child prints
    // nothing.
    struct timespec wait = {0, 200 * 1000};
    ::ppoll(fds, 2, &wait, nullptr);
    if (out_open) out_open = Drain(out_pipe[0], result.out);
    if (err_open) err_open = Drain(err_pipe[0], result.err);
    if (!exited) {
      if (!killed && options.kill_when && options.kill_when()) {
        ::kill(pid, options.kill_signal);
        killed = true;
      }
      // WUNTRACED reports a child that stopped itself at ZUNMERGE_PAUSE_AT. Without it, a stopped
      // child is never reported and the loop polls forever.
      pid_t done = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (done == pid && WIFSTOPPED(status) && options.at_pause) {
        options.at_pause(pid);  // paused at its status (ChildOptions::pause_at)
        ::kill(pid, SIGCONT);
      } else if (done == pid && WIFSTOPPED(status)) {
        ::kill(pid, SIGKILL);  // paused at its status (ChildOptions::pause_at)
        killed = true;
      } else if (done == pid) {
        exited = true;
      }
    }
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  // A killed child reaches here as WIFSIGNALED, so exit_code keeps its -1.
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

Sample GenerateSample(const std::string& dir, int accounts, int seed) {
  Sample s;
  // A trailing slash lets file names be appended directly.
  s.dir = dir.ends_with('/') ? dir : dir + "/";
  ChildResult r = RunZunmerge({"gen", "--out", s.dir, "--accounts", std::to_string(accounts),
                               "--seed", std::to_string(seed)});
  // A child ended by a signal has exit_code -1 and throws here too.
  if (r.exit_code != 0) throw std::runtime_error("zunmerge gen failed: " + r.err);
  s.run_ini = s.dir + "run.ini";
  s.text_pairs = s.dir + "text-pairs.txt";
  IniFile ini = IniFile::Load(s.run_ini);
  s.save = ini.ReadString("Merge", "SavePath", "");
  s.setup = ini.ReadString("Merge", "SetupPath", "");
  if (!s.save.ends_with('/')) s.save += '/';
  return s;
}

std::string RunIniWith(const Sample& sample, const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& merge_keys) {
  // value() throws if the sample's RUN.ini cannot be read.
  std::string content = os::ReadWholeFile(sample.run_ini).value();
  for (const auto& [key, value] : merge_keys) {
    content = UpdateIniContent(content, "Merge", key, value);
  }
  os::WriteWholeFile(path, content);
  return path;
}

std::vector<std::string> MergeArgs(const Sample& sample, const std::string& run_ini) {
  // A fixed clock, so runs of the same sample can be compared byte for byte.
  return {"merge",   "--settings",         run_ini, "--text-pairs", sample.text_pairs,
          "--clock", "2026-12-12 12:00:00"};
}

Tree SnapshotTree(const std::string& root) {
  Tree tree;
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  std::error_code ec;
  // The error_code form turns a missing or unreadable root into an empty tree. An error part way
  // through ends the walk there.
  for (auto it = fs::recursive_directory_iterator(prefix, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    TreeEntry entry;
    struct stat st;
    // lstat does not follow symlinks. When it fails, the entry stays a file with mtime 0.
    if (::lstat(path.c_str(), &st) == 0) {
      entry.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
      entry.folder = S_ISDIR(st.st_mode);
    }
    if (!entry.folder) entry.bytes = os::ReadWholeFile(path).value_or("<unreadable>");
    // Keys are relative: root "/tmp/x" gives prefix "/tmp/x/", so "/tmp/x/a/b" is stored as "a/b".
    tree[path.substr(prefix.size())] = std::move(entry);
  }
  return tree;
}

std::vector<std::string> TreeDifferences(const Tree& before, const Tree& after) {
  std::vector<std::string> out;
  for (const auto& [path, entry] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      out.push_back("disappeared: " + path);
    } else if (it->second.bytes != entry.bytes || it->second.folder != entry.folder) {
      out.push_back("changed: " + path);
    } else if (!entry.folder && it->second.mtime_ns != entry.mtime_ns) {
      out.push_back("rewritten: " + path);
    }
  }
  for (const auto& [path, entry] : after) {
    if (!before.contains(path)) out.push_back("appeared: " + path);
  }
  return out;
}

Tree Without(Tree tree, const std::string& prefix) {
  // A plain string prefix: "save/" drops "save/Zun.DB" but keeps the entry "save" itself, while
  // "save" would also drop "saved/x".
  std::erase_if(tree, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  return tree;
}

}  // namespace zun::testing
