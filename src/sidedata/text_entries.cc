/*
 * Builds and queries the index that finds the entry of a name. The constructor records the first
 * line of each name under its hash, joins the header lines into header_text_, sorts every suffix
 * of every header by its eight-byte key and then by its bytes, and builds a table of block minima
 * over the suffixes' header ordinals. FirstHeaderContaining binary-searches the keys and then the
 * text for the run of suffixes starting with a name, and takes that run's smallest header ordinal
 * through FirstHeaderIn. FindEntry weighs that header against the first name line, and AppendEntry
 * copies the winning entry out under the new name.
 */
#include "sidedata/text_entries.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zun {
namespace {

bool IsHeader(std::string_view line) { return !line.empty() && line[0] == '['; }

// The first eight bytes of `s` as a big-endian number, zeros past its end: numbers in this order
// are suffixes in byte order, except where they are equal.
uint64_t Key(std::string_view s) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    // For "ab" the key is 0x6162000000000000.
    key = (key << 8) | (i < s.size() ? static_cast<uint8_t>(s[i]) : 0u);
  }
  return key;
}

// Byte order on unsigned bytes; a prefix comes before what continues it.
bool Less(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0;
  }
  return a.size() < b.size();
}

}  // namespace

TextEntries::TextEntries(Lines lines) : lines_(std::move(lines)) {
  size_t name_count = 0;
  for (const std::string& line : lines_) {
    // Repeated names are counted too, so this is an upper bound on the slots needed.
    if (!line.empty() && !IsHeader(line)) ++name_count;
  }
  name_slots_.Reserve(name_count);
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = lines_[i];
    if (line.empty()) continue;
    if (!IsHeader(line)) {
      // The first line of a name is its entry.
      const uint32_t hash = ByteHash(line);
      // Only the first line of a repeated name is stored, so a lookup answers the earliest one.
      if (FindName(line, hash) < 0) name_slots_.Insert(hash, static_cast<int>(i));
      continue;
    }
    headers_.push_back(i);
    header_text_ += line;
    // Headers are joined with no separator, and header_end_ lets every suffix be cut at its own
    // header's end, so a name never matches across two headers.
    header_end_.push_back(header_text_.size());
  }

  struct Sorted {
    uint64_t key;
    size_t start;
    uint32_t header;
  };
  std::vector<Sorted> sorted;
  // Each byte of header_text_ starts exactly one suffix.
  sorted.reserve(header_text_.size());
  size_t start = 0;
  for (uint32_t h = 0; h < header_end_.size(); ++h) {
    for (size_t p = start; p < header_end_[h]; ++p) {
      sorted.push_back({Key(std::string_view(header_text_).substr(p, header_end_[h] - p)), p, h});
    }
    start = header_end_[h];
  }
  // Where keys differ, their order agrees with byte order, because a zero past the end sorts a
  // prefix first, so text is compared only between suffixes whose keys are equal.
  std::sort(sorted.begin(), sorted.end(), [this](const Sorted& a, const Sorted& b) {
    if (a.key != b.key) return a.key < b.key;
    const std::string_view text = header_text_;
    return Less(text.substr(a.start, header_end_[a.header] - a.start),
                text.substr(b.start, header_end_[b.header] - b.start));
  });
  suffix_start_.reserve(sorted.size());
  suffix_header_.reserve(sorted.size());
  suffix_key_.reserve(sorted.size());
  for (const Sorted& s : sorted) {
    suffix_start_.push_back(s.start);
    suffix_header_.push_back(s.header);
    suffix_key_.push_back(s.key);
  }

  // For example, 70 suffixes give 3 blocks, the last holding 6.
  const size_t blocks = (suffix_header_.size() + kBlock - 1) / kBlock;
  if (blocks == 0) return;
  std::vector<uint32_t>& level0 = block_min_.emplace_back(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    const auto first = suffix_header_.begin() + static_cast<std::ptrdiff_t>(b * kBlock);
    const auto last = suffix_header_.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                   suffix_header_.size(), (b + 1) * kBlock));
    level0[b] = *std::min_element(first, last);
  }
  for (size_t span = 2; span <= blocks; span *= 2) {
    const std::vector<uint32_t>& below = block_min_.back();
    std::vector<uint32_t> level(blocks - span + 1);
    // An entry at level k covers 2^k blocks, from two entries at level k-1 that are span/2 blocks
    // apart.
    for (size_t b = 0; b < level.size(); ++b) level[b] = std::min(below[b], below[b + span / 2]);
    block_min_.push_back(std::move(level));
  }
}

std::string_view TextEntries::Suffix(size_t k) const {
  const size_t start = suffix_start_[k];
  return std::string_view(header_text_).substr(start, header_end_[suffix_header_[k]] - start);
}

