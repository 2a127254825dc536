#include "db/zun_db.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "db/store_io.h"
#include "util/gbk.h"

namespace zun {

namespace {

constexpr int64_t kRecordSize = TCharDataRecord::kSize;

void NewHeader(TDbFileHeader& header) { header.SetDescription(Gbk("VOR引擎数据库 2009/11/20")); }

// The only Description under which Zun.DB.idx is taken; compared byte for byte.
const std::string& IndexDescription() {
  static const std::string text = Gbk("VOR数据库索引文件 2009/01/20");
  return text;
}

}  // namespace

TFileDB::TFileDB(std::string path, StoreMode mode, StoreEnv env, IndexFileUse index_use,
                 std::shared_ptr<HeldDatabase> held)
    : DbStore(std::move(path), mode, env, NewHeader, std::move(held)), index_path_(path_ + ".idx") {
  if (held_ || index_use == IndexFileUse::kIgnore || !LoadIndex()) RebuildIndex();
}

TFileDB::~TFileDB() = default;

namespace {

// A head of a record holds at least the prefix the store manages, and no more than the record.
size_t CheckedHead(size_t head) {
  return std::clamp(head, TCharDataRecord::kPrefixSize, TCharDataRecord::kSize);
}

}  // namespace

bool TFileDB::ReadRecord(int32_t n, TCharDataRecord& record, size_t head) {
  int64_t offset = RecordOffset(kRecordSize, n);
  if (offset < 0 || !open_) return false;
  head = CheckedHead(head);
  if (head < TCharDataRecord::kSize) record.Clear();
  // A short read is not detected: the bytes that arrive replace the start of the buffer.
  file_->ReadAt(offset, record.data(), head);
  return true;
}

int32_t TFileDB::GetRecordAt(int position, TCharDataRecord& record, size_t head) {
  int32_t n = names_.RecordAt(position);
  return ReadRecord(n, record, head) ? n : -1;
}

bool TFileDB::UpdateRecordAt(int position, TCharDataRecord& record, size_t head) {
  if (mode_ == StoreMode::kSource || !open_) return false;
  if (position < 0 || position >= names_.Count()) return false;
  return WriteRecord(names_.RecordAt(position), record, /*add_mode=*/false, head);
}

void TFileDB::OriginOf(int position, const TCharDataRecord& as_read, RecordOrigin& origin) {
  OriginAt(RecordOffset(kRecordSize, names_.RecordAt(position)), TCharDataRecord::kSize,
           as_read.data(), origin);
}

bool TFileDB::AddRecord(TCharDataRecord& record, const RecordOrigin* origin) {
  if (mode_ == StoreMode::kSource || !open_) return false;
  std::string key = record.KeyName();
  if (FindName(key) >= 0) return false;
  TDbFileHeader saved = header_;
  int32_t n;
  if (!free_list_.empty()) {
    // A slot taken from the free list is not put back when the write is refused: it is either
    // in use after all or cannot be positioned.
    n = free_list_.front();
    free_list_.pop_front();
  } else {
    n = header_.RecordCount();
    header_.SetRecordCount(NextRecordNumber(n));
  }
  bool written;
  try {
    written = WriteRecord(n, record, /*add_mode=*/true, TCharDataRecord::kSize, origin);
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
  return true;
}

bool TFileDB::WriteRecord(int32_t n, TCharDataRecord& record, bool add_mode, size_t head,
                          const RecordOrigin* origin) {
  int64_t offset = RecordOffset(kRecordSize, n);
  if (offset < 0) return false;
  TDateStamp t = env_.clock->Now();
  // At or past the end of the file the read would find nothing, so it is not made.
  if (add_mode && offset < file_->Size()) {
    TCharDataRecord present;
    if (file_->ReadAt(offset, present.data(), TCharDataRecord::kSize) == TCharDataRecord::kSize &&
        present.Deleted() == 0 && !present.KeyName().empty()) {
      return false;
    }
  }
  record.SetDeleted(0);
  record.SetUpdateTime(env_.clock->Now());
  header_.SetLastIndex(n);
  header_.SetLastWriteTime(t);
  header_.SetUpdateTime(env_.clock->Now());
  file_->WriteAt(0, header_.data(), TDbFileHeader::kSize);
  header_in_sync_ = true;
  WriteRecordBytes(offset, record.data(), CheckedHead(head), origin);
  return true;
}

bool TFileDB::LoadIndex() {
  TIndexFileHeader index_header;
  std::unique_ptr<os::File> index;
  if (os::FileExists(index_path_)) index = os::File::Open(index_path_, os::File::Mode::kRead);
  bool trusted = index != nullptr;
  if (trusted) index->ReadAt(0, index_header.data(), TIndexFileHeader::kSize);
  // A missing source database is an empty one: there is nothing an index could describe.
  if (trusted && mode_ == StoreMode::kSource && !os::FileExists(path_)) trusted = false;

  if (trusted) {
    if (Open()) {
      TDbFileHeader db_header;
      if (file_->ReadAt(0, db_header.data(), TDbFileHeader::kSize) < TDbFileHeader::kSize) {
        trusted = false;
      } else if (index_header.ZunRecordCount() != db_header.RecordCount() ||
                 index_header.ZunDescription() != IndexDescription() ||
                 index_header.ZunLastIndex() != db_header.LastIndex()) {
        trusted = false;
      } else if (index_header.ZunLastIndex() >= 0) {
        TCharDataRecord last;
        int64_t offset = RecordOffset(kRecordSize, index_header.ZunLastIndex());
        if (file_->ReadAt(offset, last.data(), TCharDataRecord::kSize) == TCharDataRecord::kSize &&
            index_header.ZunLastWriteTime() != last.UpdateTime()) {
          trusted = false;
        }
      }
    }
    Close();
  }

  if (trusted) {
    // The free-slot entries follow the name entries directly.
    BufferedReader reader(*index, TIndexFileHeader::kSize, kScanBufferSize);
    uint8_t entry[kZunIndexEntrySize];
    for (int32_t i = 0; trusted && i < index_header.ZunNameCount(); ++i) {
      if (!reader.ReadEntry(entry, kZunIndexEntrySize)) {
        trusted = false;
      } else {
        names_.Append(ReadCounted(entry, 0), DecodeInt32(entry + 16));
      }
    }
    for (int32_t i = 0; trusted && i < index_header.ZunFreeCount(); ++i) {
      if (!reader.ReadEntry(entry, kZunFreeEntrySize)) {
        trusted = false;
      } else {
        free_list_.push_back(DecodeInt32(entry));
      }
    }
  }
  index.reset();
  if (trusted) {
    names_.Sort();
  } else {
    names_.Clear();
    free_list_.clear();
  }
  return trusted;
}

void TFileDB::RebuildIndex() {
  names_.Clear();
  free_list_.clear();
  if (Open()) {
    TDbFileHeader db_header;
    if (file_->ReadAt(0, db_header.data(), TDbFileHeader::kSize) == TDbFileHeader::kSize) {
      // Only the prefix of each record is needed to build the index (a KeyName length byte past
      // the field's capacity reads on to the end of the prefix), and only the prefix is read:
      // the rest of a record is read once, by whoever reads the record itself, so a merge reads
      // each source record once and not a second time for its name. The scan ends at the first
      // record whose prefix the file does not hold in full.
      uint8_t prefix[TCharDataRecord::kPrefixSize];
      for (int32_t n = 0; n < db_header.RecordCount(); ++n) {
        if (file_->ReadAt(RecordOffset(kRecordSize, n), prefix, sizeof prefix) < sizeof prefix) {
          break;
        }
        std::string key = ReadCounted(prefix, TCharDataRecord::kKeyName);
        if (prefix[TCharDataRecord::kDeleted] != 0 || key.empty()) {
          free_list_.push_back(n);
        } else {
          names_.Append(std::move(key), n);
        }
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
