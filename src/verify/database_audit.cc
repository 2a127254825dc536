// The audit of the three databases: accounts, the two records of every character, names held
// twice, companion links, and every item slot of the character records into the serial index.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "db/database_reader.h"
#include "db/mud_util.h"
#include "db/records.h"
#include "db/serial_counters.h"
#include "util/gbk.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "verify/audit.h"

namespace zun {
namespace {

// The item groups in the order of their slots inside the record; slot ids of a character record
// count through them in this order.
struct GroupSlots {
  ItemGroup group;
  const char* name;
};
// The four groups in the order their slots lie in a character record; both the slot loop of
// ReadCharacterData and SlotNameInCharacter walk this array, so a slot id means the same in both.
constexpr std::array<GroupSlots, 4> kGroupsInRecord = {
    {{ItemGroup::kWornItems, "WornItems"},
     {ItemGroup::kBagItems, "BagItems"},
     {ItemGroup::kStorageItems, "StorageItems"},
     {ItemGroup::kExtraWornItems, "ExtraWornItems"}}};
// The number of slot ids one character record spans. It is handed to the serial index as the slots
// per holder record, so it must equal the sum that the loop over kGroupsInRecord counts through.
constexpr int kSlotsPerCharacter =
    GroupLayout(ItemGroup::kWornItems).slots + GroupLayout(ItemGroup::kBagItems).slots +
    GroupLayout(ItemGroup::kStorageItems).slots + GroupLayout(ItemGroup::kExtraWornItems).slots;

// Wraps a GBK name, made printable, in double quotes for the detail text of a finding.
std::string Quoted(std::string_view gbk) { return "\"" + Printable(gbk) + "\""; }

}  // namespace

// Turns a flat slot id back into a group and index by subtracting each group's slot count in
// record order. For example, if WornItems had 13 slots, id 15 would give "BagItems[2]". An id past
// the last group gives an empty string.
std::string SlotNameInCharacter(int slot) {
  for (const GroupSlots& g : kGroupsInRecord) {
    const int slots = GroupLayout(g.group).slots;
    if (slot < slots) return fmt::format("{}[{}]", g.name, slot);
    slot -= slots;
  }
  return {};
}

// A reader that stopped on a damaged or short file reports it once, with record -1 standing for
// the whole file rather than one record.
void Audit::CheckCutShort(const DatabaseReader& db, const std::string& path) {
  if (db.fault()) Report(FindingKind::kDatabaseCutShort, path, -1, "", "", db.fault()->text);
}

// Leaves the counters unset when there is no counter file path, or no pending bytes and no file.
// In that case CheckSerialAgainstCounters skips every serial. Pending bytes of a run about to
// complete win over the disk's copy, and a file that exists but cannot be read throws.
void Audit::ReadCounters() {
  if (paths_.setup_file.empty()) return;
  if (!paths_.pending_counters && !os::FileExists(paths_.setup_file)) return;
  auto content =
      paths_.pending_counters ? paths_.pending_counters : os::ReadWholeFile(paths_.setup_file);
  if (!content) {
    throw Error("无法读取文件: " + paths_.setup_file + " (" + os::LastErrorText() + ")");
  }
  // A key that is missing or not a number leaves the merge's counter at its start value.
  IniFile setup(std::move(*content));
  result_.item_number = setup.ReadInteger("Setup", "ItemNumber", 0);
  result_.item_number_ex = setup.ReadInteger("Setup", "ItemNumberEx", SerialCounters::kBoundary);
}

// Skips records with an empty account name. Each kept account stores its record number and its
// name interned in names_, which the sorted index and later lookups refer to.
void Audit::ReadAccounts() {
  host_.SetStatus("正在检查 ID.DB...");
  DatabaseReader db(paths_.id_db, DbKind::kAccount);
  CheckCutShort(db, paths_.id_db);
  TAccountRecord record;
  while (db.Next(record.data())) {
    YieldToHost(db.number());
    const std::string name = record.AccountName();
    if (name.empty()) continue;
    accounts_.push_back({db.number(), names_.Add(name)});
  }
  result_.counts.accounts = static_cast<int64_t>(accounts_.size());

  // Sorting puts names that CompareName treats as equal next to each other. Each record of such a
  // run is reported against the one before it: of three equal names, the second is reported
  // against the first and the third against the second.
  accounts_by_name_ = SortedByName(accounts_.size(), [&](uint32_t i) { return AccountName(i); });
  for (size_t i = 1; i < accounts_by_name_.size(); ++i) {
    const Account& first = accounts_[accounts_by_name_[i - 1]];
    const Account& second = accounts_[accounts_by_name_[i]];
    if (CompareName(names_.Get(first.name), names_.Get(second.name)) != 0) continue;
    Report(FindingKind::kDuplicateName, paths_.id_db, second.record,
           std::string(names_.Get(second.name)), "AccountName",
           fmt::format("the name is also held by record {} ({})", first.record,
                       Quoted(names_.Get(first.name))));
  }
}

// The half-open range of accounts_by_name_ whose names CompareName treats as equal to `name`;
// callers still check the spelling themselves.
std::pair<size_t, size_t> Audit::AccountsNamed(std::string_view name) const {
  return NamedRange(accounts_by_name_, name, [&](uint32_t i) { return AccountName(i); });
}

// Deleted records and records with an empty KeyName are left out, so they count toward neither the
// character total nor the duplicate and account checks.
void Audit::ReadCharacterIndex() {
  host_.SetStatus("正在检查 Hum.DB...");
  DatabaseReader db(paths_.hum_db, DbKind::kCharIndex);
  CheckCutShort(db, paths_.hum_db);
  TCharIndexRecord record;
  while (db.Next(record.data())) {
    YieldToHost(db.number());
    if (record.Deleted() != 0) continue;
    const std::string key = record.KeyName();
    if (key.empty()) continue;
    index_records_.push_back({db.number(), names_.Add(key), names_.Add(record.CharName()),
                              names_.Add(record.AccountName())});
  }
  result_.counts.characters = static_cast<int64_t>(index_records_.size());

  index_by_name_ = SortedByName(index_records_.size(), [&](uint32_t i) { return IndexKey(i); });
  for (size_t i = 1; i < index_by_name_.size(); ++i) {
    const CharIndex& first = index_records_[index_by_name_[i - 1]];
    const CharIndex& second = index_records_[index_by_name_[i]];
    if (CompareName(names_.Get(first.key), names_.Get(second.key)) != 0) continue;
    Report(FindingKind::kDuplicateName, paths_.hum_db, second.record,
           std::string(names_.Get(second.key)), "KeyName",
           fmt::format("the name is also held by record {} ({})", first.record,
                       Quoted(names_.Get(first.key))));
  }

  // Within the CompareName range, an account counts as found only when its stored name equals the
  // index's exactly or in lower case. An index naming "bob" finds an ID.DB record "Bob", but an
  // index naming "Bob" does not find "bob".
  for (const CharIndex& c : index_records_) {
    const std::string_view account = names_.Get(c.account);
    auto [begin, end] = AccountsNamed(account);
    bool found = false;
    for (size_t i = begin; i < end && !found; ++i) {
      std::string_view stored = names_.Get(accounts_[accounts_by_name_[i]].name);
      found = stored == account || AsciiLower(stored) == account;
    }
    if (found) continue;
    Report(FindingKind::kAccountMissing, paths_.hum_db, c.record, std::string(names_.Get(c.key)),
           "AccountName",
           fmt::format("the account {} is not in ID.DB (compared exactly and lower-cased)",
                       Quoted(account)));
  }
}

void Audit::ReadCharacterData() {
  host_.SetStatus("正在检查 Zun.DB...");
  DatabaseReader db(paths_.zun_db, DbKind::kCharData);
  CheckCutShort(db, paths_.zun_db);
  // The progress bar is measured in records present and capped at INT32_MAX because the host takes
  // an int.
  host_.SetProgressMax(static_cast<int>(std::min<int64_t>(db.present(), INT32_MAX)));
  holders_.push_back({paths_.zun_db, "", {}, true});
  // The Zun.DB holder is registered first and sized for every present record times every slot
  // before any serial is added.
  const size_t holder = serials_.BeginHolder(db.present(), kSlotsPerCharacter);

  TCharDataRecord record;
  while (db.Next(record.data())) {
    const int64_t n = db.number();
    YieldToHost(n, true);
    if (record.Deleted() != 0) continue;
    const std::string key = record.KeyName();
    if (key.empty()) continue;
    const std::string char_name = record.CharName();
    const std::string account = record.AccountName();
    characters_.push_back({n, names_.Add(key), names_.Add(account)});
    const size_t character = characters_.size() - 1;

    // The Hum.DB partner: the record of the same KeyName not yet paired, the one spelt exactly
    // alike first.
    auto [begin, end] = NamedRange(index_by_name_, key, [&](uint32_t i) { return IndexKey(i); });
    // The first unpaired candidate is taken provisionally, and a candidate spelt exactly like the
    // key replaces it and ends the search. For key "ab" with unpaired "Ab" then "ab" in the range,
    // "ab" is paired and "Ab" stays free for another record.
    CharIndex* partner = nullptr;
    for (size_t i = begin; i < end; ++i) {
      CharIndex& candidate = index_records_[index_by_name_[i]];
      if (candidate.has_partner) continue;
      if (!partner || names_.Get(candidate.key) == key) partner = &candidate;
      if (names_.Get(candidate.key) == key) break;
    }
    // The message tells whether no Hum.DB record shares the KeyName at all, or whether all of them
    // were already claimed by earlier Zun.DB records.
    if (!partner) {
      Report(FindingKind::kZunWithoutHum, paths_.zun_db, n, key, "KeyName",
             begin == end
                 ? "no Hum.DB record has this KeyName"
                 : "the Hum.DB records of this KeyName are paired with other Zun.DB records");
    } else {
      partner->has_partner = true;
      const std::string_view hum_key = names_.Get(partner->key);
      const std::string_view hum_char = names_.Get(partner->char_name);
      // Any of the Hum.DB KeyName, the Hum.DB CharName or the Zun.DB CharName differing from the
      // Zun.DB KeyName gives one finding that shows all five names.
      if (hum_key != key || hum_char != key || char_name != key) {
        Report(FindingKind::kNameMismatch, paths_.zun_db, n, key, "CharName",
               fmt::format("Zun.DB KeyName {} CharName {}; Hum.DB record {} KeyName {} CharName {}",
                           Quoted(key), Quoted(char_name), partner->record, Quoted(hum_key),
                           Quoted(hum_char)));
      }
      const std::string_view hum_account = names_.Get(partner->account);
      if (hum_account != account) {
        Report(FindingKind::kAccountMismatch, paths_.zun_db, n, key, "AccountName",
               fmt::format("Zun.DB names the account {}, Hum.DB record {} names {}",
                           Quoted(account), partner->record, Quoted(hum_account)));
      }
    }

    // Links are only collected here. CheckLinks resolves them once every character has been read,
    // since a companion may come later in the file.
    for (int field = 1; field <= 2; ++field) {
      const std::string link = field == 1 ? record.LinkedName1() : record.LinkedName2();
      if (!link.empty()) links_.push_back({character, field, names_.Add(link)});
    }

    // The slot id runs on across groups without resetting, which matches the layout
    // SlotNameInCharacter decodes. Slots whose ItemKind is 0 are empty: they are neither counted
    // nor indexed.
    int slot = 0;
    for (const GroupSlots& g : kGroupsInRecord) {
      for (int s = 0; s < GroupLayout(g.group).slots; ++s, ++slot) {
        if (record.ItemKind(g.group, s) == 0) continue;
        ++result_.counts.items;
        const int32_t serial = record.ItemSerial(g.group, s);
        serials_.Add(serial, holder, n, slot);
        CheckSerialAgainstCounters(serial, holder, n, slot);
      }
    }
  }
  host_.SetProgressPosition(static_cast<int>(std::min<int64_t>(db.present(), INT32_MAX)));
  result_.counts.character_data = static_cast<int64_t>(characters_.size());

  // Only after every Zun.DB record has claimed its partner can the Hum.DB records still without
  // one be reported.
  for (const CharIndex& c : index_records_) {
    if (c.has_partner) continue;
    Report(FindingKind::kHumWithoutZun, paths_.hum_db, c.record, std::string(names_.Get(c.key)),
           "KeyName", "no Zun.DB record has this KeyName");
  }

  characters_by_name_ =
      SortedByName(characters_.size(), [&](uint32_t i) { return CharacterKey(i); });
  for (size_t i = 1; i < characters_by_name_.size(); ++i) {
    const CharData& first = characters_[characters_by_name_[i - 1]];
    const CharData& second = characters_[characters_by_name_[i]];
    if (CompareName(names_.Get(first.key), names_.Get(second.key)) != 0) continue;
    Report(FindingKind::kDuplicateName, paths_.zun_db, second.record,
           std::string(names_.Get(second.key)), "KeyName",
           fmt::format("the name is also held by record {} ({})", first.record,
                       Quoted(names_.Get(first.key))));
  }
}

std::pair<size_t, size_t> Audit::CharactersNamed(std::string_view name) const {
  return NamedRange(characters_by_name_, name, [&](uint32_t i) { return CharacterKey(i); });
}

// Unlike the CompareName range, this needs an exact spelling.
bool Audit::HasCharacter(std::string_view name) const {
  auto [begin, end] = CharactersNamed(name);
  for (size_t i = begin; i < end; ++i) {
    if (names_.Get(characters_[characters_by_name_[i]].key) == name) return true;
  }
  return false;
}

// Each link gets at most one finding. A missing companion wins; otherwise a companion with no
// exact-name holder on the owner's account is reported, naming the last other account seen.
void Audit::CheckLinks() {
  for (const Link& link : links_) {
    const CharData& owner = characters_[link.character];
    const std::string_view target = names_.Get(link.name);
    const std::string_view account = names_.Get(owner.account);
    // The companion stage compares names exactly, so only an exact name binds.
    auto [begin, end] = CharactersNamed(target);
    bool named = false, same_account = false;
    std::string_view other_account;
    for (size_t i = begin; i < end; ++i) {
      const CharData& c = characters_[characters_by_name_[i]];
      if (names_.Get(c.key) != target) continue;
      named = true;
      if (names_.Get(c.account) == account) {
        same_account = true;
      } else {
        other_account = names_.Get(c.account);
      }
    }
    const std::string slot = link.field == 1 ? "LinkedName1" : "LinkedName2";
    if (!named) {
      Report(FindingKind::kLinkMissing, paths_.zun_db, owner.record,
             std::string(names_.Get(owner.key)), slot,
             fmt::format("the companion {} is no character", Quoted(target)));
    } else if (!same_account) {
      Report(FindingKind::kLinkOtherAccount, paths_.zun_db, owner.record,
             std::string(names_.Get(owner.key)), slot,
             fmt::format("the companion {} belongs to the account {}, not to {}", Quoted(target),
                         Quoted(other_account), Quoted(account)));
    }
  }
}

// Skipped when ReadCounters set no counters. A serial at or above kBoundary is compared with
// ItemNumberEx, any other with ItemNumber. With ItemNumber=100, serial 99 passes and serial 100 is
// reported.
void Audit::CheckSerialAgainstCounters(int32_t serial, size_t holder, int64_t record, int slot) {
  if (!result_.item_number) return;
  const bool ex = serial >= SerialCounters::kBoundary;
  const int32_t counter = ex ? *result_.item_number_ex : *result_.item_number;
  if (serial < counter) return;
  const SerialIndex::Location where{holder, record, slot};
  Report(FindingKind::kSerialNotBelowCounter, holders_[holder].file, record, HolderName(where),
         HolderSlot(where),
         fmt::format("serial {} is at or above {} {} of the counter file: a merge would hand it "
                     "out again",
                     serial, ex ? "ItemNumberEx" : "ItemNumber", counter));
}

}  // namespace zun
