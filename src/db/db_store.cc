/*
 * Implements the store's file handling around one shared flag, header_in_sync_, which says whether
 * header_ still equals the file's first bytes. Open and OpenExisting take the file once (or share
 * a held database) and reread the header only when that flag is false. LoadIndexFile and
 * ScanRecords fill the name index, either from the index file when it matches the database or by
 * reading the records. WriteHeaderAndRecord rewrites the header before each record. Flush and
 * AddNamed clear the flag when a write may have landed only in part. CloseFile releases the file
 * and, for an output store with a digest book, hashes the final bytes.
 */
#include "db/db_store.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "db/store_file.h"
#include "db/store_io.h"
#include "util/bytes.h"
#include "util/counted_string.h"
#include "util/error.h"
#include "util/host.h"
#include "util/os.h"
#include "util/sha256.h"
#include "util/written_digests.h"

namespace zun {

namespace {

// The digest of a store's whole file, read once front to back after its last write. A store
// rewrites its header (the record count, the times) with every add and changes records in
// place, so the first bytes of its file are final only after its last write: a digest taken
// while writing would need the whole file held in memory. Pending events are handed to `host`
// between blocks: a large character database takes a good part of a second.
std::array<uint8_t, 32> DigestStoreFile(StoreBytes& file, Host* host) {
  Sha256 sha;
  std::vector<uint8_t> buffer(1 << 20);
  const int64_t size = file.Size();
  // Reads in 1 MiB blocks up to the size the file reports, so memory stays bounded however large
  // the database is.
  for (int64_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(size - at, buffer.size()));
    const size_t got = file.ReadAt(at, buffer.data(), want);
    // A read of zero bytes before that size means the file is shorter than it claims; without this
    // check the loop would never end.
    if (got == 0) throw Error("读取文件失败: " + file.path() + " (文件比写入的短)");
    sha.Update(buffer.data(), got);
    at += static_cast<int64_t>(got);
    // The host is optional; with none, the hash runs without yielding.
    if (host) host->ProcessEvents();
  }
  return sha.Finish();
}

}  // namespace

DbStore::DbStore(std::string path, StoreMode mode, StoreEnv env, void (*new_header)(TDbFileHeader&),
                 std::shared_ptr<HeldDatabase> held)
    : path_(std::move(path)),
      mode_(mode),
      env_(env),
      held_(std::move(held)),
      new_header_(new_header) {}

DbStore::~DbStore() = default;

// A held database exists once it has been created, whatever is at path_ on disk.
bool DbStore::Exists() const { return held_ ? held_->created() : env_.files->FileExists(path_); }

bool DbStore::OpenFile(os::File::Mode mode) {
  if (held_) {
    // Creating only marks the held database as created; its bytes are shared through file_ and
    // never go to disk, so DeferWrites is not applied to them.
    if (mode == os::File::Mode::kCreate) held_->Create();
    file_ = held_;
    return true;
  }
  auto file = env_.files->Open(path_, mode);
  if (!file) return false;
  file_ = std::make_unique<StoreFile>(std::move(file));
  // defer_writes_ outlives file_, so a file reopened after CloseFile defers its writes again.
  if (defer_writes_) file_->DeferWrites();
  return true;
}

bool DbStore::Open() {
  // A source store never reaches the create branch below, so it can never make or write a file.
  if (mode_ == StoreMode::kSource) return OpenExisting();
  open_ = false;
  if (file_) {
    // The file is kept from an earlier open; its header is reread only when a failed write left it
    // out of step.
    if (!header_in_sync_) header_in_sync_ = ReadStoreHeader(*file_, header_, false);
  } else if (Exists()) {
    if (!OpenFile(os::File::Mode::kReadWrite)) return false;
    header_in_sync_ = ReadStoreHeader(*file_, header_, false);
  } else {
    if (!OpenFile(os::File::Mode::kCreate)) return false;
    // A new file gets a fresh description, a count of zero and a zeroed reserved field. It is
    // written at once, so the file holds a whole header before any record.
    new_header_(header_);
    header_.SetRecordCount(0);
    header_.SetReserved108(0);
    file_->WriteAt(0, header_.data(), TDbFileHeader::kSize);
    header_in_sync_ = true;
  }
  open_ = true;
  return true;
}

bool DbStore::OpenExisting() {
  open_ = false;
  if (!file_) {
    if (!Exists()) return false;
    if (!OpenFile(mode_ == StoreMode::kSource ? os::File::Mode::kRead
                                              : os::File::Mode::kReadWrite)) {
      return false;
    }
  }
  // The true argument takes the header only when all of its bytes arrive, as declared for
  // OpenExisting.
  if (!header_in_sync_) header_in_sync_ = ReadStoreHeader(*file_, header_, true);
  open_ = true;
  return true;
}

void DbStore::OriginAt(int64_t offset, size_t n, const void* as_read, RecordOrigin& origin) {
  if (file_ && offset >= 0) {
    file_->OriginAt(offset, n, as_read, origin);
  } else {
    // With no file, or with a negative offset, the origin is n zero bytes.
    origin.SetNone(n);
  }
}

