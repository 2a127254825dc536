// Turning a name from the data (a character or guild name, GBK bytes) into one file-system name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun {

// The native file name for a GBK name, or nullopt when the name must never build a path: it is
// empty, contains "/" or "\" or a NUL byte, is "." or "..", or is not valid GBK. Such a name's
// files count as missing.
std::optional<std::string> FileNameFromGbk(std::string_view gbk);

}  // namespace zun
