// The character entries of one secondary text file of the text-file merge, found by name.
//
// An entry of name N is the first non-empty line that is either a name line (it does not start
// with "[" and equals N byte for byte) or a section header (it starts with "[" and contains N as
// a byte-exact substring anywhere, brackets included). A section's body runs from the line after
// its header up to, not including, the first empty line, the first line starting with "[" or the
// end of the file.
//
// A lookup costs about the logarithm of the file's size: name lines are hashed, and every
// suffix of every header is kept in byte order (a suffix array), so the headers containing a
// name are one run of suffixes, whose first header comes from a range-minimum table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/mud_util.h"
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

  // The bytes of sorted suffix k, up to the end of its header.
  std::string_view Suffix(size_t k) const;
  // The smallest header ordinal among sorted suffixes [first, last), first < last.
  uint32_t FirstHeaderIn(size_t first, size_t last) const;

  Lines lines_;
  // The line number of the first name line of each name, by the name's hash: a lookup hashes the
  // name once and mostly reads one slot, where a node map walked a chain through memory.
  HashSlots name_slots_;
  // The line in name_slots_ that is the name line `name` (its ByteHash `hash`), or -1.
  int FindName(std::string_view name, uint32_t hash) const;
  // The first line that is the name line `name`, or lines_.size().
  size_t FindNameLine(std::string_view name) const;
  std::vector<size_t> headers_;  // line numbers of header lines
  // The header lines one after another, and where each one ends there.
  std::string header_text_;
  std::vector<size_t> header_end_;
  // Every non-empty suffix of every header: its start in header_text_, in byte order of the
  // suffixes (a suffix that is a prefix of another comes first), and its header's ordinal.
  std::vector<size_t> suffix_start_;
  std::vector<uint32_t> suffix_header_;
  // The first eight bytes of each sorted suffix as one number (zeros past its end), in the same
  // order: a search narrows to the suffixes that can start with a name in this one compact
  // array before it compares any text, so it touches few places in memory.
  std::vector<uint64_t> suffix_key_;
  // Range minimum over suffix_header_: level k holds, for each block of kBlock suffixes, the
  // smallest ordinal of the 2^k blocks starting there.
  static constexpr size_t kBlock = 32;
  std::vector<std::vector<uint32_t>> block_min_;
};

}  // namespace zun
