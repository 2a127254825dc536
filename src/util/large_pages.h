// Transparent huge pages for the program's own memory.
//
// A merge of a large server holds a few hundred megabytes of name indexes and side-file lines,
// touched in no particular order. With the 4 KB pages it gets by default, a fifth of the run
// goes to page faults and address-translation misses; with 2 MB pages that cost all but
// vanishes. glibc's allocator asks the kernel for such pages when its tunable
// glibc.malloc.hugetlb is 1, but it reads its tunables only when a program starts, so the front
// ends call RestartWithLargePages first thing: the program starts itself again, once, with the
// tunable added to its environment. Nothing else about the run changes.
#pragma once

#include <optional>
#include <string>

namespace zun {

// The GLIBC_TUNABLES value that adds glibc.malloc.hugetlb=1 to `current` (the value in the
// environment, or null), or nullopt when `current` already sets glibc.malloc.hugetlb (to any
// value: an operator's own choice stands, and a restarted program does not restart again).
std::optional<std::string> TunablesAskingForLargePages(const char* current);

// Where the C library is glibc and the build has no address sanitizer (which brings its own
// allocator): starts the running program again with the tunable set, with the same arguments,
// unless the tunable is set already. Returns only when nothing was restarted; a restart that
// fails leaves the environment as it was.
void RestartWithLargePages(char** argv);

}  // namespace zun
