#include <windows.h>

#include <string>
#include <vector>

#include "util/os.h"
#include "util/program_main.h"

// The arguments arrive as UTF-16 and go on as UTF-8, the core's text for paths.
int wmain(int argc, wchar_t** wargv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    const int wlen = static_cast<int>(wcslen(wargv[i]));
    std::string arg;
    if (wlen > 0) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], wlen, nullptr, 0, nullptr, nullptr);
      arg.resize(static_cast<size_t>(n > 0 ? n : 0));
      if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wargv[i], wlen, arg.data(), n, nullptr, nullptr);
    }
    args.push_back(std::move(arg));
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  zun::os::PrepareConsole();
  return zun::ProgramMain(argc, argv.data());
}
