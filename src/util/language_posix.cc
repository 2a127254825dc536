// The system's language on Linux: the locale variables, as gettext reads them.
#include "util/language.h"

namespace zun {

Lang SystemLang() { return LangFromLocale(ProcessVariable); }

}  // namespace zun
