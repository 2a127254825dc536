// IDDB: TFileIDDB, the store that writes the merged account database ID.DB. It creates the file,
// appends account records one at a time and refuses a name already present (letter case of
// A..Z ignored). ID.DB.idx is read when trusted, never written.
//
// The file's life cycle is DbStore's (always kOutput); AddRecord is refused outside the
// Open/Close bracket. The store assumes that nobody else writes its file while it lives. A
// failing write throws zun::Error naming the file; a refused add answers false.
#pragma once

#include <memory>
#include <string>

#include "db/db_store.h"
#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_env.h"

namespace zun {

class TFileIDDB : public DbStore {
 public:
  // Runs LoadIndex and, when the index file is not trusted, RebuildIndex.
  // With `held`, the database is that held one (no index file is read) and `path` only names it.
  TFileIDDB(std::string path, StoreEnv env,
            IndexFileUse index_use = IndexFileUse::kTrustWhenConsistent,
            std::shared_ptr<HeldDatabase> held = nullptr);
  ~TFileIDDB();

  // Appends the record under a new name; false when the name is present or positioning failed.
  // Requires a successful Open. The caller's record is not changed.
  // With `origin` (see StoreBytes::OriginAt), a held database refers to the record's bytes there.
  bool AddRecord(const TAccountRecord& record, const RecordOrigin* origin = nullptr);

 private:
  bool WriteRecord(int32_t n, const TAccountRecord& record, const RecordOrigin* origin);
  bool LoadIndex();
  void RebuildIndex();
};

}  // namespace zun
