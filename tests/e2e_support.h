// Helpers of the end-to-end tests: running the zunmerge binary in a child process (with a file
// size limit, or killed at a chosen moment), generated sample sets, and snapshots of folder
// trees to prove what a run did and did not touch.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zun::testing {

// The zunmerge binary built beside the tests.
const std::string& ZunmergeBinary();

struct ChildOptions {
  // RLIMIT_FSIZE for the child, in bytes, with SIGXFSZ ignored so that a write past the limit
  // fails with EFBIG instead of killing the process.
  std::optional<uint64_t> file_size_limit;
  // RLIMIT_AS for the child, in bytes: an allocation past it fails as memory exhaustion does.
  std::optional<uint64_t> address_space_limit;
  // A tmpfs mounted at this existing folder for the child alone (in a mount namespace of its
  // own), with these mount options ("size=64k", "ro"); the child exits with
  // kMountUnavailable when the system does not allow it.
  std::optional<std::string> tmpfs_at;
  std::string tmpfs_options;
  // Called in the parent while the child runs (every few hundred microseconds) with the child's
  // pid; answering true sends `kill_signal` to the child.
  std::function<bool()> kill_when;
  int kill_signal = SIGKILL;
  // ZUNMERGE_PAUSE_AT for the child: it stops itself when the run shows this status, and is
  // then killed with SIGKILL, or else given to `at_pause`.
  std::string pause_at;
  // Called in the parent with the child's pid while the child is stopped at `pause_at` (to send
  // it a signal, or to change a source under it); the child then goes on (SIGCONT).
  std::function<void(pid_t)> at_pause;
  // Environment variables of the child: set to the value, or removed where it is nullopt.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

inline ChildOptions FileSizeLimit(uint64_t bytes) {
  ChildOptions o;
  o.file_size_limit = bytes;
  return o;
}
inline ChildOptions AddressSpaceLimit(uint64_t bytes) {
  ChildOptions o;
  o.address_space_limit = bytes;
  return o;
}
inline ChildOptions OnTmpfs(std::string at, std::string options) {
  ChildOptions o;
  o.tmpfs_at = std::move(at);
  o.tmpfs_options = std::move(options);
  return o;
}
inline ChildOptions KilledWhen(std::function<bool()> when) {
  ChildOptions o;
  o.kill_when = std::move(when);
  return o;
}

inline ChildOptions KilledAtStatus(std::string status) {
  ChildOptions o;
  o.pause_at = std::move(status);
  return o;
}

// `options` with a deadline: a child that runs longer than any of these runs may is killed, so
// that a hang shows as SIGKILL instead of stopping the tests.
inline ChildOptions Deadline(ChildOptions options = {}) {
  const auto start = std::chrono::steady_clock::now();
  options.kill_when = [start] {
    return std::chrono::steady_clock::now() - start > std::chrono::seconds(60);
  };
  return options;
}

// The child stops at `status`, gets `signal` and goes on.
inline ChildOptions SignalledAtStatus(std::string status, int signal) {
  ChildOptions o;
  o.pause_at = std::move(status);
  o.at_pause = [signal](pid_t pid) { ::kill(pid, signal); };
  return o;
}

inline constexpr int kMountUnavailable = 125;

struct ChildResult {
  int exit_code = -1;  // -1 when the child ended by a signal
  int signal = 0;      // the signal that ended it, 0 when it exited
  std::string out, err;
};

// Runs zunmerge with `args` (without the program name) and waits for it.
ChildResult RunZunmerge(const std::vector<std::string>& args, const ChildOptions& options = {});

// Two generated sets (`zunmerge gen`) in `dir`, with the files of a merge run of them.
struct Sample {
  std::string dir;         // ends with "/"
  std::string run_ini;     // the generated RUN.ini
  std::string text_pairs;  // the generated text-pair file
  std::string save;        // its SavePath, ending with "/"
  std::string setup;       // its SetupPath
};
Sample GenerateSample(const std::string& dir, int accounts, int seed);

// Writes a copy of the sample's RUN.ini as `path` with the given [Merge] keys set (SavePath,
// SetupPath, boRenumberItems, ...); answers `path`.
std::string RunIniWith(const Sample& sample, const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& merge_keys);

// The arguments of `zunmerge merge` for a RUN.ini, with the sample's text pairs and clock.
std::vector<std::string> MergeArgs(const Sample& sample, const std::string& run_ini);

// A file or folder below a root: its bytes ("" for a folder), whether it is a folder, and its
// modification time, so that a rewrite with the same bytes is seen too.
struct TreeEntry {
  bool folder = false;
  std::string bytes;
  int64_t mtime_ns = 0;
  bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;  // by path relative to the root

// Every file and folder below `root` (the root itself not included).
Tree SnapshotTree(const std::string& root);
// The differences between two snapshots, one line each ("changed: x", "appeared: y", ...);
// empty when they are equal.
std::vector<std::string> TreeDifferences(const Tree& before, const Tree& after);
// The snapshot without the entries below `prefix` (a relative path, "save/" for example).
Tree Without(Tree tree, const std::string& prefix);

}  // namespace zun::testing
