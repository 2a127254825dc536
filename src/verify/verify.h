// The integrity audit of one server data set: what in its databases and side files contradicts
// itself, so that the operator knows before a merge whether to trust a source set and after it
// whether to trust the result. The audit only reads.
//
// Findings (something is wrong):
// - a Hum.DB record without a Zun.DB record of the same KeyName (letter case of A..Z ignored, as
//   the name indexes compare), or the reverse; partners whose names (KeyName, CharName) or
//   AccountName disagree;
// - a Hum.DB character whose AccountName matches no ID.DB account exactly nor lower-cased in
//   ASCII (the merge looks characters up by the lower-cased account);
// - a name held twice in one database (letter case of A..Z ignored);
// - an item serial held by more than one occupied slot (ItemKind != 0) across character records,
//   unlimited-storage files, market sell and gold records and stall goods;
// - a serial the counter file would hand out again: below 1073741823 and at or above ItemNumber,
//   or at or above 1073741823 and at or above ItemNumberEx;
// - a companion link (LinkedName1/2) naming a character of another account;
// - a guild in the guild list without its member file;
// - a database holding fewer records than its header counts;
// - stall goods or a market record (with an item) whose seller is no character: a merge carries
//   them only with the character they belong to;
// - a time-limited line whose serial no item holds: a merge carries such a line only with its
//   item;
// - in a merge's save directory: no completion record (a run stopped part-way, or no merge
//   result: the rest of the audit is then skipped, its contents prove nothing); a file the record
//   lists whose size or SHA-256 no longer matches; a file a merge writes that the record does not
//   list (left from an earlier run).
// References to nothing: a companion link, a guild member line ("+" + name) naming no character,
// a time-limited line that names no serial, a paid-list line naming no account. They are
// findings in a source set and notes in a merge result (see DataSetPaths::merge_result), which
// carries them as its sources hold them.
//
// Only names and serials are held in memory, compactly (about 8 bytes per occupied item slot plus
// the names); the databases are read front to back through large buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "merge/run_record.h"
#include "util/host.h"
#include "verify/data_set.h"

namespace zun {

enum class FindingKind {
  // A database cut short (fewer records than its header counts), or not plausibly a database
  // of its kind at all (another kind, a damaged header).
  kDatabaseCutShort,
  kHumWithoutZun,          // a Hum.DB record without its Zun.DB record
  kZunWithoutHum,          // a Zun.DB record without its Hum.DB record
  kNameMismatch,           // KeyName / CharName of a character disagree between or within records
  kAccountMismatch,        // the two records of a character name different accounts
  kAccountMissing,         // a character's account is not in ID.DB
  kDuplicateName,          // a name twice in one database
  kDuplicateSerial,        // a serial held by more than one occupied slot
  kSerialNotBelowCounter,  // a serial the counter file would hand out again
  kLinkOtherAccount,       // a companion link naming a character of another account
  kLinkMissing,            // a companion link naming no character
  kGuildFileMissing,       // a listed guild without its member file
  kGuildMemberMissing,     // a member line naming no character
  kLimitSerialUnheld,      // a time-limited line whose serial no item holds
  kPaidAccountMissing,     // a paid-list line naming no account
  kSellerMissing,          // stall goods or a market record of a seller who is no character
  kRunIncomplete,          // a save directory without a completion record
  kFileChanged,            // a file the completion record lists, missing or changed since
  kFileNotRecorded,        // a file a merge writes that the completion record does not list
  // An entry of a storage or save folder whose name is not one plain file name ("..\x.DB", "a/b",
  // a device name): never opened, as it would name another file or a device.
  kNameNotPlain,
};
inline constexpr size_t kFindingKindCount = 20;

// A stable identifier for JSON and the report ("duplicate-serial").
const char* FindingKindId(FindingKind kind);
// Whether the `record` of a finding of this kind is the line number of a text file.
bool IsLineFinding(FindingKind kind);

enum class Severity { kFinding, kNote };

struct VerifyFinding {
  FindingKind kind;
  Severity severity = Severity::kFinding;
  std::string file;     // native path of the file concerned
  int64_t record = -1;  // record number (0-based) in a record file, line number (1-based) in a
                        // text file, -1 for the whole file
  std::string name;     // the character, account or guild concerned (GBK), or ""
  std::string slot;     // where in the record: "BagItems[3]", "LinkedName1", or ""
  std::string detail;   // what is wrong, for the operator (UTF-8)
};

// What the data set holds, as the audit counted it.
struct DataSetCounts {
  int64_t accounts = 0;        // ID.DB records with an AccountName
  int64_t characters = 0;      // Hum.DB records in use (not Deleted, KeyName set)
  int64_t character_data = 0;  // Zun.DB records in use (not Deleted, KeyName set)
  int64_t items = 0;           // occupied item slots of the Zun.DB records
  int64_t storage_files = 0;   // unlimited-storage files
  int64_t storage_items = 0;   // their occupied item records
  int64_t market_records = 0;  // sell and gold records with an item
  int64_t stall_records = 0;   // stall goods records
  int64_t guilds = 0;          // non-empty lines of the guild list
  int64_t guild_members = 0;   // member lines of the listed guilds' member files
  int64_t limit_lines = 0;     // lines of the time-limited list
  int64_t paid_lines = 0;      // lines of the paid list
};

struct VerifyOptions {
  // At most this many findings (and notes) of one kind are kept; the rest are only counted.
  size_t max_per_kind = 1000;
};

struct VerifyResult {
  DataSetCounts counts;
  // The counters read from the counter file; nullopt when there is none (serials were then not
  // compared with counters).
  std::optional<int32_t> item_number, item_number_ex;
  std::vector<VerifyFinding> findings;  // in the order found, kinds grouped by the phase found in
  std::vector<VerifyFinding> notes;
  // Per kind (indexed by FindingKind), how many were found, those not kept included.
  std::array<int64_t, kFindingKindCount> finding_totals{};
  std::array<int64_t, kFindingKindCount> note_totals{};
  // The completion record of a merge's save directory, when there is one.
  std::optional<RunRecord> run_record;

  int64_t finding_count() const;
  int64_t note_count() const;
};

// Audits the data set. Reports progress and status through `host`; throws zun::Error naming the
// file when a database is missing or a file that is there cannot be read, when the host is
// terminating ("cancelled"), and when a file of the set changed while it was audited (a game
// server that still runs).
VerifyResult VerifyDataSet(const DataSetPaths& paths, Host& host,
                           const VerifyOptions& options = {});

// The counts of VerifyDataSet for the parts that are cheap to read: accounts, characters, market
// and stall records, guilds, time-limited and paid-list lines (the Zun.DB, the storage files and
// guild member files are not read: their counts stay 0). Missing files count 0; throws zun::Error
// when a file that is there cannot be read.
DataSetCounts CountDataSet(const DataSetPaths& paths);

}  // namespace zun
