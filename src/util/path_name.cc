#include "util/path_name.h"

#include "util/os.h"

namespace zun {

std::optional<std::string> FileNameFromGbk(std::string_view gbk) {
  if (gbk.empty() || gbk == "." || gbk == "..") return std::nullopt;
  // Walk characters, not bytes: the trail byte of a double-byte GBK character may be 0x5C, which
  // is a backslash only when it stands alone.
  for (size_t i = 0; i < gbk.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
      ++i;
      continue;
    }
    if (c == '/' || c == '\\' || c == '\0') return std::nullopt;
  }
  return os::NativeName(gbk);
}

}  // namespace zun
