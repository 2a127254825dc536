// IDDB: TFileIDDB, the store that writes the merged account database ID.DB. It creates the file,
// appends account records one at a time and refuses a name already present (letter case of
// A..Z ignored). ID.DB.idx is read when trusted, never written.
//
// The file handle is taken at the first successful Open and kept until the store is destroyed;
// Close ends the Open/Close bracket (AddRecord is refused outside it) and the header is read
// again only when the file may hold other bytes than the ones this store wrote. The store
// assumes that nobody else writes its file while it lives. A failing write throws zun::Error
// naming the file; a refused add answers false.
//
// By default every add reaches the file at once. After DeferWrites() the header and the added
// records are held in memory (a megabyte or two) and the file holds them only after
// Flush(), which the owner calls before it destroys the store.
#pragma once

#include <memory>
#include <string>

#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_env.h"
#include "db/store_file.h"

namespace zun {

class TFileIDDB {
 public:
  // Runs LoadIndex and, when the index file is not trusted, RebuildIndex.
  TFileIDDB(std::string path, StoreEnv env,
            IndexFileUse index_use = IndexFileUse::kTrustWhenConsistent);
  ~TFileIDDB();

  // Opens the file (creating it with a new header when missing) and reads its header.
  bool Open();
  void Close();
  // A position in the name index, or -1. Needs no open file.
  int FindName(std::string_view name) const;
  // Appends the record under a new name; false when the name is present or positioning failed.
  // Requires a successful Open. The caller's record is not changed.
  bool AddRecord(const TAccountRecord& record);

  // Lets writes stay in memory until Flush() (see above).
  void DeferWrites();
  // Brings every held write to the file; throws zun::Error naming the file when one fails.
  void Flush();
  // Flush(), then closes the file, checked (a delayed write error throws zun::Error naming the
  // file). The next Open() opens the file again.
  void CloseFile();

  const TDbFileHeader& header() const { return header_; }
  const std::string& path() const { return path_; }
  const NameIndex& names() const { return names_; }

 private:
  // Opens the file into file_; false when no handle results.
  bool OpenFile(os::File::Mode mode);
  bool WriteRecord(int32_t n, const TAccountRecord& record);
  void ReadHeader();
  bool LoadIndex();
  void RebuildIndex();

  std::string path_;
  std::string index_path_;
  StoreEnv env_;
  std::unique_ptr<StoreFile> file_;
  bool defer_writes_ = false;
  bool open_ = false;
  TDbFileHeader header_;
  // True while header_ is known to equal the file's first 124 bytes: an Open then need not
  // read them again.
  bool header_in_sync_ = false;
  NameIndex names_;
};

}  // namespace zun
