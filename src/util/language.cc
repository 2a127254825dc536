/*
 * Chooses the language of the program's texts from environment variables, read through an
 * EnvLookup so tests can supply a map. ProgramLang tries ZUNMERGE_LANG, falls back to SystemLang,
 * and throws on any value other than "zh" or "en". LangFromLocale walks the locale variables in
 * order, then LANGUAGE, then the locale itself. ProcessVariable is the lookup over the real
 * process environment.
 */
#include "util/language.h"

#include <cstdlib>

#include "util/error.h"

namespace zun {
namespace {

// Treats a variable that is set but empty as unset, so LC_ALL="" falls through to LC_MESSAGES.
std::optional<std::string> NotEmpty(const EnvLookup& variable, const char* name) {
  std::optional<std::string> value = variable(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// A language or locale name zunmerge speaks: "zh", "zh_CN.UTF-8", "zh_TW", "en_US".
std::optional<Lang> Spoken(std::string_view name) {
  // A case-sensitive prefix test: "zh_TW.Big5" is Chinese, while "ZH" or "fr" matches nothing.
  if (name.starts_with("zh")) return Lang::kZh;
  if (name.starts_with("en")) return Lang::kEn;
  return std::nullopt;
}

}  // namespace

std::optional<Lang> LangFromName(std::string_view name) {
  if (name == "zh") return Lang::kZh;
  if (name == "en") return Lang::kEn;
  return std::nullopt;
}

Lang LangFromLocale(const EnvLookup& variable) {
  std::optional<std::string> locale;
  // Stops at the first variable that is set and not empty. `locale` stays nullopt when none is.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = NotEmpty(variable, name);
    if (locale) break;
  }
  // The "C" locale means untranslated texts, whatever LANGUAGE says.
  if (!locale || *locale == "C" || *locale == "POSIX" || locale->starts_with("C.")) {
    return Lang::kEn;
  }
  // An empty LANGUAGE is skipped by NotEmpty, so the locale decides then.
  if (std::optional<std::string> list = NotEmpty(variable, "LANGUAGE")) {
    std::string_view rest = *list;
    // Walks the colon list: "fr:de:zh" skips "fr" and "de" and returns kZh at "zh". At the last
    // item `colon` is npos, so substr takes the rest, and no match there gives English.
    while (true) {
      const size_t colon = rest.find(':');
      if (std::optional<Lang> lang = Spoken(rest.substr(0, colon))) return *lang;
      if (colon == std::string_view::npos) return Lang::kEn;
      rest.remove_prefix(colon + 1);
    }
  }
  return Spoken(*locale).value_or(Lang::kEn);
}

Lang ProgramLang(const EnvLookup& variable) {
  std::optional<std::string> chosen = NotEmpty(variable, "ZUNMERGE_LANG");
  if (!chosen) return SystemLang();
  if (std::optional<Lang> lang = LangFromName(*chosen)) return *lang;
  // The refusal is worded in the system's language, since the requested one is unusable.
  throw Error(TrFormat(SystemLang(), "unknown language \"{value}\" in ZUNMERGE_LANG: give zh or en",
                       fmt::arg("value", *chosen)));
}

std::optional<std::string> ProcessVariable(const char* name) {
  // The names asked for are ASCII, and so are the values that mean anything here.
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace zun
