// The names RUN.ini may hold: the sections [Path], [Merge] and a plan's [Set3], [Set4], ..., each
// with its own keys. The INI reader passes over any other name, so a mistyped key would leave its
// setting at the window's default without a word (a side folder left out, every item renumbered).
#pragma once

#include <string>
#include <string_view>

namespace zun {

// Throws zun::Error "<where>: 第 N 行: ..." for the first line the reader would pass over although
// the operator wrote something on it: a section or a key that RUN.ini does not have (naming the
// nearest known name when one is near, or the section a key belongs to), a key before the first
// section, a line that is neither "[section]" nor "key=value". Names compare as the reader
// compares them (A..Z in any letter case). Blank lines and comments (";" or "#" first) pass.
// `text`: decoded UTF-8.
void CheckRunSettingsNames(std::string_view text, const std::string& where);

}  // namespace zun
