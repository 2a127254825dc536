// RUN.ini: the settings of a merge run for the command line. Section [Path] holds the fourteen
// source paths under the keys of !Config.ini; section [Merge] holds SavePath, SetupPath,
// PrimaryStallPath, SecondlyStallPath and the eleven options by their field names. A missing key
// keeps the main window's default; a key or section RUN.ini does not have is refused. The file
// is read as its byte-order mark says; without one as UTF-8 or GBK, whichever it is valid in
// (text valid in both that reads differently is refused), or as the operator says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "merge/settings.h"
#include "util/settings_text.h"

namespace zun {

// The file is UTF-8, UTF-16LE or UTF-16BE with a mark, or without one UTF-8 or GBK as `plain`
// says (UTF-16 without a mark is told by its NUL bytes). Throws zun::Error (an operator input
// error) when the file cannot be read (a folder or special file included, text that is none of
// these, or text that reads differently as UTF-8 and as GBK), a section or key is given twice, a
// section or key is not RUN.ini's, a value is not acceptable (an option that is not 0/1, a
// number outside its range) or a path is longer than the platform takes. The further sets' text
// pairs are to be read as `plain` says, too.
TMergeSettings LoadRunSettings(const std::string& path,
                               PlainEncoding plain = PlainEncoding::kEither);
TMergeSettings ParseRunSettings(std::string_view content, const std::string& path_for_messages,
                                PlainEncoding plain = PlainEncoding::kEither);

// The first path setting longer than the platform takes (os::PathTooLong), as "<key> <reason>";
// nullopt when every path fits.
std::optional<std::string> CheckSettingPathLengths(const TMergeSettings& settings);

// The text of a RUN.ini holding these settings, for `zunmerge gen`: UTF-8, with a byte-order mark
// when it holds any non-ASCII text (which could read as GBK too).
std::string FormatRunSettings(const TMergeSettings& settings);

}  // namespace zun
