// Check and repair of one character data database (Zun.DB): the check looks for records that a
// merge cannot handle; the repair writes a cleaned copy (Zun.db) with a matching character index
// database (Hum.db). Neither ever writes the source file: it is opened read-only.
#pragma once

#include <cstdint>
#include <string>

#include "db/store_env.h"

namespace zun {

enum class CheckOutcome {
  kNothing,  // empty path or no file there: nothing was checked
  kClean,    // no invalid record (a file shorter than its header holds none)
  kInvalid,  // an invalid record was found; the scan stopped at it
};

// Why a live record is invalid for a merge.
enum class InvalidReason {
  kEmptyCharName,        // CharName is empty
  kLevelWithoutAccount,  // Level is not 0 while AccountName is empty
};

struct CheckResult {
  CheckOutcome outcome = CheckOutcome::kNothing;
  // kInvalid only: the first invalid record, its number (record n starts at 124 + 6987 * n),
  // why it is invalid, and its CharName (GBK) and Level as read.
  int32_t record = -1;
  InvalidReason reason = InvalidReason::kEmptyCharName;
  std::string char_name;
  uint16_t level = 0;
};

// Reads the Zun.DB at `path` record by record, up to its header's RecordCount or the end of the
// file, and stops at the first live record whose CharName is empty or whose Level is not 0
// while its AccountName is empty. A record cut short by the end of the file is tested with the
// bytes it lacks taken from the record before it (zero for the first).
// Throws zun::Error naming the path and the reason when something exists there but cannot be
// opened or read: a folder, a FIFO or device (never waited on), a file without permission.
CheckResult CheckCharacterData(const std::string& path);

struct RepairResult {
  int64_t records_read = 0;  // records that arrived from the source, a partial last one included
  int64_t kept = 0;          // written to both new files
  int64_t dropped_deleted = 0;
  int64_t dropped_empty_char_name = 0;  // live, CharName empty
  int64_t dropped_empty_account = 0;    // live, CharName set, AccountName empty (any Level)
  // Kept by the rules but refused by the new Zun.db: in practice a KeyName already stored
  // (in any letter case of A..Z). Left out of both new files.
  int64_t dropped_duplicate_key = 0;

  int64_t dropped() const {
    return dropped_deleted + dropped_empty_char_name + dropped_empty_account +
           dropped_duplicate_key;
  }
};

// Copies every live record of the Zun.DB at `path` that has a CharName and an AccountName into
// a new `output_folder` + "Zun.db", and a character index record built from it into a new
// `output_folder` + "Hum.db". `output_folder` is "" or ends with "/". Existing Zun.db and Hum.db
// there are replaced; other files in the folder are not touched. Every stamp comes from
// env.clock, so a FixedClock makes the output the same byte for byte from run to run.
//
// The repair locks the output folder (os::FolderLock) before it deletes anything: a second
// repair into the same folder, in this process or another, is refused with zun::Error naming the
// folder. Before it answers, both output files are closed (checked) and, with `durable`, forced
// to stable storage with their folder; then the source is checked to have held still (size,
// modification time and header as at the start), since a game server that still writes it makes
// the copy the copy of no consistent state.
//
// Throws zun::Error naming the file and the reason when the source cannot be opened or read
// (before anything in the output folder is deleted or created), when the source is one of the
// two output files, the output folder is the source's folder or lies inside it, or the output
// folder does not exist (nothing deleted or created either), when the folder is locked, when an
// output file cannot be deleted, created, written, closed or synced, and when the source changed
// during the repair.
RepairResult RepairCharacterData(const std::string& path, const std::string& output_folder,
                                 StoreEnv env, bool durable = true);

}  // namespace zun
