#include "util/path_name.h"

#include "util/os.h"

namespace zun {

std::optional<std::string> FileNameFromGbk(std::string_view gbk) {
  if (gbk.empty() || gbk == "." || gbk == "..") return std::nullopt;
  // In GBK the trail byte of a double-byte character is 0x40 or above, so an ASCII "/", "\" or
  // NUL byte anywhere is that character itself.
  for (char c : gbk) {
    if (c == '/' || c == '\\' || c == '\0') return std::nullopt;
  }
  return os::NativeName(gbk);
}

}  // namespace zun
