// HumDB: TFileHumDB, the store of a character index database Hum.DB. There is no index file:
// creating the store scans the whole file into the name index (KeyName, letter case of A..Z
// ignored) and the account index (AccountName, exact).
//
// The file handle is taken at the first successful open and kept until the store is destroyed
// (read-only in kSource mode); Close ends the open/Close bracket, outside which reads and adds
// are refused. The header is read again at an open only when the file may hold other bytes than
// the ones this store wrote; the store assumes that nobody else writes its file while it lives.
// A failing write throws zun::Error naming the file; a refused add answers false.
//
// By default every add reaches the file at once. After DeferWrites() the header and the added
// records are held in memory (a megabyte or two) and the file holds them only after
// Flush(), which the owner calls before it destroys the store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_env.h"
#include "db/store_file.h"

namespace zun {

class TFileHumDB {
 public:
  // Runs LoadIndex. In kOutput mode a missing file is created; in kSource mode the file is opened
  // read-only and a missing file is an empty database.
  TFileHumDB(std::string path, StoreMode mode, StoreEnv env);
  ~TFileHumDB();

  bool Open();          // kOutput: opens or creates; kSource: as OpenExisting
  bool OpenExisting();  // opens an existing file only
  void Close();

  int FindName(std::string_view name) const;
  // Appends the account's characters (exact, case-sensitive account match) to `list`, in the
  // order of the file and then of later adds; answers the list's new count.
  int FindAccount(std::string_view account, std::vector<TQuickIDEntry>& list) const;
  // Reads record n; false for n < 0, a failed positioning or no open file. Past the end of the
  // file the buffer keeps what it held.
  bool ReadRecord(int32_t n, TCharIndexRecord& record);
  // Appends the record under a new KeyName; false for a taken name, a failed positioning or a
  // live record at the append position. The caller's record is not changed.
  bool AddRecord(const TCharIndexRecord& record);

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
  bool WriteRecord(int32_t n, const TCharIndexRecord& record, bool add_mode);
  void LoadIndex();

  std::string path_;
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
  TQuickIDList accounts_;
};

}  // namespace zun
