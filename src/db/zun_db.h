// The Zun.DB store: TFileDB (module HumDB) keeps a character data database Zun.DB, with its
// optional index file Zun.DB.idx (read when trusted, never written) and its list of free record
// slots.
//
// The file handle is taken at the first successful open and kept until the store is destroyed
// (read-only in kSource mode); Close ends the open/Close bracket, outside which reads and writes
// are refused. The header is read again at an open only when the file may hold other bytes than
// the ones this store wrote; the store assumes that nobody else writes its file while it lives.
// Creating the store reads only the 28-byte prefix of each record, so its memory grows with the
// number of names, not with the size of the file. A failing write throws zun::Error naming the
// file; a refused add or update answers false.
//
// By default every add or update reaches the file at once. After DeferWrites() the header and
// the written records are held in memory (a megabyte or two) and the file holds them only
// after Flush(), which the owner calls before it destroys the store; reads see them all along.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_env.h"
#include "db/store_file.h"

namespace zun {

class TFileDB {
 public:
  // Runs LoadIndex and, when the index file is not trusted, RebuildIndex. kOutput creates a
  // missing file; kSource opens read-only and treats a missing file as empty.
  TFileDB(std::string path, StoreMode mode, StoreEnv env,
          IndexFileUse index_use = IndexFileUse::kTrustWhenConsistent);
  ~TFileDB();

  bool Open();
  bool OpenExisting();
  void Close();

  int FindName(std::string_view name) const;
  // Reads the record filed at `position` of the name index; answers its record number, or -1
  // when positioning fails. `position` must be a FindName result of 0 or more.
  int32_t GetRecordAt(int position, TCharDataRecord& record);
  // Rewrites the record filed at `position` in place (stamping its prefix and the caller's
  // Deleted and UpdateTime as AddRecord does); false for a position outside the index.
  bool UpdateRecordAt(int position, TCharDataRecord& record);
  // Stores the record under a new KeyName, reusing the first free slot or appending. Sets the
  // caller's Deleted to 0 and UpdateTime to the time written.
  bool AddRecord(TCharDataRecord& record);

  // Lets writes stay in memory until Flush() (see above).
  void DeferWrites();
  // Brings every held write to the file; throws zun::Error naming the file when one fails.
  void Flush();
  // Flush(), then closes the file, checked (a delayed write error throws zun::Error naming the
  // file). The next Open() opens the file again.
  void CloseFile();

  const TDbFileHeader& header() const { return header_; }
  const std::deque<int32_t>& free_list() const { return free_list_; }
  const std::string& path() const { return path_; }
  const NameIndex& names() const { return names_; }

 private:
  bool ReadRecord(int32_t n, TCharDataRecord& record);
  // Opens the file into file_; false when no handle results.
  bool OpenFile(os::File::Mode mode);
  bool WriteRecord(int32_t n, TCharDataRecord& record, bool add_mode);
  bool LoadIndex();
  void RebuildIndex();

  std::string path_;
  std::string index_path_;
  StoreMode mode_;
  StoreEnv env_;
  std::unique_ptr<StoreFile> file_;
  bool defer_writes_ = false;
  bool open_ = false;
  TDbFileHeader header_;
  // True while header_ is known to equal the file's first 124 bytes: an open then need not
  // read them again.
  bool header_in_sync_ = false;
  NameIndex names_;
  std::deque<int32_t> free_list_;
};

}  // namespace zun
