// `zunmerge merge`, `zunmerge gen` and `zunmerge demo`.
#pragma once

#include <CLI/CLI.hpp>

namespace zun {

void AddMergeCommands(CLI::App& app, int& exit_code);

}  // namespace zun
