// The life cycle that the three database stores (ID.DB, Hum.DB, Zun.DB) share: the file, taken
// at the first successful open and kept until the store is destroyed or CloseFile; the 124-byte
// header held in memory; the open/Close bracket outside which a store refuses reads and writes;
// write-behind after DeferWrites; and the name index. Each store adds its record type, its name
// field and its index rules.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/held_database.h"
#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_bytes.h"
#include "db/store_env.h"
#include "util/os.h"

namespace zun {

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
  // and SHA-256 in the thread's book of written digests when one lives (util/written_digests.h).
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
  // Writes a record at `offset`, referring to `origin` when there is one.
  void WriteRecordBytes(int64_t offset, const void* bytes, size_t n, const RecordOrigin* origin);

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

}  // namespace zun
