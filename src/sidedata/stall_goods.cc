/*
 * Reads and writes the stall goods file. Load appends a file's whole records to a StallList,
 * ForEachItemOfSeller hands each matching seller's item slot to a callback, and SaveStallFile
 * writes the primary list's records and then the secondary's, behind their count.
 */
#include "sidedata/stall_goods.h"

#include <cstring>
#include <optional>

#include "sidedata/record_file.h"
#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

void StallList::Load(Env& env, const std::string& path) {
  if (!env.FileExists(path)) return;
  std::optional<std::string> content = env.ReadWholeFile(path);
  if (!content) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  // As the tests show, records past the header's count or past the last whole record are not
  // taken, and a negative count or a file too short for the count yields none.
  size_t count = WholeRecordCount(*content, TStallRecord::kSize);
  for (size_t i = 0; i < count; ++i) {
    TStallRecord record;
    std::memcpy(record.data(), RecordAt(*content, TStallRecord::kSize, i), TStallRecord::kSize);
    records_.Append(record);
  }
}

void StallList::ForEachItemOfSeller(std::string_view seller,
                                    const std::function<void(ItemSlot)>& fn) {
  records_.ForEachOfSeller(seller, [&](TStallRecord& record) { fn(record.Item()); });
}

void SaveStallFile(Env& env, const std::string& save_path, const StallList& primary,
                   const StallList& secondary) {
  std::string bytes;
  bytes.reserve((primary.size() + secondary.size()) * TStallRecord::kSize);
  for (const StallList* list : {&primary, &secondary}) {
    for (const TStallRecord& record : list->records()) {
      bytes.append(reinterpret_cast<const char*>(record.data()), TStallRecord::kSize);
    }
  }
  SaveCountedRecords(env, save_path + "BaiTan.Sell", primary.size() + secondary.size(), bytes);
}

}  // namespace zun
