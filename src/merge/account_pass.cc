// The primary and secondary account passes and the free account name of a colliding secondary
// account.
#include "db/records.h"
#include "merge/free_name.h"
#include "merge/merge_engine.h"
#include "merge/run_state.h"
#include "util/buffered_reader.h"
#include "util/error.h"
#include "util/gbk.h"

namespace zun {

void TMergeEngine::AccountPass(Set set) {
  const bool primary = set == Set::kPrimary;
  SetStats& stats = primary ? stats_.primary : stats_.secondary;
  StoreBytes* file = run_->account_file[static_cast<int>(set)].get();
  const int64_t count = run_->account_header[static_cast<int>(set)].RecordCount();
  if (!file || count <= 0) return;

  BufferedReader reader(*file, TDbFileHeader::kSize);
  TAccountRecord record;
  RecordOrigin* origin = held_result_.id ? &run_->account_origin : nullptr;
  for (int64_t k = 0; k < count; ++k) {
    // A table that holds fewer records than its header counts ends at the first short read.
    if (reader.Read(record.data(), TAccountRecord::kSize) < TAccountRecord::kSize) break;
    if (origin) {
      file->OriginAt(RecordOffset(TAccountRecord::kSize, k), TAccountRecord::kSize, record.data(),
                     *origin);
    }
    ++stats.accounts_read;
    if (k % 5 == 0) host_.StepProgress();
    checkpoints_.Check();

    // The secondary server is the one being absorbed: its accounts that nobody logged into for
    // nCleanAccountDays are never carried, ticked or not, so that a merge does not fill the
    // surviving server with dormant accounts and the name collisions they would cause. The
    // box decides only for the primary server, whose players stay where they are.
    const bool filter = primary ? settings_.boCleanAccounts : true;
    if (filter) {
      auto days = DayCount(clock_.Now(), record.UpdateTime());
      if (!days) {
        if (primary) {
          throw Error("帐号 \"" + Printable(record.AccountName()) +
                      "\" 的更新时间无效, 无法计算未登录天数 (主库 ID.DB 第 " + std::to_string(k) +
                      " 条记录)");
        }
        ++stats.accounts_login_age;
        continue;
      }
      if (*days >= settings_.nCleanAccountDays) {
        ++stats.accounts_login_age;
        continue;
      }
    }

    if (primary) {
      if (!TransferPrimaryCharacters(record.AccountName())) {
        ++stats.accounts_no_characters;
        continue;
      }
      StoreAccount(record, stats, origin);
      continue;
    }

    const std::string old_name = record.AccountName();
    std::string new_name;
    FindFreeAccountName(record, new_name);
    if (!new_name.empty()) ++stats.accounts_renamed;
    if (settings_.boMergePaidList && !new_name.empty()) {
      paid_lists_[1].RenamePaidAccount(old_name, new_name);
    }
    TransferSecondaryCharacters(old_name, new_name);
    if (!new_name.empty()) record.SetAccountName(new_name);
    StoreAccount(record, stats, origin);
  }
}

bool TMergeEngine::FindFreeAccountName(TAccountRecord& record, std::string& new_name) {
  new_name.clear();
  TFileIDDB& out = *run_->out_id;
  bool opened = out.Open();
  if (opened) {
    // A corrupt length byte may make the stored name longer than its field; the name that
    // collides is the one the field can hold.
    const std::string old_name = record.AccountName();
    const std::string name(CutTo(old_name, TAccountRecord::kAccountNameCapacity));
    new_name = FindFreeName(
        name, TAccountRecord::kAccountNameCapacity,
        [&](const std::string& candidate) { return out.FindName(candidate) >= 0; }, random_);
    if (!new_name.empty()) account_renames_.push_back(old_name + " <==> " + new_name);
  }
  out.Close();
  return opened;
}

void TMergeEngine::StoreAccount(const TAccountRecord& record, SetStats& stats,
                                const RecordOrigin* origin) {
  TFileIDDB& out = *run_->out_id;
  bool stored = out.Open() && out.AddRecord(record, origin);
  out.Close();
  if (stored) {
    ++stats.accounts_written;
  } else {
    ++stats.accounts_refused;
  }
}

}  // namespace zun
