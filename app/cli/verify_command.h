// `zunmerge verify`: the integrity audit of one data set from the command line.
#pragma once

#include <CLI/CLI.hpp>

namespace zun {

// Registers `zunmerge verify [DIR] [--settings RUN.ini [--set primary|secondary|save]]
// [--setup FILE] [--json] [--report FILE.html]`. When it runs it prints the audit (UTF-8) and
// sets `exit_code`: 0 when nothing was found (notes do not count), 1 when a finding was made,
// 2 on trouble (no data set given, a file that cannot be read, a report that cannot be written).
// `exit_code` must outlive the parse.
void AddVerifyCommand(CLI::App& app, int& exit_code);

}  // namespace zun
