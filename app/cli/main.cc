// zunmerge: the command-line front end.
#include <CLI/CLI.hpp>
#include <iostream>

#include "check_repair.h"
#include "merge_command.h"
#include "util/large_pages.h"
#include "util/program_main.h"
#include "verify_command.h"

int zun::ProgramMain(int argc, char** argv) {
  zun::RestartWithLargePages(argv);
  CLI::App app{"zunmerge: merges the stored data of two game servers into one"};
  app.set_version_flag("--version", "zunmerge " ZUNMERGE_VERSION);
  app.require_subcommand(1);
  int exit_code = 0;
  zun::AddMergeCommands(app, exit_code);
  zun::AddCheckRepairCommands(app, exit_code);
  zun::AddVerifyCommand(app, exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? 0 : 1;
  }
  return exit_code;
}
