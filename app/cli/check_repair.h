// `zunmerge check ZUN.DB` and `zunmerge repair ZUN.DB [--out DIR] [--clock TIME]`: the check and
// the repair of one character data database from the command line.
#pragma once

#include <CLI/CLI.hpp>

#include "util/catalog.h"

namespace zun {

// Registers the two subcommands on `app`. When one of them runs, it prints its outcome (UTF-8)
// and sets `exit_code`:
//   check:  0 no invalid record, 1 an invalid record was found, 2 the file is missing or
//           cannot be read;
//   repair: 0 written, 1 bad --clock text, 2 the source is missing or unreadable or any other
//           failure.
// Messages about failures go to standard error. `check` speaks `lang`, read when it runs (after
// the parse has set it); `repair` still speaks as before. `exit_code` and `lang` must outlive
// the parse.
void AddCheckRepairCommands(CLI::App& app, int& exit_code, const Lang& lang);

}  // namespace zun
