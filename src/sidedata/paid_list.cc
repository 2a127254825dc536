/*
 * Holds a set's paid-list lines and rewrites the account field of matching lines. The account
 * lookup uses a lazily built index from the case-folded first field to line numbers, and the index
 * covers only lines not yet renamed in the current run. Every call that changes the lines or the
 * renamed flags clears indexed_, so the next rename rebuilds the index.
 */
#include "sidedata/paid_list.h"

#include "util/os.h"
#include "util/split_field.h"

namespace zun {

std::string PaidListPath(const std::string& id_db_path) {
  return os::DirName(id_db_path) + "付费列表.txt";
}

namespace {

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII a-z is folded, byte by byte, so the second byte of a double-byte character is
    // folded too when it falls in that range.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

void PaidList::LoadReplace(Env& env, const std::string& path) {
  lines_ = LoadLines(env, path);
  // Renamed flags must stay parallel to the new lines.
  renamed_.assign(lines_.size(), false);
  indexed_ = false;
}

void PaidList::BeginRun() {
  renamed_.assign(lines_.size(), false);
  indexed_ = false;
}

void PaidList::AppendLines(const Lines& lines) {
  lines_.insert(lines_.end(), lines.begin(), lines.end());
  renamed_.resize(lines_.size(), false);
  indexed_ = false;
}

void PaidList::EnsureIndex() {
  if (indexed_) return;
  by_account_.Clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Lines renamed earlier in the run are left out of the rebuilt index.
    if (!renamed_[i]) by_account_.Add(FoldCase(SplitField(lines_[i], ',', '\t').field), i);
  }
  indexed_ = true;
}

void PaidList::RenamePaidAccount(std::string_view old_name, std::string_view new_name) {
  EnsureIndex();
  size_t line = 0;
  if (!by_account_.Take(FoldCase(old_name), line)) return;
  SplitResult split = SplitField(lines_[line], ',', '\t');
  // The divider is rewritten as a comma whatever it was, and a line without a divider gains a
  // comma with an empty rest.
  lines_[line] = std::string(new_name) + "," + split.rest;
  renamed_[line] = true;
}

}  // namespace zun
