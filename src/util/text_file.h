// GBK text files as lists of byte lines. Reading accepts CR, LF or CR LF as a line end (a
// final line without an end is a line; a final end adds no empty line). Writing puts CR LF
// after every line, the last included; an empty list writes an empty file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zun {

using Lines = std::vector<std::string>;

Lines SplitLines(std::string_view content);
std::string JoinLines(const Lines& lines);

// Loads a file's lines; throws zun::Error naming the file when it cannot be opened.
Lines LoadLines(const std::string& path);
// Replaces a file with the lines; throws zun::Error naming the file when it cannot be written.
void SaveLines(const std::string& path, const Lines& lines);

}  // namespace zun
