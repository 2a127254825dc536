#include <windows.h>

#include <string>
#include <vector>

#include "util/os.h"
#include "util/program_main.h"
#include "util/wide_text.h"

// The arguments arrive as UTF-16 and go on as UTF-8, the core's text for paths.
int wmain(int argc, wchar_t** wargv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(zun::win32::Narrow(wargv[i]));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  zun::os::PrepareConsole();
  return zun::ProgramMain(argc, argv.data());
}
