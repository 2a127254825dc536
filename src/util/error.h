// The one error type of the core: a stage that ends a run throws it, carrying the text the
// operator sees (UTF-8, naming the file and the reason). Stores never throw it for a refused
// operation; they answer with false or -1 as their contracts say.
#pragma once

#include <stdexcept>
#include <string>

namespace zun {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& operator_text) : std::runtime_error(operator_text) {}
};

}  // namespace zun
