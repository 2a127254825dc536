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

IndexFileClaim ClaimOf(const TIndexFileHeader& header) {
  return {header.ZunDescription() == IndexDescription(), header.ZunRecordCount(),
          header.ZunLastIndex(), header.ZunLastWriteTime(), header.ZunNameCount()};
}

// Zun.DB.idx: the name entries, the record number at 16, then the free slots.
constexpr IndexFileLayout kIndexLayout{ClaimOf, kZunIndexEntrySize, 16, TCharDataRecord::kSize,
                                       TCharDataRecord::kUpdateTime};

}  // namespace

TFileDB::TFileDB(std::string path, StoreMode mode, StoreEnv env, IndexFileUse index_use,
                 std::shared_ptr<HeldDatabase> held)
    : DbStore(std::move(path), mode, env, NewHeader, std::move(held)) {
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
  const auto slot = [this] {
    if (free_list_.empty()) return AppendSlot();
    // A slot taken from the free list is not put back when the write is refused: it is either
    // in use after all or cannot be positioned.
    const int32_t n = free_list_.front();
    free_list_.pop_front();
    return n;
  };
  return AddNamed(record.KeyName(), slot,
                  [&](int32_t n) {
                    return WriteRecord(n, record, /*add_mode=*/true, TCharDataRecord::kSize,
                                       origin);
                  })
      .has_value();
}

bool TFileDB::WriteRecord(int32_t n, TCharDataRecord& record, bool add_mode, size_t head,
                          const RecordOrigin* origin) {
  int64_t offset = RecordOffset(kRecordSize, n);
  if (offset < 0) return false;
  TDateStamp t = env_.clock->Now();
  if (add_mode && LiveRecordAt<TCharDataRecord>(offset)) return false;
  record.SetDeleted(0);
  record.SetUpdateTime(env_.clock->Now());
  header_.SetLastIndex(n);
  header_.SetLastWriteTime(t);
  WriteHeaderAndRecord(offset, record.data(), CheckedHead(head), origin);
  return true;
}

bool TFileDB::LoadIndex() {
  // The free-slot entries follow the name entries directly.
  const bool trusted =
      LoadIndexFile(kIndexLayout, [this](BufferedReader<>& reader, const TIndexFileHeader& header) {
        uint8_t entry[kZunFreeEntrySize];
        for (int32_t i = 0; i < header.ZunFreeCount(); ++i) {
          if (!reader.ReadEntry(entry, kZunFreeEntrySize)) return false;
          free_list_.push_back(DecodeInt32(entry));
        }
        return true;
      });
  if (trusted) {
    names_.Sort();
  } else {
    free_list_.clear();
  }
  return trusted;
}

void TFileDB::RebuildIndex() {
  names_.Clear();
  free_list_.clear();
  // Only the prefix of each record is needed to build the index (a KeyName length byte past the
  // field's capacity reads on to the end of the prefix), and only the prefix is read: the rest of
  // a record is read once, by whoever reads the record itself, so a merge reads each source
  // record once and not a second time for its name. The scan ends at the first record whose
  // prefix the file does not hold in full.
  uint8_t prefix[TCharDataRecord::kPrefixSize];
  const bool whole = ScanRecords(prefix, kRecordSize, sizeof prefix, [&](int32_t n) {
    std::string key = ReadCounted(prefix, TCharDataRecord::kKeyName);
    if (prefix[TCharDataRecord::kDeleted] != 0 || key.empty()) {
      free_list_.push_back(n);
    } else {
      names_.Append(std::move(key), n);
    }
  });
  if (whole) names_.Sort();
}

}  // namespace zun
