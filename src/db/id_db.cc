#include "db/id_db.h"

#include <utility>

#include "db/store_io.h"
#include "util/gbk.h"

namespace zun {

namespace {

constexpr int64_t kRecordSize = TAccountRecord::kSize;

void NewHeader(TDbFileHeader& header) {
  header.SetDescription(Gbk("Dasu游戏ID数据库文件 2005/04/20"));
  header.SetFreeHead(-1);
}

}  // namespace

TFileIDDB::TFileIDDB(std::string path, StoreEnv env, IndexFileUse index_use,
                     std::shared_ptr<HeldDatabase> held)
    : DbStore(std::move(path), StoreMode::kOutput, env, NewHeader, std::move(held)),
      index_path_(path_ + ".idx") {
  if (held_ || index_use == IndexFileUse::kIgnore || !LoadIndex()) RebuildIndex();
}

TFileIDDB::~TFileIDDB() = default;

bool TFileIDDB::AddRecord(const TAccountRecord& record, const RecordOrigin* origin) {
  if (!open_) return false;
  std::string name = record.AccountName();
  if (FindName(name) >= 0) return false;
  TDbFileHeader saved = header_;
  int32_t n = header_.RecordCount();
  header_.SetRecordCount(NextRecordNumber(n));
  bool written;
  try {
    written = WriteRecord(n, record, origin);
  } catch (...) {
    // The file may hold part of the write; the next Open reads its header again.
    header_ = saved;
    header_in_sync_ = false;
    throw;
  }
  if (!written) {
    header_ = saved;
    return false;
  }
  names_.AddSorted(name, n);
  return true;
}

bool TFileIDDB::WriteRecord(int32_t n, const TAccountRecord& record, const RecordOrigin* origin) {
  int64_t offset = RecordOffset(kRecordSize, n);
  if (offset < 0) return false;
  TAccountRecord copy = record;
  TDateStamp t = env_.clock->Now();
  copy.SetUpdateTime(t);
  header_.SetLastIndex(n);
  header_.SetLastWriteTime(t);
  header_.SetFreeHead(-1);
  header_.SetUpdateTime(env_.clock->Now());
  file_->WriteAt(0, header_.data(), TDbFileHeader::kSize);
  header_in_sync_ = true;
  WriteRecordBytes(offset, copy.data(), TAccountRecord::kSize, origin);
  return true;
}

bool TFileIDDB::LoadIndex() {
  TIndexFileHeader index_header;
  std::unique_ptr<os::File> index;
  if (os::FileExists(index_path_)) index = os::File::Open(index_path_, os::File::Mode::kRead);
  bool trusted = index != nullptr;
  if (trusted) index->ReadAt(0, index_header.data(), TIndexFileHeader::kSize);

  if (trusted) {
    if (Open()) {
      TDbFileHeader db_header;
      if (file_->ReadAt(0, db_header.data(), TDbFileHeader::kSize) < TDbFileHeader::kSize) {
        trusted = false;
      } else if (index_header.IdRecordCount() != db_header.RecordCount() ||
                 index_header.IdLastIndex() != db_header.LastIndex()) {
        trusted = false;
      } else if (index_header.IdLastIndex() >= 0) {
        TAccountRecord last;
        int64_t offset = RecordOffset(kRecordSize, index_header.IdLastIndex());
        if (file_->ReadAt(offset, last.data(), TAccountRecord::kSize) == TAccountRecord::kSize &&
            index_header.IdLastWriteTime() != last.UpdateTime()) {
          trusted = false;
        }
      }
    }
    Close();
  }

  if (trusted) {
    BufferedReader reader(*index, TIndexFileHeader::kSize, kScanBufferSize);
    uint8_t entry[kIdIndexEntrySize];
    for (int32_t i = 0; i < index_header.IdNameCount(); ++i) {
      if (!reader.ReadEntry(entry, sizeof entry)) {
        trusted = false;
        break;
      }
      names_.Append(ReadCounted(entry, 0), DecodeInt32(entry + 12));
    }
  }
  index.reset();
  // A trusted index is taken in file order, unsorted: the file is expected to list its names
  // in ascending order already.
  if (!trusted) names_.Clear();
  return trusted;
}

void TFileIDDB::RebuildIndex() {
  names_.Clear();
  if (Open()) {
    TDbFileHeader db_header;
    if (file_->ReadAt(0, db_header.data(), TDbFileHeader::kSize) == TDbFileHeader::kSize) {
      BufferedReader reader(*file_, kDbHeaderSize, kScanBufferSize);
      TAccountRecord record;
      for (int32_t n = 0; n < db_header.RecordCount(); ++n) {
        if (!reader.ReadEntry(record.data(), TAccountRecord::kSize)) break;
        std::string name = record.AccountName();
        if (!name.empty()) names_.Append(std::move(name), n);
        env_.host->ProcessEvents();
        if (env_.host->IsTerminating()) {
          Close();
          return;
        }
      }
    }
  }
  Close();
  names_.Sort();
}

}  // namespace zun
