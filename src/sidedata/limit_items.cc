/*
 * Keeps the time-limited lines as references into one text block and answers searches through two
 * tables built only when needed. by_serial_ maps the exact decimal text of a serial to lines not
 * yet rewritten and serves RemapLimitItemSerial. by_named_serial_ maps the serial a server would
 * read to lines not yet carried and serves MarkHeld. Every change to the lines clears the flag of
 * whichever table it makes stale, so the next search builds that table again from rewritten_ and
 * carried_.
 */
#include "sidedata/limit_items.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "util/env.h"
#include "util/os.h"
#include "util/split_field.h"
#include "util/text_file.h"

namespace zun {

// from_chars takes a leading "-" but not "+", reports out_of_range past 32 bits, and the end check
// rejects trailing text: "007" gives 7, "7x" and "2147483648" give nullopt.
std::optional<int32_t> LimitLineSerial(std::string_view line) {
  const std::string field = SplitField(line, ' ', '\t').field;
  int32_t serial = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), serial);
  if (field.empty() || ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return serial;
}

// Builds into locals and moves them in only after LoadText has returned, so a throwing read leaves
// the old lines in place.
void LimitItemList::LoadReplace(Env& env, const std::string& path) {
  const std::string content = LoadText(env, path);
  // Sized once: the lines' bytes are at most the file's, and counting them costs one pass.
  size_t count = 0;
  ForEachLine(content, [&](size_t, size_t) { ++count; });
  NameArena text;
  text.Reserve(content.size());
  std::vector<NameArena::Ref> lines;
  lines.reserve(count);
  ForEachLine(content, [&](size_t start, size_t size) {
    lines.push_back(text.Add(std::string_view(content).substr(start, size)));
  });
  text_ = std::move(text);
  lines_ = std::move(lines);
  BeginRun();
}

Lines LimitItemList::lines() const {
  Lines out;
  out.reserve(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) out.emplace_back(line(i));
  return out;
}

void LimitItemList::Save(Env& env, const std::string& path) const {
  std::string content;
  // Every line gets CR LF after it, the last one too, so an empty list writes an empty file.
  for (size_t i = 0; i < lines_.size(); ++i) {
    content += line(i);
    content += "\r\n";
  }
  env.WriteWholeFile(path, content);
}

void LimitItemList::BeginRun() {
  rewritten_.assign(lines_.size(), false);
  carried_.assign(lines_.size(), false);
  indexed_ = false;
  named_indexed_ = false;
}

void LimitItemList::AppendLines(const LimitItemList& other) {
  for (size_t i = 0; i < other.size(); ++i) AddLine(other.line(i));
  LinesAppended();
}

void LimitItemList::AppendLines(const Lines& lines) {
  for (const std::string& l : lines) AddLine(l);
  LinesAppended();
}

// Lines already present keep their flags; the new ones start neither rewritten nor carried.
void LimitItemList::LinesAppended() {
  rewritten_.resize(lines_.size(), false);
  carried_.resize(lines_.size(), false);
  indexed_ = false;
  named_indexed_ = false;
}

namespace {

// The serial whose decimal text (as std::to_string writes it: no sign but a leading "-", no
// leading zeros, no "-0") `field` is; nullopt for any other text, which no serial's text equals.
std::optional<int32_t> SerialOfText(std::string_view field) {
  // "-2147483648" is the longest serial text at 11 characters; the limit also keeps the int64 sum
  // from overflowing.
  if (field.empty() || field.size() > 11) return std::nullopt;
  const bool negative = field[0] == '-';
  std::string_view digits = negative ? field.substr(1) : field;
  // Rejects "", "-", leading zeros and "-0", so "077 x" never matches 77 here, although
  // LimitLineSerial reads it as 77.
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
  by_serial_.Reserve(lines_.size());
  // Adding in list order makes Take answer the earliest line of a serial that has not been
  // rewritten.
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (rewritten_[i]) continue;
    SplitResult split = SplitField(line(i), ' ', '\t');
    if (std::optional<int32_t> serial = SerialOfText(split.field))
      by_serial_.Add(*serial, static_cast<uint32_t>(i));
  }
  indexed_ = true;
}

std::optional<size_t> LimitItemList::RemapLimitItemSerial(int32_t old_serial, int32_t new_serial,
                                                          std::string* before) {
  EnsureIndex();
  uint32_t line = 0;
  // Take removes the line from the table at once; rewritten_ keeps it out when the table is built
  // again.
  if (!by_serial_.Take(old_serial, line)) return std::nullopt;
  SplitResult split = SplitField(this->line(line), ' ', '\t');
  // Whatever dividers there were become one blank: "77\tx" becomes "500 x", and a bare "77"
  // becomes "500 ".
  std::string rewritten = std::to_string(new_serial) + " " + split.rest;
  if (before) *before = std::string(this->line(line));
  SetLine(line, rewritten);
  rewritten_[line] = true;
  named_indexed_ = false;
  return line;
}

void LimitItemList::UndoRemap(size_t line, std::string before) {
  SetLine(line, before);
  rewritten_[line] = false;
  // The line takes its place among the lines of its serial again, in list order.
  indexed_ = false;
  named_indexed_ = false;
}

void LimitItemList::MarkHeld(int32_t serial) {
  if (!named_indexed_) {
    by_named_serial_.Clear();
    by_named_serial_.Reserve(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
      // Lines already carried are left out, so a line is marked once even when MarkHeld is called
      // again with the same serial.
      if (carried_[i]) continue;
      if (std::optional<int32_t> named = LimitLineSerial(line(i)))
        by_named_serial_.Add(*named, static_cast<uint32_t>(i));
    }
    named_indexed_ = true;
  }
  uint32_t line = 0;
  while (by_named_serial_.Take(serial, line)) carried_[line] = true;
}

int64_t LimitItemList::DropUncarried() {
  // The kept lines move into a new block, which leaves behind the bytes of dropped lines and of
  // texts that rewrites replaced.
  NameArena text;
  size_t kept = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Only lines that name an item and were not carried go; a note or an empty line always stays.
    if (!carried_[i] && LimitLineSerial(line(i))) continue;
    // kept never exceeds i, so line i is read before its slot is reused.
    lines_[kept] = text.Add(line(i));
    rewritten_[kept] = rewritten_[i];
    ++kept;
  }
  const int64_t dropped = static_cast<int64_t>(lines_.size() - kept);
  text_ = std::move(text);
  lines_.resize(kept);
  rewritten_.resize(kept);
  // Every line still present counts as carried, so a second DropUncarried drops nothing until
  // BeginRun.
  carried_.assign(kept, true);
  indexed_ = false;
  named_indexed_ = false;
  return dropped;
}

}  // namespace zun
