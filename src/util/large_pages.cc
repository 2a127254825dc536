/*
 * Re-executes the running program with glibc's hugetlb malloc tunable added to GLIBC_TUNABLES.
 * TunablesAskingForLargePages computes the new value, or nullopt when the tunable is already
 * present. RestartWithLargePages sets it and execs /proc/self/exe with the same argv. The
 * restarted program finds the tunable and does not restart again.
 */
#include "util/large_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// Defined when AddressSanitizer is on: under GCC through __SANITIZE_ADDRESS__, under Clang through
// __has_feature.
#define ZUN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUN_ADDRESS_SANITIZER 1
#endif
#endif

namespace zun {

namespace {
constexpr std::string_view kTunable = "glibc.malloc.hugetlb";
}  // namespace

std::optional<std::string> TunablesAskingForLargePages(const char* current) {
  const std::string_view value = current != nullptr ? current : "";
  // The value is a ":"-separated list of name=value settings.
  size_t start = 0;
  // `start <= size` lets an empty value still be checked as one empty setting. After the last
  // setting, start becomes size+1 and the loop ends.
  while (start <= value.size()) {
    size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view setting = value.substr(start, end - start);
    // Compares the whole name before '=', so "glibc.malloc.hugetlbx" does not count. A setting
    // with no '=' is compared whole.
    if (setting.substr(0, setting.find('=')) == kTunable) return std::nullopt;
    start = end + 1;
  }
  // Appends after any existing settings: "glibc.malloc.arena_max=2" becomes
  // "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1".
  std::string result(value);
  if (!result.empty()) result += ':';
  result += kTunable;
  result += "=1";
  return result;
}

void RestartWithLargePages(char** argv) {
#if defined(__GLIBC__) && !defined(ZUN_ADDRESS_SANITIZER)
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> wanted = TunablesAskingForLargePages(current);
  // The tunable is already set, by the operator or by an earlier restart, so the program runs on
  // as it is.
  if (!wanted) return;
  const std::optional<std::string> before =
      current != nullptr ? std::optional<std::string>(current) : std::nullopt;
  // If setenv fails, nothing was changed and no restart is tried.
  if (::setenv("GLIBC_TUNABLES", wanted->c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Still here: the program goes on with the pages it has.
  if (before) {
    ::setenv("GLIBC_TUNABLES", before->c_str(), 1);
  } else {
    ::unsetenv("GLIBC_TUNABLES");
  }
#else
  (void)argv;
#endif
}

}  // namespace zun
