// Test data for the three databases and their index files: records with chosen names and
// fields, and whole files written in a few lines, with headers as the stores would leave them.
// Names and accounts are GBK bytes (plain ASCII, or Gbk("...") for Chinese text).
//
// Typical use:
//   TestDir dir;
//   WriteIdDb(dir / "ID.DB", {MakeAccount("alice", 45000.5), MakeAccount("bob", 45001.0)});
//   WriteHumDb(dir / "Hum.DB", {MakeCharIndex("Hero", "alice", 44000.0)});
//   auto header = WriteZunDb(dir / "Zun.DB", {MakeCharData("Hero", "alice", 40)});
//   WriteZunIndex(dir / "Zun.DB.idx", ZunIndexMatching(header, {{"Hero", 0}}));
//
// Every function that writes a file replaces it; a failing write throws zun::Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/records.h"
#include "util/clock.h"
#include "util/date_stamp.h"
#include "util/host.h"
#include "util/os.h"

namespace zun::testing {

// ---- Records ---------------------------------------------------------------------------------

// An account record: AccountName = name, UpdateTime and CreateTime = update_time, every other
// byte 0.
TAccountRecord MakeAccount(std::string_view name, TDateStamp update_time);

// A character index record: KeyName = CharName = name, AccountName = account, CreateTime and
// UpdateTime = create_time, CharDeleted = 1 when `deleted`, every other byte 0 (Deleted 0,
// KindFlag 0).
TCharIndexRecord MakeCharIndex(std::string_view name, std::string_view account,
                               TDateStamp create_time, bool deleted = false);

// A character data record: KeyName = CharName = name, AccountName = account, Level = level,
// every other byte 0 (Deleted 0, UpdateTime 0, no items).
TCharDataRecord MakeCharData(std::string_view name, std::string_view account, uint16_t level);

// ---- Database files --------------------------------------------------------------------------

// The header each store leaves after adding `records` to a new file in order, stamped with the
// records' own UpdateTime:
// - ID.DB: the account Description, RecordCount, FreeHead -1, LastIndex = the last record
//   (0 when none), LastWriteTime = UpdateTime = that record's UpdateTime;
// - Hum.DB: the engine Description, RecordCount, UpdateTime = the last record's UpdateTime;
//   LastIndex, LastWriteTime and FreeHead 0;
// - Zun.DB: as ID.DB but with the engine Description and FreeHead 0.
// `record_count` replaces RecordCount when given (a header that disagrees with the records).
TDbFileHeader IdDbHeader(const std::vector<TAccountRecord>& records,
                         std::optional<int32_t> record_count = std::nullopt);
TDbFileHeader HumDbHeader(const std::vector<TCharIndexRecord>& records,
                          std::optional<int32_t> record_count = std::nullopt);
TDbFileHeader ZunDbHeader(const std::vector<TCharDataRecord>& records,
                          std::optional<int32_t> record_count = std::nullopt);

// Writes header + records back to back. Answers the header written.
TDbFileHeader WriteIdDb(const std::string& path, const std::vector<TAccountRecord>& records,
                        std::optional<int32_t> record_count_override = std::nullopt);
TDbFileHeader WriteHumDb(const std::string& path, const std::vector<TCharIndexRecord>& records,
                         std::optional<int32_t> record_count_override = std::nullopt);
TDbFileHeader WriteZunDb(const std::string& path, const std::vector<TCharDataRecord>& records,
                         std::optional<int32_t> record_count_override = std::nullopt);

// Any header followed by any records of one type, for files no store would write.
template <typename Record>
std::string DbFileBytes(const TDbFileHeader& header, const std::vector<Record>& records);
template <typename Record>
void WriteDbFile(const std::string& path, const TDbFileHeader& header,
                 const std::vector<Record>& records);

// `size` bytes that look like nothing in particular, the same for the same seed.
std::string NoiseBytes(size_t size, uint32_t seed);

// ---- Index files -----------------------------------------------------------------------------

using IndexNames = std::vector<std::pair<std::string, int32_t>>;  // (name, record number)

// ID.DB.idx: a 120-byte header (bytes 0..99 zero) and 16-byte name entries in the given order.
struct IdIndexContents {
  int32_t record_count = 0;
  int32_t last_index = 0;
  TDateStamp last_write_time = 0;
  IndexNames names;
  std::optional<int32_t> name_count;  // NameCount when it should differ from names.size()
};
// Counts and stamps copied from `header`, so that the store trusts the index.
IdIndexContents IdIndexMatching(const TDbFileHeader& header, IndexNames names);
void WriteIdIndex(const std::string& path, const IdIndexContents& contents);

// Zun.DB.idx: a 120-byte header, 20-byte name entries in the given order, then 4-byte free-slot
// entries.
struct ZunIndexContents {
  std::string description;  // GBK; ZunIndexMatching puts the one the store accepts
  int32_t record_count = 0;
  int32_t last_index = 0;
  TDateStamp last_write_time = 0;
  IndexNames names;
  std::vector<int32_t> free_slots;
  std::optional<int32_t> name_count;  // NameCount when it should differ from names.size()
  std::optional<int32_t> free_count;  // FreeCount when it should differ from free_slots.size()
};
// The accepted Description, and counts and stamps copied from `header`.
ZunIndexContents ZunIndexMatching(const TDbFileHeader& header, IndexNames names,
                                  std::vector<int32_t> free_slots = {});
void WriteZunIndex(const std::string& path, const ZunIndexContents& contents);

// The Description texts the stores write and accept, as GBK bytes.
std::string IdDbDescription();
std::string EngineDbDescription();
std::string ZunIndexDescription();

// ---- Surroundings of a store -----------------------------------------------------------------

// A clock that answers start, start + step, start + 2 * step, ... on successive calls, so that
// a test sees which call set which stamp.
class StepClock : public Clock {
 public:
  explicit StepClock(TDateStamp start, TDateStamp step = 1.0) : next_(start), step_(step) {}
  TDateStamp Now() const override {
    TDateStamp now = next_;
    next_ += step_;
    return now;
  }

 private:
  mutable TDateStamp next_;
  TDateStamp step_;
};

// A host that counts ProcessEvents calls and reports terminating once it has seen
// `terminate_after` of them (never when negative).
class CountingHost : public Host {
 public:
  explicit CountingHost(int terminate_after = -1) : terminate_after_(terminate_after) {}
  void ProcessEvents() override { ++events_; }
  bool IsTerminating() override { return terminate_after_ >= 0 && events_ >= terminate_after_; }
  int events() const { return events_; }

 private:
  int terminate_after_;
  int events_ = 0;
};

// ---- Template definition ---------------------------------------------------------------------

template <typename Record>
std::string DbFileBytes(const TDbFileHeader& header, const std::vector<Record>& records) {
  std::string bytes(reinterpret_cast<const char*>(header.data()), TDbFileHeader::kSize);
  for (const Record& r : records) bytes.append(reinterpret_cast<const char*>(r.data()), r.kSize);
  return bytes;
}

template <typename Record>
void WriteDbFile(const std::string& path, const TDbFileHeader& header,
                 const std::vector<Record>& records) {
  os::WriteWholeFile(path, DbFileBytes(header, records));
}

}  // namespace zun::testing
