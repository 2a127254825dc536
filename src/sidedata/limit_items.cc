#include "sidedata/limit_items.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "util/split_field.h"

namespace zun {

void LimitItemList::LoadReplace(const std::string& path) {
  lines_ = LoadLines(path);
  rewritten_.assign(lines_.size(), false);
  indexed_ = false;
}

void LimitItemList::BeginRun() {
  rewritten_.assign(lines_.size(), false);
  indexed_ = false;
}

void LimitItemList::AppendLines(const Lines& lines) {
  lines_.insert(lines_.end(), lines.begin(), lines.end());
  rewritten_.resize(lines_.size(), false);
  indexed_ = false;
}

namespace {

// The serial whose decimal text (as std::to_string writes it: no sign but a leading "-", no
// leading zeros, no "-0") `field` is; nullopt for any other text, which no serial's text equals.
std::optional<int32_t> SerialOfText(std::string_view field) {
  if (field.empty() || field.size() > 11) return std::nullopt;
  const bool negative = field[0] == '-';
  std::string_view digits = negative ? field.substr(1) : field;
  if (digits.empty() || (digits[0] == '0' && (digits.size() > 1 || negative))) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

void LimitItemList::EnsureIndex() {
  if (indexed_) return;
  by_serial_.Clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (rewritten_[i]) continue;
    SplitResult split = SplitField(lines_[i], ' ', '\t');
    if (std::optional<int32_t> serial = SerialOfText(split.field)) by_serial_.Add(*serial, i);
  }
  indexed_ = true;
}

void LimitItemList::RemapLimitItemSerial(int32_t old_serial, int32_t new_serial) {
  EnsureIndex();
  size_t line = 0;
  if (!by_serial_.Take(old_serial, line)) return;
  SplitResult split = SplitField(lines_[line], ' ', '\t');
  lines_[line] = std::to_string(new_serial) + " " + split.rest;
  rewritten_[line] = true;
}

}  // namespace zun
