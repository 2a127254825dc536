#include <exception>
#include <iostream>

#include "util/gbk.h"
#include "util/os.h"
#include "util/program_main.h"

int main(int argc, char** argv) {
  zun::os::PrepareConsole();
  // The last resort: no exception leaves the program unreported (exit 2, a run error).
  try {
    return zun::ProgramMain(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "程序出错: " << zun::EscapeControls(e.what()) << "\n";
  } catch (...) {
    std::cerr << "程序出错: 未知的异常\n";
  }
  return 2;
}
