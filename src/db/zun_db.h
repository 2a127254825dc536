// The Zun.DB store: TFileDB (module HumDB) keeps a character data database Zun.DB, with its
// optional index file Zun.DB.idx (read when trusted, never written) and its list of free record
// slots.
//
// The file's life cycle is DbStore's (read-only in kSource mode); outside the open/Close bracket
// reads and writes are refused. The store assumes that nobody else writes its file while it
// lives. Creating the store reads only the 28-byte prefix of each record, so its memory grows with
// the number of names, not with the size of the file. A failing write throws zun::Error naming the
// file; a refused add or update answers false.
// After DeferWrites() reads see the held writes all along.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "db/db_store.h"
#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_env.h"

namespace zun {

class TFileDB : public DbStore {
 public:
  // Runs LoadIndex and, when the index file is not trusted, RebuildIndex. kOutput creates a
  // missing file; kSource opens read-only and treats a missing file as empty. With `held`, the
  // database is that held one (never a file; no index file is read) and `path` only names it.
  TFileDB(std::string path, StoreMode mode, StoreEnv env,
          IndexFileUse index_use = IndexFileUse::kTrustWhenConsistent,
          std::shared_ptr<HeldDatabase> held = nullptr);
  ~TFileDB();

  // Reads the record filed at `position` of the name index; answers its record number, or -1
  // when positioning fails. `position` must be a FindName result of 0 or more. With `head` less
  // than a record, only the record's first `head` bytes are read (from kPrefixSize on) and the
  // rest of `record` is zeros: for a caller that looks at no field past them.
  int32_t GetRecordAt(int position, TCharDataRecord& record, size_t head = TCharDataRecord::kSize);
  // Rewrites the record filed at `position` in place (stamping its prefix and the caller's
  // Deleted and UpdateTime as AddRecord does); false for a position outside the index. With
  // `head` less than a record, only its first `head` bytes are written and the file keeps the
  // rest of the record as it was.
  bool UpdateRecordAt(int position, TCharDataRecord& record, size_t head = TCharDataRecord::kSize);
  // Stores the record under a new KeyName, reusing the first free slot or appending. Sets the
  // caller's Deleted to 0 and UpdateTime to the time written. With `origin` (see OriginOf), a
  // held database refers to the record's bytes there instead of holding them.
  bool AddRecord(TCharDataRecord& record, const RecordOrigin* origin = nullptr);
  // Where the record filed at `position`, just read whole as `as_read`, has its bytes.
  void OriginOf(int position, const TCharDataRecord& as_read, RecordOrigin& origin);

  const std::deque<int32_t>& free_list() const { return free_list_; }

 private:
  bool ReadRecord(int32_t n, TCharDataRecord& record, size_t head = TCharDataRecord::kSize);
  bool WriteRecord(int32_t n, TCharDataRecord& record, bool add_mode,
                   size_t head = TCharDataRecord::kSize, const RecordOrigin* origin = nullptr);
  bool LoadIndex();
  void RebuildIndex();

  std::deque<int32_t> free_list_;
};

}  // namespace zun
