// RUN.ini: the settings of a merge run for the command line. Section [Path] holds the fourteen
// source paths under the keys of !Config.ini; section [Merge] holds SavePath, SetupPath,
// PrimaryStallPath, SecondlyStallPath and the eleven options by their field names. A missing key
// keeps the main window's default. The file is read as UTF-8 (a leading byte-order mark is
// skipped), or as GBK when it is not valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "merge/settings.h"

namespace zun {

// The file is UTF-8 with or without a byte-order mark, UTF-16LE or UTF-16BE with a mark, or
// else GBK (UTF-16 without a mark is told by its NUL bytes). Throws zun::Error (an operator input
// error) when the file cannot be read (a folder or special file included, or text that is none
// of these), a section or key is given twice, a value is not acceptable (an option that is not
// 0/1, a number outside its range) or a path is longer than the platform takes.
TMergeSettings LoadRunSettings(const std::string& path);
TMergeSettings ParseRunSettings(std::string_view content, const std::string& path_for_messages);

// The first path setting longer than the platform takes (os::PathTooLong), as "<key> <reason>";
// nullopt when every path fits.
std::optional<std::string> CheckSettingPathLengths(const TMergeSettings& settings);

// The text of a RUN.ini holding these settings (UTF-8), for `zunmerge gen`.
std::string FormatRunSettings(const TMergeSettings& settings);

}  // namespace zun
