// Names near a mistyped one, for messages that suggest what the operator meant.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zun {

// The edits that turn `a` into `b`: a character inserted, deleted, replaced, or two neighbours
// swapped (each character edited once at most). A..Z and a..z count as the same letter; other
// bytes compare exactly.
size_t NameEditDistance(std::string_view a, std::string_view b);

// The names of `known` nearest to `name`, in the order of `known`: those at the smallest distance,
// when it is at most a quarter of the known name's length (at least 1, at most 3 edits). None when
// no name is that near, or when `name` is one of them but for letter case.
std::vector<std::string_view> NearestNames(std::string_view name,
                                           const std::vector<std::string_view>& known);

}  // namespace zun
