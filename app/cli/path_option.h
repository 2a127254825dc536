// A path given on the command line names something: an empty one ("") is the operator's mistake
// and refused (exit 1), never taken for "none", for the working folder or for the program's.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace zun {

inline CLI::Validator NonEmptyPath() {
  return CLI::Validator(
      [](std::string& value) -> std::string { return value.empty() ? "路径不能为空" : ""; }, "",
      "NonEmptyPath");
}

}  // namespace zun
