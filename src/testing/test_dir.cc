#include "testing/test_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zun::testing {

TestDir::TestDir() {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  if (const char* t = std::getenv("ZUN_TEST_TMP"); t && *t) base = t;
  std::filesystem::create_directories(base);
  std::string tmpl = (base / "zuntest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
}

TestDir::~TestDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zun::testing
