// HumDB: TFileHumDB, the store of a character index database Hum.DB. There is no index file:
// creating the store scans the whole file into the name index (KeyName, letter case of A..Z
// ignored) and the account index (AccountName, exact).
//
// The file's life cycle is DbStore's (read-only in kSource mode); outside the open/Close bracket
// reads and adds are refused. The store assumes that nobody else writes its file while it lives.
// A failing write throws zun::Error naming the file; a refused add answers false.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/db_store.h"
#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_env.h"

namespace zun {

class TFileHumDB : public DbStore {
 public:
  // Runs LoadIndex. In kOutput mode a missing file is created; in kSource mode the file is opened
  // read-only and a missing file is an empty database.
  // With `held`, the database is that held one and `path` only names it.
  TFileHumDB(std::string path, StoreMode mode, StoreEnv env,
             std::shared_ptr<HeldDatabase> held = nullptr);
  ~TFileHumDB();

  // Appends the account's characters (exact, case-sensitive account match) to `list`, in the
  // order of the file and then of later adds; answers the list's new count.
  int FindAccount(std::string_view account, std::vector<TQuickIDEntry>& list) const;
  // Reads record n; false for n < 0, a failed positioning or no open file. Past the end of the
  // file the buffer keeps what it held.
  bool ReadRecord(int32_t n, TCharIndexRecord& record);
  // Appends the record under a new KeyName; false for a taken name, a failed positioning or a
  // live record at the append position. The caller's record is not changed.
  bool AddRecord(const TCharIndexRecord& record, const RecordOrigin* origin = nullptr);
  // Where record n, just read as `as_read`, has its bytes (see TFileDB::OriginOf).
  void OriginOf(int32_t n, const TCharIndexRecord& as_read, RecordOrigin& origin);

 private:
  bool WriteRecord(int32_t n, const TCharIndexRecord& record, bool add_mode,
                   const RecordOrigin* origin);
  void LoadIndex();

  TQuickIDList accounts_;
};

}  // namespace zun
