// GBK (Windows code page 936) <-> UTF-8. Conversion stops on invalid input rather than
// substituting, so a name that does not convert is reported, never silently changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun {

std::optional<std::string> GbkToUtf8(std::string_view gbk);
std::optional<std::string> Utf8ToGbk(std::string_view utf8);
bool IsValidGbk(std::string_view gbk);
bool IsValidUtf8(std::string_view text);

// For text the program itself writes (messages, fixed names): GBK bytes of a UTF-8 literal.
// The literal must convert; it is a programming error otherwise.
std::string Gbk(std::string_view utf8_literal);
// GBK text for the operator's screen: converted where it converts, else with each byte that
// does not shown as \xNN; control characters are escaped as by EscapeControls.
std::string Printable(std::string_view gbk);
// Text for a terminal or a message: every control character (U+0000 to U+001F, U+007F and the
// C1 range U+0080 to U+009F) shown as a visible escape ("\x1B", "\u009B"), so that text taken
// from the data or the settings can neither move the cursor nor retitle the terminal.
std::string EscapeControls(std::string_view text);

}  // namespace zun
