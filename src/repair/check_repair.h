// Check and repair of one character data database (Zun.DB): the check looks for records that a
// merge cannot handle; the repair writes a cleaned copy (Zun.db) with a matching character index
// database (Hum.db). Neither ever writes the source file: it is opened read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/header_check.h"
#include "db/store_env.h"
#include "util/catalog.h"
#include "util/disk_env.h"

namespace zun {

enum class CheckOutcome {
  kNothing,  // empty path or no file there: nothing was checked
  kClean,    // no invalid record, and the file holds every record its header counts
  kInvalid,  // an invalid record was found (the scan stopped at it), or the file is cut short
  // Not a character data database (another kind, a damaged header, shorter than its header):
  // nothing was read past the header. `fault` says why.
  kNotCharacterData,
};

// Why a record is invalid for a merge.
enum class InvalidReason {
  kEmptyCharName,        // CharName is empty
  kLevelWithoutAccount,  // Level is not 0 while AccountName is empty
  kCutShort,             // the file ends inside (or before) this record, which its header counts
};

struct CheckResult {
  CheckOutcome outcome = CheckOutcome::kNothing;
  // kInvalid only: the first invalid record, its number (record n starts at 124 + 6987 * n),
  // why it is invalid, and its CharName (GBK) and Level as read.
  int32_t record = -1;
  InvalidReason reason = InvalidReason::kEmptyCharName;
  std::string char_name;
  uint16_t level = 0;
  // kNotCharacterData: why the file is not one. kInvalid: set when the file is cut short, also
  // when the scan found an invalid record before the cut.
  std::optional<DbFileFault> fault;
};

// Reads the Zun.DB at `path` record by record, up to its header's RecordCount or the end of the
// file, and stops at the first live record whose CharName is empty or whose Level is not 0
// while its AccountName is empty. A record cut short by the end of the file is tested with the
// bytes it lacks taken from the record before it (zero for the first). A file that is not
// plausibly a character data database (db/header_check.h) is not scanned at all; one that is cut
// short is invalid even when no record is (reason kCutShort, at the record the file ends in).
// Throws zun::Error naming the path and the reason when something exists there but cannot be
// opened or read: a folder, a FIFO or device (never waited on), a file without permission.
// `fault`'s text is in `lang`; the errors thrown are the file layer's.
CheckResult CheckCharacterData(const std::string& path, Lang lang = Lang::kEn);

struct RepairResult {
  int64_t records_read = 0;  // records that arrived from the source, a partial last one included
  int64_t kept = 0;          // written to both new files
  int64_t dropped_deleted = 0;
  int64_t dropped_empty_char_name = 0;  // live, CharName empty
  int64_t dropped_empty_account = 0;    // live, CharName set, AccountName empty (any Level)
  // Kept by the rules but refused by the new Zun.db: in practice a KeyName already stored
  // (in any letter case of A..Z). Left out of both new files.
  int64_t dropped_duplicate_key = 0;

  // Set when the source ends before the records its header counts. The record the file ends
  // inside (when it ends inside one) was read as far as it goes, its missing bytes filled from
  // the record before it (zero for the first record), and then kept or dropped by the rules.
  std::optional<DbFileFault> cut_short;
  bool cut_record_kept = false;

  int64_t dropped() const {
    return dropped_deleted + dropped_empty_char_name + dropped_empty_account +
           dropped_duplicate_key;
  }
};

// Copies every live record of the Zun.DB at `path` that has a CharName and an AccountName into
// a new `output_folder` + "Zun.db", and a character index record built from it into a new
// `output_folder` + "Hum.db". `output_folder` is "" or ends with "/". Existing Zun.db and Hum.db
// there are replaced; other files in the folder are not touched. Every stamp comes from
// env.clock, so a FixedClock makes the output the same byte for byte from run to run. Every file
// goes through env.files (a run's Env is fenced to the output folder: RepairFence).
//
// The repair locks the output folder (os::FolderLock) before it deletes anything: a second
// repair into the same folder, in this process or another, is refused with zun::Error naming the
// folder. Before it answers, both output files are closed (checked) and, with `durable`, forced
// to stable storage with their folder; then the source is checked to have held still (size,
// modification time and header as at the start), since a game server that still writes it makes
// the copy the copy of no consistent state.
//
// Throws zun::Error naming the file and the reason when the source cannot be opened or read, or
// is not plausibly a character data database (before anything in the output folder is deleted
// or created), when the source is one of the
// two output files, the output folder is the source's folder or lies inside it, or the output
// folder does not exist (nothing deleted or created either), when the folder is locked, when an
// output file cannot be deleted, created, written, closed or synced, and when the source changed
// during the repair.
RepairResult RepairCharacterData(const std::string& path, const std::string& output_folder,
                                 StoreEnv env, bool durable = true);
// The places a repair into `output_folder` may change: the folder's tree.
Fence RepairFence(const std::string& output_folder);

// The repair summary's line about a source cut short: what the file holds and how the record it
// ends inside was filled and kept. Empty when the source held every counted record.
std::string CutShortSummary(const RepairResult& result);

}  // namespace zun
