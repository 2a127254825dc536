#include "util/os.h"
#include "util/program_main.h"

int main(int argc, char** argv) {
  zun::os::PrepareConsole();
  return zun::ProgramMain(argc, argv);
}
