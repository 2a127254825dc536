// The companion records stage: bound characters' link fields follow the new names that the
// secondary pass gave.
#include "merge/merge_engine.h"
#include "merge/run_state.h"

namespace zun {

namespace {

// The stage looks at no field past the second link: only the records' first bytes are read and
// rewritten.
constexpr size_t kLinkHead = TCharDataRecord::kLinkedName2 + 1 + TCharDataRecord::kNameCapacity;

}  // namespace

void TMergeEngine::ApplyCompanionRenames() {
  host_.SetStatus("正在合并英雄数据,请稍后...");
  const int max = static_cast<int>(companions_.size());
  host_.SetProgressMax(max);
  TFileDB& zun = *run_->out_zun;
  TFileHumDB& hum = *run_->out_hum;
  if (zun.Open()) {
    TCharDataRecord record;
    // Newest entries first.
    for (int k = max - 1; k >= 0; --k) {
      const TCompanionRenameEntry& entry = companions_[k];
      checkpoints_.Check();
      host_.SetProgressPosition(k);
      std::vector<TQuickIDEntry> characters;
      if (hum.OpenExisting()) hum.FindAccount(entry.AccountName, characters);
      hum.Close();
      for (const TQuickIDEntry& character : characters) {
        int position = zun.FindName(character.char_name);
        if (position < 0) continue;
        if (zun.GetRecordAt(position, record, kLinkHead) == -1) continue;
        if (record.KeyName() == entry.NewName) continue;  // the entry's own character
        if (record.LinkedName1() == entry.OldName) {
          record.SetLinkedName1(entry.NewName);
        } else if (record.LinkedName2() == entry.OldName) {
          record.SetLinkedName2(entry.NewName);
        } else {
          continue;
        }
        if (zun.UpdateRecordAt(position, record, kLinkHead)) ++stats_.companion_links_updated;
        break;
      }
    }
  }
  host_.SetProgressPosition(max);
  zun.Close();
}

}  // namespace zun
