// zunmerge: the command-line front end.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <new>
#include <string>

#include "check_repair.h"
#include "merge_command.h"
#include "util/catalog.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/language.h"
#include "util/large_pages.h"
#include "util/os.h"
#include "util/program_main.h"
#include "verify_command.h"

int zun::ProgramMain(int argc, char** argv) {
  zun::RestartWithLargePages(argv);
  CLI::App app{"zunmerge: merges the stored data of two game servers into one"};
  // Options are spelled --name or -x on every platform: an argument that starts with "/" is a
  // path ("check /data/Zun.DB" under wine, MSYS or Git Bash), never a Windows-style option. The
  // subcommands added below take this from the app.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", "zunmerge " ZUNMERGE_VERSION);
  app.require_subcommand(1);
  // The language of the texts, chosen once here and handed to the commands: ZUNMERGE_LANG or
  // the system's (util/language.h), then --lang when it is given. A value that is neither "zh"
  // nor "en" is refused before anything runs.
  zun::Lang lang;
  try {
    lang = zun::ProgramLang(zun::ProcessVariable);
  } catch (const zun::Error& e) {
    std::cerr << zun::EscapeControls(e.what()) << "\n";
    return 1;
  }
  const zun::Lang system_lang = zun::SystemLang();
  app.add_option_function<std::string>(
         "--lang", [&lang](const std::string& name) { lang = *zun::LangFromName(name); },
         std::string(
             zun::Tr(lang, "language of the messages: zh or en (default: from the environment)")))
      ->type_name("zh|en")
      ->check(CLI::Validator(
          [system_lang](std::string& name) -> std::string {
            if (zun::LangFromName(name)) return {};
            return zun::TrFormat(system_lang, "unknown language \"{value}\": give zh or en",
                                 fmt::arg("value", name));
          },
          "", "LANG"));
  int exit_code = 0;
  zun::AddMergeCommands(app, exit_code);
  zun::AddCheckRepairCommands(app, exit_code, lang);
  zun::AddVerifyCommand(app, exit_code);
  // An unknown first word is named, with the words there are, instead of CLI11's "A subcommand
  // is required".
  std::string names;
  bool known = false;
  for (const CLI::App* sub : app.get_subcommands({})) {
    names += (names.empty() ? "" : ", ") + sub->get_name();
    known |= argc > 1 && sub->check_name(argv[1]);
  }
  // Every word after the program's name is a subcommand, an option, a path, a number or a clock:
  // none is longer than the longest path, and a longer one is refused before anything would try
  // to resolve it.
  for (int i = 1; i < argc; ++i) {
    if (auto message = zun::os::PathTooLong(argv[i])) {
      std::cerr << "第 " << i << " 个参数: " << zun::EscapeControls(*message) << "\n";
      return 1;
    }
  }
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc > 1 && !known && !first.starts_with("-")) {
    std::cerr << "未知的子命令: \"" << zun::EscapeControls(first) << "\" (子命令: " << names
              << ")\n";
    return 1;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The message may quote the operator's words; they are shown with control characters
    // escaped.
    std::cerr << zun::EscapeControls(e.what()) << "\n";
    if (argc < 2) std::cerr << "子命令: " << names << "\n";
    std::cerr << "Run with --help for more information.\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "内存不足: " << zun::EscapeControls(first) << " 中止\n";
    return 2;
  }
  return exit_code;
}
