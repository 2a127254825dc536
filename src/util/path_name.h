// Turning a name from the data (a character or guild name, GBK bytes) into one file-system name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun {

// The native file name for a GBK name, or nullopt when the name must never build a path. Such a
// name's files count as missing. A name is unsafe when it
//  - is empty, "." or "..", or is not valid GBK;
//  - holds a separator ("/", "\"), one of < > : " | ? *, or a control character (below 0x20,
//    NUL included), judged by its GBK characters: a trail byte 0x5C is no backslash;
//  - names a Windows device (os::IsDeviceName: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9,
//    LPT1-LPT9 in any letter case, judged on the part before the first "." with trailing blanks
//    removed: "aux", "Con.x").
// The same names are unsafe on every platform, so that a data set merges to the same result on
// Linux as on Windows. The caller always adds an extension, so a name may end in "." or " ".
std::optional<std::string> FileNameFromGbk(std::string_view gbk);

// The key under which GBK names give one and the same file where the file system ignores letter
// case (Windows: "Beta.txt" is "beta.txt", and "Ｂ" is "ｂ"): the name's characters (UTF-8) with
// each lower-case letter that has an upper-case form in GBK made upper case (ASCII, full-width
// Latin, Greek, Cyrillic and Roman numerals). Two names with one key must never both build a
// file in one folder. A name that is not valid GBK is its own key.
std::string FileNameKey(std::string_view gbk);

}  // namespace zun
