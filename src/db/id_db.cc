/*
 * Writes the merged account file: AddRecord appends records under names not yet present
 * (case-blind). The constructor takes the names from the index file when LoadIndexFile accepts it
 * against the database header. Otherwise it rebuilds them by scanning the records. Each write
 * stamps the clock time into the record and into the header's LastIndex and LastWriteTime fields
 * before DbStore writes both.
 */
#include "db/id_db.h"

#include <utility>

#include "db/store_io.h"
#include "util/gbk.h"

namespace zun {

namespace {

constexpr int64_t kRecordSize = TAccountRecord::kSize;

// A new ID.DB header has FreeHead -1, unlike Hum.DB's zero.
void NewHeader(TDbFileHeader& header) {
  header.SetDescription(Gbk("Dasu游戏ID数据库文件 2005/04/20"));
  header.SetFreeHead(-1);
}

// The index header's claims that LoadIndexFile checks against the database before trusting the
// file.
IndexFileClaim ClaimOf(const TIndexFileHeader& header) {
  return {true, header.IdRecordCount(), header.IdLastIndex(), header.IdLastWriteTime(),
          header.IdNameCount()};
}

// ID.DB.idx: name entries only, the record number at 12.
constexpr IndexFileLayout kIndexLayout{ClaimOf, kIdIndexEntrySize, 12, TAccountRecord::kSize,
                                       TAccountRecord::kUpdateTime};

}  // namespace

TFileIDDB::TFileIDDB(std::string path, StoreEnv env, IndexFileUse index_use,
                     std::shared_ptr<HeldDatabase> held)
    : DbStore(std::move(path), StoreMode::kOutput, env, NewHeader, std::move(held)) {
  // A held database or kIgnore skips the index file entirely, and a rejected file falls back to
  // the scan.
  if (held_ || index_use == IndexFileUse::kIgnore || !LoadIndex()) RebuildIndex();
}

TFileIDDB::~TFileIDDB() = default;

bool TFileIDDB::AddRecord(const TAccountRecord& record, const RecordOrigin* origin) {
  return AddNamed(
             record.AccountName(), [this] { return AppendSlot(); },
             [&](int32_t n) { return WriteRecord(n, record, origin); })
      .has_value();
}

bool TFileIDDB::WriteRecord(int32_t n, const TAccountRecord& record, const RecordOrigin* origin) {
  int64_t offset = RecordOffset(kRecordSize, n);
  // Returning here, before any header field is set, is what leaves header_ unchanged on a refused
  // add.
  if (offset < 0) return false;
  TAccountRecord copy = record;
  TDateStamp t = env_.clock->Now();
  copy.SetUpdateTime(t);
  header_.SetLastIndex(n);
  header_.SetLastWriteTime(t);
  // FreeHead is forced to -1 whatever the file held, because deleted slots are never reused.
  header_.SetFreeHead(-1);
  WriteHeaderAndRecord(offset, copy.data(), TAccountRecord::kSize, origin);
  return true;
}

bool TFileIDDB::LoadIndex() {
  // A trusted index is taken in file order, unsorted: the file is expected to list its names
  // in ascending order already.
  return LoadIndexFile(kIndexLayout);
}

void TFileIDDB::RebuildIndex() {
  names_.Clear();
  TAccountRecord record;
  const bool whole = ScanRecords(record.data(), kRecordSize, TAccountRecord::kSize, [&](int32_t n) {
    std::string name = record.AccountName();
    // Empty names are skipped, but deleted records with names are still indexed.
    if (!name.empty()) names_.Append(std::move(name), n);
  });
  // Only a whole scan is sorted.
  if (whole) names_.Sort();
}

}  // namespace zun
