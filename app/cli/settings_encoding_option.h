// The option that says how the operator's settings files without a byte-order mark are read.
#pragma once

#include <CLI/CLI.hpp>

#include "util/settings_text.h"

namespace zun {

// Adds --settings-encoding gbk|utf-8 (any letter case) to `command`: RUN.ini and the text-pair
// files without a byte-order mark are read in that encoding, where otherwise text that reads
// differently as UTF-8 and as GBK is refused. A file with a mark is read as its mark says.
CLI::Option* AddSettingsEncodingOption(CLI::App& command, PlainEncoding& plain);

}  // namespace zun
