// The paid list of one set ("付费列表.txt" beside the account database): one paying account per
// line, the account name, a comma or a tab, then text that is carried unchanged. The list lives
// as long as the engine; a run reloads it only when its file exists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sidedata/keyed_positions.h"
#include "util/text_file.h"

namespace zun {

class Env;

// The paid list of a set: "付费列表.txt" in the folder of its account database.
std::string PaidListPath(const std::string& id_db_path);

class PaidList {
 public:
  // Replaces the content with the file's lines; throws zun::Error naming the file when it cannot
  // be read (the list is then unchanged).
  void LoadReplace(Env& env, const std::string& path);

  // Starts a run: every line takes part in the searches again.
  void BeginRun();

  // The first line, among those not renamed in this run, whose first field (comma/tab dividers)
  // equals `old_name` with the bytes a-z folded onto A-Z (all other bytes exact, the second byte
  // of a double-byte character included) becomes `new_name`, a comma and the line's rest. A
  // renamed line takes no part in later searches of the run. No match: nothing changes.
  void RenamePaidAccount(std::string_view old_name, std::string_view new_name);

  // Appends lines (the join of the secondary list after a run). They take part in searches.
  void AppendLines(const Lines& lines);

  const Lines& lines() const { return lines_; }

 private:
  void EnsureIndex();

  Lines lines_;
  std::vector<bool> renamed_;  // parallel to lines_
  // Line numbers by folded first field, of lines not renamed in this run; built on first use.
  KeyedPositions<size_t> by_account_;
  bool indexed_ = false;
};

}  // namespace zun
