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
        grams_.push_back(static_cast<uint64_t>(Gram(line, k)) << 32 | ordinal);
    }
  }
  std::sort(grams_.begin(), grams_.end());
  grams_.erase(std::unique(grams_.begin(), grams_.end()), grams_.end());
  grams_.shrink_to_fit();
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
  // Every header containing the name contains each of its 3-byte substrings: walk the shortest
  // posting list and confirm each candidate.
  using Iter = std::vector<uint64_t>::const_iterator;
  Iter best_begin = grams_.end(), best_end = grams_.end();
  bool have_best = false;
  for (size_t k = 0; k + 2 < name.size(); ++k) {
    const uint64_t gram = static_cast<uint64_t>(Gram(name, k)) << 32;
    Iter begin = std::lower_bound(grams_.begin(), grams_.end(), gram);
    Iter end = std::lower_bound(begin, grams_.end(), gram + (uint64_t{1} << 32));
    if (begin == end) return std::nullopt;
    if (!have_best || end - begin < best_end - best_begin) {
      best_begin = begin;
      best_end = end;
      have_best = true;
    }
  }
  for (Iter it = best_begin; it != best_end; ++it) {
    const uint32_t ordinal = static_cast<uint32_t>(*it);
    if (headers_[ordinal] >= before) break;
    if (std::string_view(lines_[headers_[ordinal]]).find(name) != std::string_view::npos) {
      return ordinal;
    }
  }
  return std::nullopt;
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
