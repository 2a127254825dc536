// The character entries of one secondary text file of the text-file merge, found by name.
//
// An entry of name N is the first non-empty line that is either a name line (it does not start
// with "[" and equals N byte for byte) or a section header (it starts with "[" and contains N as
// a byte-exact substring anywhere, brackets included). A section's body runs from the line after
// its header up to, not including, the first empty line, the first line starting with "[" or the
// end of the file.
//
// Lookups cost about the size of the answer rather than the size of the file: name lines are
// hashed, and headers are found through an index of their 3-byte substrings (shorter names
// through tables of their first header).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/text_file.h"

namespace zun {

class TextEntries {
 public:
  explicit TextEntries(Lines lines);
  TextEntries(const TextEntries&) = delete;
  TextEntries& operator=(const TextEntries&) = delete;

  // Appends the entry of `old_name` to `out` under `new_name`: a name line as the line
  // `new_name`; a section as "[" + new_name + "]" followed by its body. Answers false (and
  // appends nothing) when the file holds no entry of `old_name`.
  bool AppendEntry(std::string_view old_name, std::string_view new_name, Lines& out) const;

 private:
  // The line number of the entry of `name`, if any.
  std::optional<size_t> FindEntry(std::string_view name) const;
  // The header ordinal of the first header containing `name`, looking only at headers that come
  // before line `before`.
  std::optional<size_t> FirstHeaderContaining(std::string_view name, size_t before) const;

  static constexpr uint32_t kNone = UINT32_MAX;

  Lines lines_;
  std::unordered_map<std::string_view, size_t> name_lines_;  // first line of each name line
  std::vector<size_t> headers_;                              // line numbers of header lines
  // The header ordinals containing each 3-byte substring (packed little-endian), ascending and
  // once each: postings_[begin, end) of the substring's range.
  std::vector<uint32_t> postings_;
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> gram_ranges_;
  // The first header ordinal containing each byte, and each byte pair (packed little-endian).
  std::array<uint32_t, 256> first_with_byte_;
  std::vector<uint32_t> first_with_pair_;  // 65536 entries
};

}  // namespace zun