uint32_t TextEntries::FirstHeaderIn(size_t first, size_t last) const {
  auto scan = [this](size_t from, size_t to) {
    return *std::min_element(suffix_header_.begin() + static_cast<std::ptrdiff_t>(from),
                             suffix_header_.begin() + static_cast<std::ptrdiff_t>(to));
  };
  const size_t first_block = (first + kBlock - 1) / kBlock;  // the first whole block
  const size_t end_block = last / kBlock;                    // past the last whole block
  // Without a whole block in the range, a plain scan answers.
  if (first_block >= end_block) return scan(first, last);
  uint32_t best = UINT32_MAX;
  if (first < first_block * kBlock) best = scan(first, first_block * kBlock);
  if (end_block * kBlock < last) best = std::min(best, scan(end_block * kBlock, last));
  const size_t count = end_block - first_block;
  const size_t level = static_cast<size_t>(std::bit_width(count)) - 1;
  const std::vector<uint32_t>& mins = block_min_[level];
  // For first 10 and last 140, the scans cover [10,32) and [128,140), and count 3 gives level 1,
  // whose entries 1 and 2 overlap on block 2 to cover blocks 1 to 3.
  return std::min({best, mins[first_block], mins[end_block - (size_t{1} << level)]});
}

std::optional<size_t> TextEntries::FirstHeaderContaining(std::string_view name,
                                                         size_t before) const {
  if (headers_.empty()) return std::nullopt;
  std::optional<size_t> first;
  if (name.empty()) {
    // Ordinal 0 is the first header, which still has to come before `before`.
    first = 0;  // every header contains the empty name
  } else {
    // The suffixes that start with `name` stand together in the sorted order, among those whose
    // first eight bytes can begin with `name`'s: equal to them, or for a shorter name, any bytes
    // after it.
    const uint64_t least = Key(name);
    const uint64_t most =
        name.size() >= 8 ? least : least | ((uint64_t{1} << (8 * (8 - name.size()))) - 1);
    const auto keys_first =
        std::lower_bound(suffix_key_.begin(), suffix_key_.end(), least) - suffix_key_.begin();
    const auto keys_last =
        std::upper_bound(suffix_key_.begin() + keys_first, suffix_key_.end(), most) -
        suffix_key_.begin();
    const size_t count = static_cast<size_t>(keys_last);
    // The text search runs only inside the candidate keys.
    size_t lo = static_cast<size_t>(keys_first), hi = count;
    while (lo < hi) {  // the first suffix not before `name`
      const size_t mid = lo + (hi - lo) / 2;
      if (Less(Suffix(mid), name)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    const size_t begin = lo;
    hi = count;
    while (lo < hi) {  // the first suffix that does not start with `name`
      const size_t mid = lo + (hi - lo) / 2;
      if (Suffix(mid).starts_with(name)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // An empty run means that no header contains the name.
    if (begin < lo) first = FirstHeaderIn(begin, lo);
  }
  // A header counts only if it comes before the name's first name line.
  if (!first || headers_[*first] >= before) return std::nullopt;
  return first;
}

int TextEntries::FindName(std::string_view name, uint32_t hash) const {
  return name_slots_.Find(hash, [&](int i) { return lines_[static_cast<size_t>(i)] == name; });
}

size_t TextEntries::FindNameLine(std::string_view name) const {
  const int line = FindName(name, ByteHash(name));
  // -1 becomes lines_.size(), which lies past every header, so then no header is ruled out.
  return line < 0 ? lines_.size() : static_cast<size_t>(line);
}

std::optional<size_t> TextEntries::FindEntry(std::string_view name) const {
  const size_t name_line = FindNameLine(name);
  if (std::optional<size_t> header = FirstHeaderContaining(name, name_line)) {
    return headers_[*header];
  }
  // Without a header before it, the name line itself is the entry.
  if (name_line < lines_.size()) return name_line;
  return std::nullopt;
}

bool TextEntries::AppendEntry(std::string_view old_name, std::string_view new_name,
                              Lines& out) const {
  std::optional<size_t> entry = FindEntry(old_name);
  if (!entry) return false;
  if (!IsHeader(lines_[*entry])) {
    out.emplace_back(new_name);
    return true;
  }
  std::string header;
  header.reserve(new_name.size() + 2);
  header += '[';
  header += new_name;
  header += ']';
  out.push_back(std::move(header));
  // The body ends at an empty line, the next header or the end of the file.
  for (size_t i = *entry + 1; i < lines_.size(); ++i) {
    if (lines_[i].empty() || IsHeader(lines_[i])) break;
    out.push_back(lines_[i]);
  }
  return true;
}

}  // namespace zun
