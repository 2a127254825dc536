// HUtil32: splitting the first field off a line of text.
#pragma once

#include <string>
#include <string_view>

namespace zun {

struct SplitResult {
  std::string field;
  std::string rest;
};

// Skips dividers at the start of `line`, takes the field up to the next divider (or the end) and
// returns everything after that one divider as the rest. An empty line, or one of 20479 bytes or
// more, gives an empty field and rest.
SplitResult SplitField(std::string_view line, char divider1, char divider2);

}  // namespace zun
