#include <windows.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "util/gbk.h"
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
  // The last resort: no exception leaves the program unreported (exit 2, a run error).
  try {
    return zun::ProgramMain(argc, argv.data());
  } catch (const std::exception& e) {
    std::cerr << "程序出错: " << zun::EscapeControls(e.what()) << "\n";
  } catch (...) {
    std::cerr << "程序出错: 未知的异常\n";
  }
  return 2;
}
