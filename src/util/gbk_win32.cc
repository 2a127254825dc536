// GBK conversion through the system's code page 936, always 936 whatever the machine's ANSI
// code page. MB_ERR_INVALID_CHARS stops at an invalid byte sequence; the way back to GBK stops at
// a character that 936 cannot hold (the system's default character would otherwise replace it,
// and best-fit mapping would turn it into a look-alike).
//
// One byte is mapped here, not by the system: 0xFF, which Windows' table for 936 (and ICU's
// windows-936, which the Linux build uses) maps to U+F8F5, and which some systems' tables (wine's)
// leave undefined. 0xFF is never part of a double-byte character, so it is converted on its own
// and both builds agree on every name.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "util/gbk_backend.h"

namespace zun::gbk_backend {
namespace {

constexpr UINT kGbk = 936;
constexpr char kSingleFF = '\xFF';
constexpr wchar_t kPrivateF8F5 = 0xF8F5;

std::optional<std::wstring> ToWide(UINT code_page, std::string_view text) {
  std::wstring wide;
  if (text.empty()) return wide;
  if (text.size() > INT_MAX / 2) return std::nullopt;
  const int in = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), in, nullptr, 0);
  if (n <= 0) return std::nullopt;
  wide.resize(static_cast<size_t>(n));
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), in, wide.data(), n) != n) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> FromWide(UINT code_page, const std::wstring& wide) {
  std::string out;
  if (wide.empty()) return out;
  const int in = static_cast<int>(wide.size());
  // WC_ERR_INVALID_CHARS is accepted only for UTF-8 (and GB18030); for 936 the used-default
  // flag tells that a character had no mapping.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  const int n = WideCharToMultiByte(code_page, flags, wide.data(), in, nullptr, 0, nullptr, used);
  if (n <= 0 || used_default) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  if (WideCharToMultiByte(code_page, flags, wide.data(), in, out.data(), n, nullptr, used) != n ||
      used_default) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
  std::wstring wide;
  for (size_t start = 0; start <= gbk.size();) {
    const size_t ff = std::min(gbk.find(kSingleFF, start), gbk.size());
    std::optional<std::wstring> part = ToWide(kGbk, gbk.substr(start, ff - start));
    if (!part) return std::nullopt;
    wide += *part;
    if (ff == gbk.size()) break;
    wide += kPrivateF8F5;
    start = ff + 1;
  }
  return FromWide(CP_UTF8, wide);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  std::optional<std::wstring> wide = ToWide(CP_UTF8, utf8);
  if (!wide) return std::nullopt;
  std::string gbk;
  for (size_t start = 0; start <= wide->size();) {
    const size_t pua = std::min(wide->find(kPrivateF8F5, start), wide->size());
    std::optional<std::string> part = FromWide(kGbk, wide->substr(start, pua - start));
    if (!part) return std::nullopt;
    gbk += *part;
    if (pua == wide->size()) break;
    gbk += kSingleFF;
    start = pua + 1;
  }
  return gbk;
}

bool IsWellFormedUtf8(std::string_view text) { return ToWide(CP_UTF8, text).has_value(); }

}  // namespace zun::gbk_backend
