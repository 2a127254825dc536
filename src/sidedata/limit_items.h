// The time-limited item list of one set ("LimitItem.txt"): one item per line, its serial in
// decimal, a blank or a tab, then text that is carried unchanged. The list lives as long as the
// engine; a run reloads it only when its file exists, so it may still hold an earlier run's
// joined content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sidedata/keyed_positions.h"
#include "util/text_file.h"

namespace zun {

class LimitItemList {
 public:
  // Replaces the content with the file's lines; throws zun::Error naming the file when it cannot
  // be read (the list is then unchanged).
  void LoadReplace(const std::string& path);

  // Starts a run: every line takes part in the searches again.
  void BeginRun();

  // Gives the item `old_serial` its new serial in the list: the first line, among those not yet
  // rewritten in this run, whose first field (blank/tab dividers) is `old_serial` in decimal
  // becomes `new_serial` in decimal, one blank and the line's rest. A rewritten line takes no part
  // in later searches of the run, so a time limit never passes on to a second item whose old
  // serial equals the first one's new serial. No matching line: nothing changes.
  void RemapLimitItemSerial(int32_t old_serial, int32_t new_serial);

  // Appends lines (the join of the secondary list after a run). They take part in searches.
  void AppendLines(const Lines& lines);

  const Lines& lines() const { return lines_; }

 private:
  void EnsureIndex();

  Lines lines_;
  std::vector<bool> rewritten_;  // parallel to lines_
  // Line numbers by serial, of lines not rewritten in this run whose first field is the decimal
  // text of a serial (the only lines a search can match); built on first use.
  IntKeyedPositions<size_t> by_serial_;
  bool indexed_ = false;
};

}  // namespace zun
