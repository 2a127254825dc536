// The platform's GBK converter behind util/gbk.h: ICU's "GBK" (windows-936) on Linux, the
// system's code page 936 on Windows. Each stops at invalid or unmappable input instead of
// substituting; gbk.cc adds what both share (ASCII fast path, the read-back check).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun::gbk_backend {

std::optional<std::string> GbkToUtf8(std::string_view gbk);
std::optional<std::string> Utf8ToGbk(std::string_view utf8);
// Well-formed UTF-8, whether or not GBK can hold it.
bool IsWellFormedUtf8(std::string_view text);

}  // namespace zun::gbk_backend
