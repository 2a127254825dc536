// The life cycle that the three database stores (ID.DB, Hum.DB, Zun.DB) share: the file, taken
// at the first successful open and kept until the store is destroyed or CloseFile; the 124-byte
// header held in memory; the open/Close bracket outside which a store refuses reads and writes;
// write-behind after DeferWrites; the name index, built by a scan of the records or taken from
// an index file that describes the database; and the steps of an add. Each store adds its record
// type, its name field and its index rules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/held_database.h"
#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_bytes.h"
#include "db/store_env.h"
#include "util/buffered_reader.h"
#include "util/date_stamp.h"
#include "util/os.h"

namespace zun {

// What the header of an index file (ID.DB.idx, Zun.DB.idx) says of the database beside it.
struct IndexFileClaim {
  bool own_description;  // false when the header names another kind of file
  int32_t record_count;
  int32_t last_index;
  TDateStamp last_write_time;
  int32_t name_count;
};

// How a store reads the index file beside its database, and where its records keep their
// UpdateTime.
struct IndexFileLayout {
  IndexFileClaim (*claim)(const TIndexFileHeader& header);
  size_t entry_size;  // of a name entry: the name counted from its start,
  size_t number_at;   // then the number of the record filed under it
  size_t record_size;
  size_t update_time_at;
};

class DbStore {
 public:
  // kOutput: opens the file read and write, or creates it with a new header when it is missing.
  // kSource: as OpenExisting. The header is read again only when the file may hold other bytes
  // than the ones this store wrote; bytes that do not arrive leave the rest of it as it was.
  bool Open();
  // Opens an existing file only (read-only in kSource mode); the header is taken only when all
  // 124 bytes arrive.
  bool OpenExisting();
  // Ends the open/Close bracket; the file stays open.
  void Close() { open_ = false; }

  // A position in the name index, or -1. Needs no open file.
  int FindName(std::string_view name) const { return names_.FindIndex(name); }

  // Lets writes stay in memory (about a megabyte) until Flush(), which the owner calls before
  // it destroys the store. By default every write reaches the file at once.
  void DeferWrites();
  // Brings every held write to the file; throws zun::Error naming the file when one fails.
  void Flush();
  // Flush(), then closes the file, checked (a delayed write error throws zun::Error naming the
  // file). The next Open() opens the file again. An output store notes the closed file's size
  // and SHA-256 in its Env's book of written digests when it keeps one (util/written_digests.h).
  void CloseFile();

  const TDbFileHeader& header() const { return header_; }
  const std::string& path() const { return path_; }
  const NameIndex& names() const { return names_; }

 protected:
  // `new_header` fills the Description (and whatever else a new file of this kind starts with)
  // of the header that Open writes when it creates the file. With `held`, the store's bytes are
  // that database's and never reach a file; `path` only names it.
  DbStore(std::string path, StoreMode mode, StoreEnv env, void (*new_header)(TDbFileHeader&),
          std::shared_ptr<HeldDatabase> held = nullptr);
  ~DbStore();
  DbStore(const DbStore&) = delete;
  DbStore& operator=(const DbStore&) = delete;

  // Where the n bytes of a record at `offset`, just read as `as_read`, have their bytes; none
  // (zeros) without an open file.
  void OriginAt(int64_t offset, size_t n, const void* as_read, RecordOrigin& origin);

  // Takes the index file beside the database (the database's path with ".idx") into the name
  // index, in the order of the file, when it describes the database: it opens, its header is of
  // its own kind, the database is there (a missing source database is an empty one), the
  // database's header is whole with the claimed RecordCount and LastIndex, and the record at
  // LastIndex, when the file holds it whole, was last written at the claimed time. The store is
  // opened and closed to compare. `more` reads what follows the name entries (false when it does
  // not arrive). Answers whether the index was taken; when it was not, the name index is empty.
  bool LoadIndexFile(
      const IndexFileLayout& layout,
      const std::function<bool(BufferedReader<>&, const TIndexFileHeader&)>& more = {});
  // Opens the store and reads the records its header counts, front to back, into `buffer`:
  // whole records through one large buffer when `head` is `record_size`, else only the first
  // `head` bytes of each record. Runs `each` with the number of each record read, then yields
  // to the host. The scan ends at the first record (or head) the file does not hold whole.
  // Closes the store; false when the host was terminating and the scan stopped there.
  bool ScanRecords(uint8_t* buffer, size_t record_size, size_t head,
                   const std::function<void(int32_t n)>& each);

  // Adds a record under `key`, refused (nullopt) in kSource mode, outside the open/Close bracket
  // or when the name is taken. `slot()` answers the record's number (AppendSlot, or one of the
  // store's own); `write(n)` writes the record and the header, false when it refuses. When it
  // refuses or throws, the header is as before the add; after a throw the file may hold part of
  // the write, so the next open reads its header again. Answers the number filed under `key`.
  template <typename Slot, typename Write>
  std::optional<int32_t> AddNamed(const std::string& key, Slot slot, Write write);
  // The number of a record appended at the end, counted in the header's RecordCount.
  int32_t AppendSlot();
  // Whether the file holds a whole record at `offset` that is in use: not deleted and filed
  // under a name. At or past the end of the file the read would find nothing, so it is not made.
  template <typename Record>
  bool LiveRecordAt(int64_t offset);
  // Stamps the header's UpdateTime and writes the header, then the n bytes of a record at
  // `offset`, referring to `origin` when there is one.
  void WriteHeaderAndRecord(int64_t offset, const void* bytes, size_t n,
                            const RecordOrigin* origin);

  std::string path_;
  StoreMode mode_;
  StoreEnv env_;
  std::shared_ptr<StoreBytes> file_;
  std::shared_ptr<HeldDatabase> held_;
  bool open_ = false;
  TDbFileHeader header_;
  // True while header_ is known to equal the file's first 124 bytes: an open then need not
  // read them again.
  bool header_in_sync_ = false;
  NameIndex names_;

 private:
  // Whether the store's file (or held database) is there.
  bool Exists() const;
  // Opens the file into file_; false when no handle results.
  bool OpenFile(os::File::Mode mode);

  void (*new_header_)(TDbFileHeader&);
  bool defer_writes_ = false;
};

template <typename Slot, typename Write>
std::optional<int32_t> DbStore::AddNamed(const std::string& key, Slot slot, Write write) {
  if (mode_ == StoreMode::kSource || !open_) return std::nullopt;
  if (FindName(key) >= 0) return std::nullopt;
  const TDbFileHeader saved = header_;
  const int32_t n = slot();
  bool written;
  try {
    written = write(n);
  } catch (...) {
    header_ = saved;
    header_in_sync_ = false;
    throw;
  }
  if (!written) {
    header_ = saved;
    return std::nullopt;
  }
  names_.AddSorted(key, n);
  return n;
}

template <typename Record>
bool DbStore::LiveRecordAt(int64_t offset) {
  if (offset >= file_->Size()) return false;
  Record present;
  return file_->ReadAt(offset, present.data(), Record::kSize) == Record::kSize &&
         present.Deleted() == 0 && !present.KeyName().empty();
}

}  // namespace zun
