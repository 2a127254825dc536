// Which language the operator reads: chosen once as a program starts, then passed to whatever
// prints a text (util/catalog.h).
//
// On Linux the choice is gettext's: the locale of messages is the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; when it is "C" or "POSIX" (or unset) the texts are
// English, and LANGUAGE is not looked at. Otherwise LANGUAGE, a list "zh_CN:en", names the
// languages in order of preference when it is set, and the first one zunmerge speaks wins (a
// name starting "zh" is Chinese, one starting "en" English; others are passed over, and a list
// of none of them gives English, the source texts); without LANGUAGE a locale starting "zh" is
// Chinese and any other English. On Windows it is the user's UI language: Chinese (Simplified or
// Traditional) gives Chinese, any other English.
//
// ZUNMERGE_LANG and the command line's --lang override that choice with "zh" or "en" exactly;
// anything else is refused, never guessed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/catalog.h"

namespace zun {

// "zh" or "en" as --lang and ZUNMERGE_LANG spell them; nullopt for anything else ("ZH",
// "zh_CN", "chinese", "").
std::optional<Lang> LangFromName(std::string_view name);

// gettext's choice (above) from the environment `variable` looks up: the value of a variable,
// nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
Lang LangFromLocale(const EnvLookup& variable);

// The system's language: LangFromLocale of the process's environment on Linux, the user's UI
// language on Windows.
Lang SystemLang();

// The language a program speaks: ZUNMERGE_LANG when it is set and not empty, else the system's.
// Throws zun::Error with the refusal (in the system's language) when ZUNMERGE_LANG holds
// anything but "zh" or "en": the program then exits 1 before it does anything.
Lang ProgramLang(const EnvLookup& variable);

// The process's environment, for the functions above.
std::optional<std::string> ProcessVariable(const char* name);

}  // namespace zun
