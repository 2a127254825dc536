#include "testing/test_dir.h"

#include <cstdlib>
#include <stdexcept>

#include "util/os.h"

namespace zun::testing {

TestDir::TestDir() {
  std::string base;
  if (const char* t = std::getenv("ZUN_TEST_TMP"); t && *t) {
    base = t;
  } else if (auto temp = os::TempDir()) {
    base = *temp;
  } else {
    throw std::runtime_error("no folder for temporary files");
  }
  if (!os::CreateDirs(base)) throw std::runtime_error("cannot create " + base);
  path_ = os::CreateUniqueDir(base, "zuntest-");
}

TestDir::~TestDir() { os::RemoveTree(path_); }

}  // namespace zun::testing
