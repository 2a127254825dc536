/*
 * Splits the first field off a line by scanning past leading dividers, then on to the next
 * divider.
 */
#include "util/split_field.h"

namespace zun {

SplitResult SplitField(std::string_view line, char divider1, char divider2) {
  SplitResult r;
  if (line.empty() || line.size() >= 20479) return r;
  auto is_divider = [&](char c) { return c == divider1 || c == divider2; };
  size_t i = 0;
  while (i < line.size() && is_divider(line[i])) ++i;
  size_t start = i;
  while (i < line.size() && !is_divider(line[i])) ++i;
  r.field.assign(line.substr(start, i - start));
  // Only one divider is dropped, so "a \t b " gives the field "a" and the rest "\t b ".
  if (i < line.size()) r.rest.assign(line.substr(i + 1));
  return r;
}

}  // namespace zun
