/*
 * Keeps the character index file's two in-memory indexes, a case-blind name index and an exact
 * account index, and keeps them in step with the file. The constructor scans every record once and
 * fills both indexes. AddRecord reserves a KeyName through AddNamed, writes a stamped copy at the
 * append slot, and only then adds the account entry. FindAccount copies one account's group out of
 * that index. All file access goes through DbStore's offset, scan and header-plus-record helpers.
 */
#include "db/hum_db.h"

#include <optional>
#include <utility>

#include "db/store_io.h"
#include "util/gbk.h"

namespace zun {

namespace {

// Passed as the stride to RecordOffset and ScanRecords, so record n starts after the header at n *
// kSize.
constexpr int64_t kRecordSize = TCharIndexRecord::kSize;

// Handed to DbStore to fill a new file's header; it sets only the description, so every other
// header field stays zero.
void NewHeader(TDbFileHeader& header) { header.SetDescription(Gbk("VOR引擎数据库 2009/11/20")); }

}  // namespace

TFileHumDB::TFileHumDB(std::string path, StoreMode mode, StoreEnv env,
                       std::shared_ptr<HeldDatabase> held)
    : DbStore(std::move(path), mode, env, NewHeader, std::move(held)) {
  // Runs before any Open, so both indexes are ready as soon as the store is built.
  LoadIndex();
}

TFileHumDB::~TFileHumDB() = default;

int TFileHumDB::FindAccount(std::string_view account, std::vector<TQuickIDEntry>& list) const {
  TQuickIDList::Group group = accounts_.FindGroup(account);
  // FindGroup returns its own copies, so moving them out is enough; entries already in `list`
  // stay, and the count returned includes them.
  list.insert(list.end(), std::make_move_iterator(group.begin()),
              std::make_move_iterator(group.end()));
  return static_cast<int>(list.size());
}

bool TFileHumDB::ReadRecord(int32_t n, TCharIndexRecord& record) {
  // A negative n is refused before RecordOffset can compute an offset for it.
  if (n < 0 || !open_) return false;
  // A short read is not detected: the bytes that arrive replace the start of the buffer.
  file_->ReadAt(RecordOffset(kRecordSize, n), record.data(), TCharIndexRecord::kSize);
  // True even past the end of the file, where the buffer keeps its old bytes.
  return true;
}

void TFileHumDB::OriginOf(int32_t n, const TCharIndexRecord& as_read, RecordOrigin& origin) {
  // A negative n is passed on as offset -1 rather than run through RecordOffset.
  OriginAt(n < 0 ? -1 : RecordOffset(kRecordSize, n), TCharIndexRecord::kSize, as_read.data(),
           origin);
}

bool TFileHumDB::AddRecord(const TCharIndexRecord& record, const RecordOrigin* origin) {
  // AddNamed yields a number only when the name was free and the write succeeded. A refused add
  // therefore returns before the account index is touched.
  const std::optional<int32_t> n = AddNamed(
      record.KeyName(), [this] { return AppendSlot(); },
      [&](int32_t n) { return WriteRecord(n, record, /*add_mode=*/true, origin); });
  if (!n) return false;
  accounts_.AddEntry(record.AccountName(), record.CharName(), *n);
  return true;
}

bool TFileHumDB::WriteRecord(int32_t n, const TCharIndexRecord& record, bool add_mode,
                             const RecordOrigin* origin) {
  int64_t offset = RecordOffset(kRecordSize, n);
  if (offset < 0) return false;
  // Only a live record blocks an add; a deleted or nameless record at the append slot is
  // overwritten.
  if (add_mode && LiveRecordAt<TCharIndexRecord>(offset)) return false;
  TCharIndexRecord copy = record;
  // Whatever Deleted value the caller gave, for example 3, is written as 0.
  copy.SetDeleted(0);
  copy.SetUpdateTime(env_.clock->Now());
  WriteHeaderAndRecord(offset, copy.data(), TCharIndexRecord::kSize, origin);
  return true;
}

void TFileHumDB::LoadIndex() {
  names_.Clear();
  accounts_.Clear();
  // The account index is built after the scan, in record order.
  std::vector<TQuickIDEntry> scanned;
  TCharIndexRecord record;
  const bool whole =
      ScanRecords(record.data(), kRecordSize, TCharIndexRecord::kSize, [&](int32_t n) {
        names_.Append(record.KeyName(), n);
        scanned.push_back({record.AccountName(), record.CharName(), n});
      });
  // After a scan cut short, the account index stays empty and the name index is left unsorted.
  if (!whole) return;
  for (size_t i = 0; i < scanned.size(); ++i) {
    accounts_.AddEntry(scanned[i].account, scanned[i].char_name, scanned[i].record);
    // Yields at i = 0, 100, 200, …, so 201 entries give 3 extra yields on top of the scan's own.
    if (i % 100 == 0) env_.host->ProcessEvents();
  }
  names_.Sort();
}

}  // namespace zun
