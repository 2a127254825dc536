// The time-limited item list of one set ("LimitItem.txt"): one item per line, its serial in
// decimal, a blank or a tab, then text that is carried unchanged. The list lives as long as the
// engine; a run reloads it only when its file exists, so it may still hold an earlier run's
// joined content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sidedata/keyed_positions.h"
#include "util/name_arena.h"
#include "util/text_file.h"

namespace zun {

class Env;

// The serial a time-limited line names: its first field (blank/tab dividers) read as a decimal
// signed 32-bit number, leading zeros and a leading "-" allowed, as a server reads it. nullopt
// when the field is no such number: the line names no item.
std::optional<int32_t> LimitLineSerial(std::string_view line);

// A run carries a line that names an item only with that item: a line is carried when the run
// rewrote it for an item it moved (MarkCarried), or, in a set whose serials stay, when a moved
// item holds its serial (MarkHeld). DropUncarried then leaves out the lines of items the run
// did not carry, so that no item that later draws such a serial inherits a time limit. Lines
// that name no item are always kept.
class LimitItemList {
 public:
  // Replaces the content with the file's lines; throws zun::Error naming the file when it cannot
  // be read (the list is then unchanged).
  void LoadReplace(Env& env, const std::string& path);

  // Starts a run: every line takes part in the searches again, and none is carried yet.
  void BeginRun();

  // Gives the item `old_serial` its new serial in the list: the first line, among those not yet
  // rewritten in this run, whose first field (blank/tab dividers) is `old_serial` in decimal
  // becomes `new_serial` in decimal, one blank and the line's rest. A rewritten line takes no part
  // in later searches of the run, so a time limit never passes on to a second item whose old
  // serial equals the first one's new serial. No matching line: nothing changes. Answers the
  // number of the line rewritten, and, when `before` is given, puts the line's text before the
  // rewrite there.
  std::optional<size_t> RemapLimitItemSerial(int32_t old_serial, int32_t new_serial,
                                             std::string* before = nullptr);
  // Readies the search of a later RemapLimitItemSerial(old_serial, ...): a character's items are
  // looked up one after another, and announcing them first lets their waits for memory overlap.
  // Changes nothing the list answers.
  void PrefetchSerial(int32_t old_serial) {
    EnsureIndex();
    by_serial_.Prefetch(old_serial);
  }
  // Takes back a rewrite of this run: the line `line` gets its text `before` again and takes part
  // in later searches as if it had never been rewritten. Rewrites taken back in the reverse order
  // of their making leave the list as before them.
  void UndoRemap(size_t line, std::string before);

  // The line `line` follows an item that the run carried.
  void MarkCarried(size_t line) { carried_[line] = true; }
  // An item that the run carried with its serial unchanged holds `serial`: every line that
  // names it is carried.
  void MarkHeld(int32_t serial);
  // Removes the lines that name an item and were not carried; answers how many went.
  int64_t DropUncarried();

  // Appends lines (the join of the secondary list after a run). They take part in searches.
  void AppendLines(const Lines& lines);
  void AppendLines(const LimitItemList& other);

  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  // Valid until the list changes.
  std::string_view line(size_t i) const { return text_.Get(lines_[i]); }
  Lines lines() const;
  // Writes the lines as SaveLines does; throws zun::Error naming the file when it cannot.
  void Save(Env& env, const std::string& path) const;

 private:
  void EnsureIndex();
  void AddLine(std::string_view text) { lines_.push_back(text_.Add(text)); }
  // Appended lines take part in searches: the tables are built again.
  void LinesAppended();
  // Gives line i a new text: in the place of the old one when it fits (every line has bytes of
  // its own), else added to text_, where the old bytes stay until the list is compacted.
  void SetLine(size_t i, std::string_view text) {
    if (!text_.Overwrite(lines_[i], text)) lines_[i] = text_.Add(text);
  }

  // A list of a large server holds hundreds of thousands of short lines: their bytes live in
  // one block, eight bytes per line besides.
  NameArena text_;
  std::vector<NameArena::Ref> lines_;
  std::vector<bool> rewritten_;  // parallel to lines_
  std::vector<bool> carried_;    // parallel to lines_
  // Line numbers (32 bits, as the tables number their entries) by serial, of lines not rewritten in
  // this run whose first field is the decimal text of a serial (the only lines a search can match);
  // built on first use.
  IntKeyedPositions<uint32_t> by_serial_;
  bool indexed_ = false;
  // Line numbers by the serial they name, of lines not yet carried; built at the first MarkHeld.
  IntKeyedPositions<uint32_t> by_named_serial_;
  bool named_indexed_ = false;
};

}  // namespace zun
