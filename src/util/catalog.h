// Every text a person reads comes from one catalog, po/zh_CN.po, compiled into the program. The
// English source text is the key (the msgid); the catalog holds its Chinese. A text is one
// whole sentence with named arguments ("{count} records read"), so that a translation puts the
// words in its own order:
//
//   TrFormat(lang, "the file does not exist: {path}", fmt::arg("path", path))
//
// The language is passed to whatever prints or builds a text; nothing global chooses it. The
// msgid is always a string literal at the call (Tr, TrFormat, TrPlural, TrPluralFormat), where
// the catalog check (scripts/check_catalog.py) finds it with xgettext.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zun {

enum class Lang { kEn, kZh };

// `msgid` in `lang`: itself in English, the catalog's text in Chinese. A msgid the catalog lacks
// answers itself (the catalog check fails on it). The text lives as long as the program.
std::string_view Tr(Lang lang, std::string_view msgid);

// The form for `n` of a text with a count: in English `singular` for 1 and `plural` otherwise,
// in Chinese the one form the catalog holds under `singular`.
std::string_view TrPlural(Lang lang, int64_t n, std::string_view singular, std::string_view plural);

// Tr or TrPlural, then formatted with named arguments (fmt::arg("path", path)). Throws
// fmt::format_error only when a text names an argument that is not given, which the catalog's
// build refuses for every translation.
template <typename... Args>
std::string TrFormat(Lang lang, std::string_view msgid, Args&&... args) {
  return fmt::format(fmt::runtime(Tr(lang, msgid)), std::forward<Args>(args)...);
}
template <typename... Args>
std::string TrPluralFormat(Lang lang, int64_t n, std::string_view singular, std::string_view plural,
                           Args&&... args) {
  return fmt::format(fmt::runtime(TrPlural(lang, n, singular, plural)),
                     std::forward<Args>(args)...);
}

}  // namespace zun
