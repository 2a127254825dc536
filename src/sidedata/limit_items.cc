#include "sidedata/limit_items.h"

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

void LimitItemList::EnsureIndex() {
  if (indexed_) return;
  by_serial_.Clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (rewritten_[i]) continue;
    SplitResult split = SplitField(lines_[i], ' ', '\t');
    // A decimal number is never empty, so lines without a first field can never match.
    if (!split.field.empty()) by_serial_.Add(split.field, i);
  }
  indexed_ = true;
}

void LimitItemList::RemapLimitItemSerial(int32_t old_serial, int32_t new_serial) {
  EnsureIndex();
  size_t line = 0;
  if (!by_serial_.Take(std::to_string(old_serial), line)) return;
  SplitResult split = SplitField(lines_[line], ' ', '\t');
  lines_[line] = std::to_string(new_serial) + " " + split.rest;
  rewritten_[line] = true;
}

}  // namespace zun
