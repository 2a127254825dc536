#include "sidedata/text_entries.h"

#include <algorithm>

namespace zun {
namespace {

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

uint32_t Pair(std::string_view s, size_t i) { return Byte(s, i) | (Byte(s, i + 1) << 8); }

uint32_t Gram(std::string_view s, size_t i) {
  return Byte(s, i) | (Byte(s, i + 1) << 8) | (static_cast<uint32_t>(Byte(s, i + 2)) << 16);
}

bool IsHeader(std::string_view line) { return !line.empty() && line[0] == '['; }

}  // namespace

TextEntries::TextEntries(Lines lines) : lines_(std::move(lines)) {
  // (substring << 32 | ordinal) for every 3-byte substring of every header; sorted, each
  // substring's headers form one ascending run.
  std::vector<uint64_t> grams;
  first_with_byte_.fill(kNone);
  first_with_pair_.assign(65536, kNone);
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = lines_[i];
    if (line.empty()) continue;
    if (!IsHeader(line)) {
      name_lines_.try_emplace(line, i);
      continue;
    }
    const uint32_t ordinal = static_cast<uint32_t>(headers_.size());
    headers_.push_back(i);
    for (size_t k = 0; k < line.size(); ++k) {
      uint32_t& first = first_with_byte_[Byte(line, k)];
      if (first == kNone) first = ordinal;
      if (k + 1 < line.size()) {
        uint32_t& first_pair = first_with_pair_[Pair(line, k)];
        if (first_pair == kNone) first_pair = ordinal;
      }
      if (k + 2 < line.size())
        grams.push_back(static_cast<uint64_t>(Gram(line, k)) << 32 | ordinal);
    }
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  postings_.reserve(grams.size());
  for (size_t i = 0; i < grams.size(); ++i) {
    const uint32_t gram = static_cast<uint32_t>(grams[i] >> 32);
    const uint32_t at = static_cast<uint32_t>(postings_.size());
    auto range = gram_ranges_.try_emplace(gram, at, at).first;
    ++range->second.second;
    postings_.push_back(static_cast<uint32_t>(grams[i]));
  }
}

std::optional<size_t> TextEntries::FirstHeaderContaining(std::string_view name,
                                                         size_t before) const {
  auto found = [&](uint32_t ordinal) -> std::optional<size_t> {
    if (ordinal == kNone || headers_[ordinal] >= before) return std::nullopt;
    return ordinal;
  };
  switch (name.size()) {
    case 0:
      return headers_.empty() ? std::nullopt : found(0);
    case 1:
      return found(first_with_byte_[Byte(name, 0)]);
    case 2:
      return found(first_with_pair_[Pair(name, 0)]);
    default:
      break;
  }
  // Every header containing the name contains each of its 3-byte substrings: walk the posting
  // lists of all of them together (smallest first), stopping only at headers that are in every
  // list, and confirm those with a real substring test.
  struct Range {
    const uint32_t* begin;
    const uint32_t* end;
  };
  std::vector<Range> ranges;
  for (size_t k = 0; k + 2 < name.size(); ++k) {
    auto it = gram_ranges_.find(Gram(name, k));
    if (it == gram_ranges_.end()) return std::nullopt;
    ranges.push_back({postings_.data() + it->second.first, postings_.data() + it->second.second});
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& a, const Range& b) { return a.end - a.begin < b.end - b.begin; });
  // Moves a range to its first header ordinal >= target; answers that ordinal or kNone.
  auto advance = [](Range& r, uint32_t target) {
    r.begin = std::lower_bound(r.begin, r.end, target);
    return r.begin == r.end ? kNone : *r.begin;
  };
  uint32_t candidate = 0;
  for (;;) {
    candidate = advance(ranges[0], candidate);
    if (candidate == kNone || headers_[candidate] >= before) return std::nullopt;
    bool in_all = true;
    for (size_t i = 1; i < ranges.size() && in_all; ++i) {
      uint32_t next = advance(ranges[i], candidate);
      if (next == kNone) return std::nullopt;
      if (next != candidate) {
        candidate = next;
        in_all = false;
      }
    }
    if (!in_all) continue;
    if (std::string_view(lines_[headers_[candidate]]).find(name) != std::string_view::npos) {
      return candidate;
    }
    ++candidate;
  }
}

std::optional<size_t> TextEntries::FindEntry(std::string_view name) const {
  size_t name_line = lines_.size();
  if (auto it = name_lines_.find(name); it != name_lines_.end()) name_line = it->second;
  if (std::optional<size_t> header = FirstHeaderContaining(name, name_line)) {
    return headers_[*header];
  }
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
  out.push_back("[" + std::string(new_name) + "]");
  for (size_t i = *entry + 1; i < lines_.size(); ++i) {
    if (lines_[i].empty() || IsHeader(lines_[i])) break;
    out.push_back(lines_[i]);
  }
  return true;
}

}  // namespace zun
