#include "util/lock_record.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

namespace zun::os {
namespace {

constexpr std::string_view kFirstLine = "zunmerge lock";
// The start time a system reports for one process may differ by a second or so between two
// looks (Linux counts it from the boot time, which is kept in whole seconds).
constexpr int64_t kStartTolerance = 2;
// A creator writes its record right after it created the file.
constexpr int64_t kRecordWrittenWithin = 60;

std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool SameHost(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string LockRecordText(const LockRecord& record) {
  return fmt::format("{}\nhost={}\npid={}\nstarted={}\nsystem={}\n", kFirstLine, record.host,
                     record.pid, record.started, record.system);
}

std::optional<LockRecord> ParseLockRecord(std::string_view text) {
  LockRecord record;
  bool first = true, host = false, pid = false, started = false, system = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut off while being written
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "host") {
      record.host = std::string(value);
      host = !value.empty();
    } else if (key == "pid") {
      auto n = Number(value);
      if (!n || *n <= 0) return std::nullopt;
      record.pid = *n;
      pid = true;
    } else if (key == "started") {
      auto n = Number(value);
      if (!n) return std::nullopt;
      record.started = *n;
      started = true;
    } else if (key == "system") {
      record.system = std::string(value);
      system = !value.empty();
    }
  }
  if (!(host && pid && started && system)) return std::nullopt;
  return record;
}

std::optional<std::string> LockHolderText(std::string_view text) {
  const std::optional<LockRecord> record = ParseLockRecord(text);
  if (!record) return std::nullopt;
  return fmt::format("机器 \"{}\" 上的进程 {}, 系统 {}", record->host, record->pid, record->system);
}

LockRecord ThisProcessRecord() {
  LockRecord record;
  record.host = lock_platform::HostName();
  record.pid = lock_platform::ProcessId();
  record.started = lock_platform::LookAtProcess(record.pid).started;
  record.system = lock_platform::SystemName();
  return record;
}

bool LockHolderIsGone(std::string_view text, int64_t age_seconds) {
  const std::optional<LockRecord> record = ParseLockRecord(text);
  if (!record) return age_seconds > kRecordWrittenWithin;
  // A process of another machine, or of another kind of system on this one (a Windows program
  // under wine counts its processes apart from Linux), cannot be looked at from here.
  if (record->system != lock_platform::SystemName()) return false;
  if (!SameHost(record->host, lock_platform::HostName())) return false;
  const lock_platform::ProcessSeen seen = lock_platform::LookAtProcess(record->pid);
  if (!seen.alive) return true;
  // The id may have been given to a later process since.
  if (seen.started != 0 && record->started != 0) {
    return std::llabs(seen.started - record->started) > kStartTolerance;
  }
  return false;
}

}  // namespace zun::os
