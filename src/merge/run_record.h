// The completion record of a merge run: zunmerge-run.json in the save directory, the run's very
// last write. Its presence says that a run completed there; its file list (path relative to the
// save directory, size, SHA-256 of every file the run wrote) lets the audit tell the result of
// that run from files that changed or stayed behind from an earlier one.
//
// A run removes the record of any earlier run right after it locks the save directory, so that
// a run stopped part-way leaves a folder without a record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_stats.h"
#include "merge/output_names.h"
#include "merge/settings.h"
#include "util/date_stamp.h"

namespace zun {

struct RunRecordFile {
  std::string path;  // relative to the save directory, "/" between parts (native text)
  int64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

struct RunRecord {
  std::string version;   // the program's version
  std::string clock;     // the run's "now", "YYYY-MM-DD HH:MM:SS"
  std::string settings;  // JSON object text: the run's settings
  std::string summary;   // JSON object text: what the run did
  std::vector<RunRecordFile> files;
  // A plan of more than two sets: the names of its sets in merge order (empty for two sets).
  std::vector<std::string> set_names;
};

// The record's JSON text for a completed run. `files` in any order (written sorted by path).
std::string RunRecordJson(const TMergeSettings& settings, TDateStamp clock, const MergeStats& stats,
                          size_t account_renames, size_t character_renames, size_t guild_renames,
                          std::vector<RunRecordFile> files);

// Reads the record of the save directory `save` (ending with "/"); nullopt when there is none.
// Throws zun::Error naming the file when it is there but cannot be read or is not a record.
std::optional<RunRecord> ReadRunRecord(const std::string& save);
// A record's text, read from `path` (for the message); throws as ReadRunRecord does.
RunRecord ParseRunRecord(std::string_view text, const std::string& path);

// The program's version ("0.1.0").
const char* ProgramVersion();

// "YYYY-MM-DD HH:MM:SS" of a stamp (its whole seconds); "" when it is not a date.
std::string FormatDateStamp(TDateStamp stamp);

}  // namespace zun
