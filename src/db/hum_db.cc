#include "db/hum_db.h"

#include <utility>

#include "db/store_io.h"
#include "util/gbk.h"

namespace zun {

namespace {

constexpr int64_t kRecordSize = TCharIndexRecord::kSize;

void NewHeader(TDbFileHeader& header) { header.SetDescription(Gbk("VOR引擎数据库 2009/11/20")); }

// A record whose slot is in use: not deleted and filed under a name.
bool IsLive(const TCharIndexRecord& record) {
  return record.Deleted() == 0 && !record.KeyName().empty();
}

}  // namespace

TFileHumDB::TFileHumDB(std::string path, StoreMode mode, StoreEnv env,
                       std::shared_ptr<HeldDatabase> held)
    : DbStore(std::move(path), mode, env, NewHeader, std::move(held)) {
  LoadIndex();
}

TFileHumDB::~TFileHumDB() = default;

int TFileHumDB::FindAccount(std::string_view account, std::vector<TQuickIDEntry>& list) const {
  TQuickIDList::Group group = accounts_.FindGroup(account);
  list.insert(list.end(), std::make_move_iterator(group.begin()),
              std::make_move_iterator(group.end()));
  return static_cast<int>(list.size());
}

bool TFileHumDB::ReadRecord(int32_t n, TCharIndexRecord& record) {
  if (n < 0 || !open_) return false;
  // A short read is not detected: the bytes that arrive replace the start of the buffer.
  file_->ReadAt(RecordOffset(kRecordSize, n), record.data(), TCharIndexRecord::kSize);
  return true;
}

void TFileHumDB::OriginOf(int32_t n, const TCharIndexRecord& as_read, RecordOrigin& origin) {
  OriginAt(n < 0 ? -1 : RecordOffset(kRecordSize, n), TCharIndexRecord::kSize, as_read.data(),
           origin);
}

bool TFileHumDB::AddRecord(const TCharIndexRecord& record, const RecordOrigin* origin) {
  if (mode_ == StoreMode::kSource || !open_) return false;
  std::string key = record.KeyName();
  if (FindName(key) >= 0) return false;
  TDbFileHeader saved = header_;
  int32_t n = header_.RecordCount();
  header_.SetRecordCount(NextRecordNumber(n));
  bool written;
  try {
    written = WriteRecord(n, record, /*add_mode=*/true, origin);
  } catch (...) {
    // The file may hold part of the write; the next open reads its header again.
    header_ = saved;
    header_in_sync_ = false;
    throw;
  }
  if (!written) {
    header_ = saved;
    return false;
  }
  names_.AddSorted(key, n);
  accounts_.AddEntry(record.AccountName(), record.CharName(), n);
  return true;
}

bool TFileHumDB::WriteRecord(int32_t n, const TCharIndexRecord& record, bool add_mode,
                             const RecordOrigin* origin) {
  int64_t offset = RecordOffset(kRecordSize, n);
  if (offset < 0) return false;
  // At or past the end of the file the read would find nothing, so it is not made.
  if (add_mode && offset < file_->Size()) {
    TCharIndexRecord present;
    if (file_->ReadAt(offset, present.data(), TCharIndexRecord::kSize) == TCharIndexRecord::kSize &&
        IsLive(present)) {
      return false;
    }
  }
  TCharIndexRecord copy = record;
  copy.SetDeleted(0);
  copy.SetUpdateTime(env_.clock->Now());
  header_.SetUpdateTime(env_.clock->Now());
  file_->WriteAt(0, header_.data(), TDbFileHeader::kSize);
  header_in_sync_ = true;
  WriteRecordBytes(offset, copy.data(), TCharIndexRecord::kSize, origin);
  return true;
}

void TFileHumDB::LoadIndex() {
  names_.Clear();
  accounts_.Clear();
  // The account index is built after the scan, in record order.
  std::vector<TQuickIDEntry> scanned;
  if (Open()) {
    TDbFileHeader db_header;
    if (file_->ReadAt(0, db_header.data(), TDbFileHeader::kSize) == TDbFileHeader::kSize) {
      BufferedReader reader(*file_, kDbHeaderSize, kScanBufferSize);
      TCharIndexRecord record;
      for (int32_t n = 0; n < db_header.RecordCount(); ++n) {
        if (!reader.ReadEntry(record.data(), TCharIndexRecord::kSize)) break;
        names_.Append(record.KeyName(), n);
        scanned.push_back({record.AccountName(), record.CharName(), n});
        env_.host->ProcessEvents();
        if (env_.host->IsTerminating()) {
          Close();
          return;
        }
      }
    }
  }
  Close();
  for (size_t i = 0; i < scanned.size(); ++i) {
    accounts_.AddEntry(scanned[i].account, scanned[i].char_name, scanned[i].record);
    if (i % 100 == 0) env_.host->ProcessEvents();
  }
  names_.Sort();
}

}  // namespace zun
