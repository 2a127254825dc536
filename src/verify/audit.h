// The state of one integrity audit; private to the files of src/verify. The databases are read
// first (database_audit.cc), then the side files (side_file_audit.cc); what they need of each
// other is kept here: the names of accounts and characters, and the serial index.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/mud_util.h"
#include "util/host.h"
#include "util/name_arena.h"
#include "verify/data_set.h"
#include "verify/serial_index.h"
#include "verify/verify.h"

namespace zun {

class DatabaseReader;

// The indexes 0..count-1 ordered by name_of(index), without regard to the letter case of A..Z
// (the name indexes' comparison); equal names keep their order.
template <typename NameOf>
std::vector<uint32_t> SortedByName(size_t count, NameOf name_of) {
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return CompareName(name_of(a), name_of(b)) < 0; });
  return order;
}

// The positions [first, second) of `order` (from SortedByName) whose names equal `name` without
// regard to the letter case of A..Z.
template <typename NameOf>
std::pair<size_t, size_t> NamedRange(const std::vector<uint32_t>& order, std::string_view name,
                                     NameOf name_of) {
  auto lower = std::partition_point(order.begin(), order.end(),
                                    [&](uint32_t i) { return CompareName(name_of(i), name) < 0; });
  auto upper = std::partition_point(lower, order.end(),
                                    [&](uint32_t i) { return CompareName(name_of(i), name) <= 0; });
  return {static_cast<size_t>(lower - order.begin()), static_cast<size_t>(upper - order.begin())};
}

class Audit {
 public:
  Audit(const DataSetPaths& paths, Host& host, const VerifyOptions& options);
  VerifyResult Run();

 private:
  struct Account {
    int64_t record;
    NameArena::Ref name;
  };
  struct CharIndex {  // a Hum.DB record in use
    int64_t record;
    NameArena::Ref key, char_name, account;
    bool has_partner = false;
  };
  struct CharData {  // a Zun.DB record in use
    int64_t record;
    NameArena::Ref key, account;
  };
  struct Link {        // a non-empty LinkedName1/2
    size_t character;  // index into characters_
    int field;         // 1 or 2
    NameArena::Ref name;
  };
  // A file or record layout that holds items, for naming a serial's holders.
  struct Holder {
    std::string file;
    std::string name;                   // the character of a storage file (GBK)
    std::vector<NameArena::Ref> names;  // per record: the seller (market and stall goods)
    bool character_data = false;        // the Zun.DB: names and slots from characters_
  };

  // verify.cc: the completion record of a save directory and the files it lists; false when
  // there is none (the finding is reported).
  bool CheckRunRecord();

  // database_audit.cc
  void ReadCounters();
  void CheckCutShort(const DatabaseReader& db, const std::string& path);
  void ReadAccounts();
  void ReadCharacterIndex();
  void ReadCharacterData();
  void CheckLinks();
  void CheckSerialAgainstCounters(int32_t serial, size_t holder, int64_t record, int slot);

  // side_file_audit.cc
  void ReadStorageFiles();
  void ReadMarketFile(const std::string& path);
  void ReadStallFile();
  void CheckDuplicateSerials();
  void CheckLimitLines();
  void CheckGuilds();
  void CheckPaidList();

  // An entry of `folder` whose name is not one plain name (os::IsPlainName): named, never opened.
  void ReportNameNotPlain(const std::string& folder, const std::string& name);
  // Adds a finding, or a note for a reference to nothing in a merge result.
  // In a merge result, a finding that the merge leaves behind by design (`leftover`, or a kind
  // that refers to something no longer in the set) is kept as a note.
  void Report(FindingKind kind, const std::string& file, int64_t record, std::string name,
              std::string slot, std::string detail, bool leftover = false);
  // A market or stall record whose seller is not a character of the set: the goods of a
  // character that the merge did not move, which keep their old serials.
  // A stall or market record whose seller is no character is a finding.
  void CheckSeller(const std::string& file, int64_t record, const std::string& seller);
  // Every so many records: lets the host handle its events (and moves the progress bar to
  // `done` when `progress`); throws zun::Error when the host is terminating.
  void YieldToHost(int64_t done, bool progress = false);
  // Where an item is, for a finding's detail: "<file> record 5 ("Bob") BagItems[3]".
  std::string DescribeHolder(const SerialIndex::Location& where) const;
  std::string HolderName(const SerialIndex::Location& where) const;
  std::string HolderSlot(const SerialIndex::Location& where) const;
  // Positions in accounts_by_name_ / characters_by_name_ of the names equal to `name` without
  // regard to the letter case of A..Z.
  std::pair<size_t, size_t> AccountsNamed(std::string_view name) const;
  std::pair<size_t, size_t> CharactersNamed(std::string_view name) const;
  std::string_view AccountName(uint32_t i) const { return names_.Get(accounts_[i].name); }
  std::string_view IndexKey(uint32_t i) const { return names_.Get(index_records_[i].key); }
  std::string_view CharacterKey(uint32_t i) const { return names_.Get(characters_[i].key); }
  // Whether a Zun.DB character is called exactly `name`.
  bool HasCharacter(std::string_view name) const;

  const DataSetPaths& paths_;
  Host& host_;
  VerifyOptions options_;
  VerifyResult result_;
  std::array<size_t, kFindingKindCount> kept_{};

  NameArena names_;
  std::vector<Account> accounts_;
  std::vector<uint32_t> accounts_by_name_;  // accounts_ indexes, letter case of A..Z ignored
  std::vector<CharIndex> index_records_;
  std::vector<uint32_t> index_by_name_;
  std::vector<CharData> characters_;
  std::vector<uint32_t> characters_by_name_;
  std::vector<Link> links_;
  std::vector<Holder> holders_;
  SerialIndex serials_;
};

// The name of slot `slot` of a character record, counting through WornItems, BagItems,
// StorageItems and ExtraWornItems in this order: "BagItems[3]".
std::string SlotNameInCharacter(int slot);

}  // namespace zun