bool DbStore::LoadIndexFile(
    const IndexFileLayout& layout,
    const std::function<bool(BufferedReader<>&, const TIndexFileHeader&)>& more) {
  const std::string index_path = path_ + ".idx";
  TIndexFileHeader index_header;
  std::unique_ptr<os::File> index;
  if (env_.files->FileExists(index_path)) {
    index = env_.files->Open(index_path, os::File::Mode::kRead);
  }
  // From here on, trusted is false as soon as any check fails, and later steps then skip their
  // work.
  bool trusted = index != nullptr;
  if (trusted) index->ReadAt(0, index_header.data(), TIndexFileHeader::kSize);
  // A missing source database is an empty one: there is nothing an index could describe.
  if (trusted && mode_ == StoreMode::kSource && !env_.files->FileExists(path_)) trusted = false;
  const IndexFileClaim claim = layout.claim(index_header);

  if (trusted) {
    // In kOutput mode this Open creates a missing database with an empty header before the
    // comparison.
    if (Open()) {
      TDbFileHeader db_header;
      if (file_->ReadAt(0, db_header.data(), TDbFileHeader::kSize) < TDbFileHeader::kSize) {
        trusted = false;
      } else if (claim.record_count != db_header.RecordCount() || !claim.own_description ||
                 claim.last_index != db_header.LastIndex()) {
        trusted = false;
      } else if (claim.last_index >= 0) {
        std::vector<uint8_t> last(layout.record_size);
        const int64_t offset =
            RecordOffset(static_cast<int64_t>(layout.record_size), claim.last_index);
        if (file_->ReadAt(offset, last.data(), last.size()) == last.size() &&
            claim.last_write_time != DecodeDouble(last.data() + layout.update_time_at)) {
          trusted = false;
        }
      }
    }
    // Close only ends the bracket: the file stays open for the scan or the adds that follow.
    Close();
  }

  if (trusted) {
    // Entries are read just after the index header, in file order. Append keeps that order without
    // sorting it.
    BufferedReader reader(*index, TIndexFileHeader::kSize, kScanBufferSize);
    std::vector<uint8_t> entry(layout.entry_size);
    for (int32_t i = 0; trusted && i < claim.name_count; ++i) {
      if (!reader.ReadEntry(entry.data(), entry.size())) {
        trusted = false;
      } else {
        names_.Append(ReadCounted(entry, 0), DecodeInt32(entry.data() + layout.number_at));
      }
    }
    if (trusted && more) trusted = more(reader, index_header);
  }
  // The index handle is released before the function returns, whether or not the index was taken.
  index.reset();
  // A load that fails partway leaves no partial name index behind.
  if (!trusted) names_.Clear();
  return trusted;
}

bool DbStore::ScanRecords(uint8_t* buffer, size_t record_size, size_t head,
                          const std::function<void(int32_t n)>& each) {
  if (Open()) {
    TDbFileHeader db_header;
    if (file_->ReadAt(0, db_header.data(), TDbFileHeader::kSize) == TDbFileHeader::kSize) {
      std::optional<BufferedReader<StoreBytes>> whole;
      // Whole records stream through one buffer that starts after the database header. With a
      // shorter head, each record is read with its own ReadAt at its own offset.
      if (head == record_size) whole.emplace(*file_, kDbHeaderSize, kScanBufferSize);
      // The count comes from the header just read from the file, not from header_.
      for (int32_t n = 0; n < db_header.RecordCount(); ++n) {
        const bool read = whole ? whole->ReadEntry(buffer, head)
                                : file_->ReadAt(RecordOffset(static_cast<int64_t>(record_size), n),
                                                buffer, head) == head;
        if (!read) break;
        each(n);
        env_.host->ProcessEvents();
        // Records already handed to `each` stay indexed; the scan stops, closes the store and
        // reports the stop.
        if (env_.host->IsTerminating()) {
          Close();
          return false;
        }
      }
    }
  }
  // Reports true even when Open failed or the header was short, because no termination happened.
  Close();
  return true;
}

int32_t DbStore::AppendSlot() {
  const int32_t n = header_.RecordCount();
  // Only the in-memory header changes here. WriteHeaderAndRecord puts it on disk, and AddNamed
  // restores the saved header when the write refuses.
  header_.SetRecordCount(NextRecordNumber(n));
  return n;
}

void DbStore::WriteHeaderAndRecord(int64_t offset, const void* bytes, size_t n,
                                   const RecordOrigin* origin) {
  header_.SetUpdateTime(env_.clock->Now());
  // The header goes out before the record, and the flag is set because the file now holds header_
  // again.
  file_->WriteAt(0, header_.data(), TDbFileHeader::kSize);
  header_in_sync_ = true;
  if (origin) {
    file_->WriteFrom(offset, bytes, n, *origin);
  } else {
    file_->WriteAt(offset, bytes, n);
  }
}

void DbStore::DeferWrites() {
  // Remembered so that a file opened later also defers its writes.
  defer_writes_ = true;
  if (file_) file_->DeferWrites();
}

void DbStore::CloseFile() {
  if (!file_) return;
  // file_ is emptied first, so even if Flush or hashing throws, the store counts as closed and the
  // next Open reopens the file.
  std::shared_ptr<StoreBytes> closing = std::move(file_);
  header_in_sync_ = false;
  open_ = false;
  WrittenDigests* book = mode_ == StoreMode::kSource ? nullptr : env_.files->digests();
  if (!book) {
    closing->Close();
    return;
  }
  // Held writes must reach the file before hashing, or the digest would miss the final header and
  // records.
  closing->Flush();
  const std::array<uint8_t, 32> digest = DigestStoreFile(*closing, env_.host);
  closing->Close();
  book->Note(path_, closing->Size(), digest);
}

void DbStore::Flush() {
  if (!file_) return;
  try {
    file_->Flush();
  } catch (...) {
    // The file holds only part of what this store wrote; the next open reads its header again.
    header_in_sync_ = false;
    throw;
  }
}

}  // namespace zun
