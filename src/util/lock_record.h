// What a folder lock file says about its holder, in the same text on every platform, so that a
// Linux run and a Windows run (or two machines on one shared folder) see each other's lock:
//
//   zunmerge lock
//   host=<the machine's name>
//   pid=<the process id>
//   started=<the process's start, seconds since 1970 UTC>
//   system=<linux|windows>
//
// A lock is judged gone only where its holder can be looked at: a process of this machine and of
// this kind of system that no longer runs (or whose id now belongs to a later process). A lock
// of another machine or system, or one that cannot be read, stays held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zun::os {

struct LockRecord {
  std::string host;
  int64_t pid = 0;
  int64_t started = 0;  // 0 when the system could not tell
  std::string system;
  bool operator==(const LockRecord&) const = default;
};

std::string LockRecordText(const LockRecord& record);
// nullopt when the text is not a complete lock record.
std::optional<LockRecord> ParseLockRecord(std::string_view text);

// The holder a lock file's text names, in the operator's words ("机器 \"pc1\" 上的进程 1234, 系统
// linux"); nullopt when the text is not a complete record.
std::optional<std::string> LockHolderText(std::string_view text);

// The record this process writes into a lock it takes.
LockRecord ThisProcessRecord();

// Whether the holder named by a lock file's text has certainly ended. `age_seconds` is how long
// ago the file was last written: a file without a complete record is being written by its
// creator, unless it is older than a creator ever takes (a run killed at that moment, or a lock
// of an older version of this program).
bool LockHolderIsGone(std::string_view text, int64_t age_seconds);

// The platform's half (os_posix.cc, os_win32.cc).
namespace lock_platform {
std::string HostName();
const char* SystemName();
int64_t ProcessId();
struct ProcessSeen {
  bool alive = false;
  int64_t started = 0;  // seconds since 1970 UTC; 0 when the system cannot tell
};
ProcessSeen LookAtProcess(int64_t pid);
}  // namespace lock_platform

}  // namespace zun::os
