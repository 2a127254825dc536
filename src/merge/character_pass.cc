// The character stages of both passes: finding an account's characters, the cleanup filters,
// free character names, the unlimited-storage copies and the writes into the merged databases.
#include "db/mud_util.h"
#include "merge/free_name.h"
#include "merge/merge_engine.h"
#include "merge/run_state.h"
#include "util/error.h"
#include "util/gbk.h"

namespace zun {
std::vector<TQuickIDEntry> TMergeEngine::ListSourceCharacters(const std::string& account_name) {
  std::vector<TQuickIDEntry> characters;
  TFileHumDB& hum = *run_->src_hum;
  if (hum.OpenExisting()) hum.FindAccount(AsciiLower(account_name), characters);
  hum.Close();
  return characters;
}

bool TMergeEngine::ReadCharacter(const TQuickIDEntry& entry, TCharDataRecord& data,
                                 TCharIndexRecord& index, CharacterOrigins* origins) {
  TFileDB& zun = *run_->src_zun;
  int position = zun.FindName(entry.char_name);
  if (position < 0) return false;
  // A record cut short at the end of the file keeps zeros where nothing arrived, never the
  // bytes of the character read before it.
  data.Clear();
  if (zun.GetRecordAt(position, data) == -1) return false;
  // An index file that lies can file the name under another character's record, or past the
  // end of the file: such a record is not this character.
  if (CompareName(data.KeyName(), entry.char_name) != 0) return false;
  if (origins) zun.OriginOf(position, data, origins->data);
  index.Clear();
  TFileHumDB& hum = *run_->src_hum;
  bool ok = hum.OpenExisting() && hum.ReadRecord(entry.record, index);
  if (ok && origins) hum.OriginOf(entry.record, index, origins->index);
  hum.Close();
  return ok;
}

bool TMergeEngine::DropByFilters(const TCharDataRecord& data, const TCharIndexRecord& index,
                                 SetStats& stats) {
  if (data.KindMark() == TCharDataRecord::kExemptKindMark) return false;
  if (settings_.boCleanDeletedChars && index.CharDeleted() != 0) {
    ++stats.characters_deleted;
    return true;
  }
  if (settings_.boCleanCharacters) {
    auto days = DayCount(clock_.Now(), index.CreateTime());
    if (!days) {
      throw Error("人物 \"" + Printable(index.CharName()) + "\" 的创建时间无效, 无法计算天数");
    }
    if (*days >= settings_.nCleanCharDays && data.Level() <= settings_.nCleanCharLevel) {
      ++stats.characters_age_level;
      return true;
    }
  }
  return false;
}

std::string TMergeEngine::FindFreeCharacterName(const std::string& name) {
  std::string result;
  TFileHumDB& out = *run_->out_hum;
  if (out.Open()) {
    // The name that collides is the one the 14-byte fields can hold.
    const std::string cut(CutTo(name, TCharIndexRecord::kNameCapacity));
    result = FindFreeName(
        cut, TCharIndexRecord::kNameCapacity,
        [&](const std::string& candidate) { return out.FindName(candidate) >= 0; }, random_);
    if (!result.empty()) character_renames_.push_back(name + " <==> " + result);
  }
  out.Close();
  return result;
}

bool TMergeEngine::StoreCharacter(const TCharIndexRecord& index, TCharDataRecord& data,
                                  SetStats& stats, const CharacterOrigins* origins) {
  TFileHumDB& hum = *run_->out_hum;
  bool hum_ok = hum.Open() && hum.AddRecord(index, origins ? &origins->index : nullptr);
  hum.Close();
  TFileDB& zun = *run_->out_zun;
  bool zun_ok = zun.Open() && zun.AddRecord(data, origins ? &origins->data : nullptr);
  zun.Close();
  if (hum_ok && zun_ok) {
    ++stats.characters_moved;
    return true;
  }
  ++stats.characters_refused;
  return false;
}

bool TMergeEngine::TransferPrimaryCharacters(const std::string& account_name) {
  const std::vector<TQuickIDEntry> characters = ListSourceCharacters(account_name);
  if (characters.empty()) return false;
  TFileDB& zun = *run_->src_zun;
  bool opened = zun.OpenExisting();
  if (!opened) {
    zun.Close();
    return false;
  }
  SetStats& stats = stats_.primary;
  CharacterOrigins* origins = held_result_.zun ? &run_->character_origins : nullptr;
  bool result = false;
  TCharDataRecord data;
  TCharIndexRecord index;
  for (const TQuickIDEntry& entry : characters) {
    if (!ReadCharacter(entry, data, index, origins)) {
      ++stats.characters_unreadable;
      continue;
    }
    result = true;
    ++stats.characters_read;
    if (DropByFilters(data, index, stats)) continue;
    if (settings_.boDeleteCopiedItems) RemoveDuplicateItems(data, stats);
    const std::string char_name = index.CharName();
    const std::string storage = StorageSource(Set::kPrimary, char_name, char_name);
    std::string storage_bytes;
    Claims claims;
    claims.stall_goods = stalls_[0].Take(data.CharName());
    if (settings_.boRenumberItems) {
      RenumberItemSerials(data, Set::kPrimary, storage, storage_bytes, claims, stats);
    }
    // The storage copy follows the character into the result, never ahead of it: a refused
    // character of a name already stored would replace that character's storage.
    if (StoreCharacter(index, data, stats, origins)) {
      CarryStorage(storage, storage_bytes, settings_.boRenumberItems, char_name, stats);
      CarryClaims(Set::kPrimary, claims, data, storage, storage_bytes);
      if (!settings_.PrimarySellPath.empty()) run_->primary_moved.insert(char_name);
    } else {
      ReleaseClaims(Set::kPrimary, claims);
    }
  }
  zun.Close();
  return result;
}

void TMergeEngine::TransferSecondaryCharacters(const std::string& account_name,
                                               const std::string& new_account_name) {
  const std::vector<TQuickIDEntry> characters = ListSourceCharacters(account_name);
  if (characters.empty()) return;
  TFileDB& zun = *run_->src_zun;
  if (!zun.OpenExisting()) {
    zun.Close();
    return;
  }
  SetStats& stats = stats_.secondary;
  CharacterOrigins* origins = held_result_.zun ? &run_->character_origins : nullptr;
  TCharDataRecord data;
  TCharIndexRecord index;
  for (const TQuickIDEntry& entry : characters) {
    if (!ReadCharacter(entry, data, index, origins)) {
      ++stats.characters_unreadable;
      continue;
    }
    ++stats.characters_read;
    // The free name is found before the filters: a colliding character that a filter drops
    // still leaves its line in the report.
    std::string new_name = FindFreeCharacterName(data.CharName());
    if (DropByFilters(data, index, stats)) continue;
    if (settings_.boDeleteCopiedItems) RemoveDuplicateItems(data, stats);
    const std::string old_name = index.CharName();
    const std::string storage_name = new_name.empty() ? old_name : new_name;
    const std::string storage = StorageSource(Set::kSecondary, old_name, storage_name);
    std::string storage_bytes;
    Claims claims;
    claims.stall_goods = stalls_[1].Take(data.CharName());
    RenumberItemSerials(data, Set::kSecondary, storage, storage_bytes, claims, stats);
    data.SetSecondaryMark(5);

    if (!new_name.empty()) {
      ++stats.characters_renamed;
      index.SetCharName(new_name);
      index.SetKeyName(new_name);
      data.SetKeyName(new_name);
      data.SetCharName(new_name);
    }
    if (!new_account_name.empty() && new_account_name != account_name) {
      // The character index is searched with the login name in lower case, so a record that holds
      // the account in lower case keeps it so under the new name: "ABC" renamed "ABCb" is found
      // again as "abcb", by the server and by a later merge reading this result.
      const std::string lowered_old = AsciiLower(account_name);
      const auto renamed = [&](std::string_view held) {
        return held == lowered_old ? AsciiLower(new_account_name) : new_account_name;
      };
      index.SetAccountName(renamed(index.AccountName()));
      data.SetAccountName(renamed(data.AccountName()));
    }
    if (!new_name.empty()) {
      if (settings_.boCompanionEdition) {
        TCompanionRenameEntry companion{
            std::string(CutTo(new_name, TCharDataRecord::kNameCapacity)),
            std::string(CutTo(old_name, TCharDataRecord::kNameCapacity)),
            std::string(CutTo(data.AccountName(), TCharDataRecord::kAccountNameCapacity))};
        if (!data.LinkedName1().empty()) companions_.push_back(companion);
        if (!data.LinkedName2().empty()) companions_.push_back(companion);
      }
      for (size_t i : claims.stall_goods) stalls_[1].SetSellerAt(i, new_name);
    }
    if (data.KindMark() != TCharDataRecord::kExemptKindMark) {
      if (new_name.empty()) new_name = old_name;
      guilds_.RenameGuildMember(old_name, new_name);
      for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
        claims.market[file] = market_.RenameSeller(file, old_name, new_name);
      }
      text_merge_.TransferCharacterText(old_name, data.CharName());
    } else if (new_name.empty()) {
      // Exempt from the renames, the character still owns the market records of its name. Under
      // a new name it owns none: records of its old name would pass to whoever holds that name.
      for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
        claims.market[file] = market_.TakeSeller(file, old_name);
      }
    }
    if (StoreCharacter(index, data, stats, origins)) {
      CarryStorage(storage, storage_bytes, true, storage_name, stats);
      CarryClaims(Set::kSecondary, claims, data, storage, storage_bytes);
    } else {
      ReleaseClaims(Set::kSecondary, claims);
    }
  }
  zun.Close();
}

}  // namespace zun
