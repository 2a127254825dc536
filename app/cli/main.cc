// zunmerge: the command-line front end.
#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
  CLI::App app{"zunmerge: merges the stored data of two game servers into one"};
  app.require_subcommand(0, 1);
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) std::cout << app.help();
  return 0;
}
