// The system's language on Windows: the user's UI language.
#include <windows.h>

#include "util/language.h"

namespace zun {

Lang SystemLang() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? Lang::kZh : Lang::kEn;
}

}  // namespace zun
