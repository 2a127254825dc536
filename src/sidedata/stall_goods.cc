#include "sidedata/stall_goods.h"

#include <cstring>
#include <optional>

#include "sidedata/record_file.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

void StallList::Load(const std::string& path) {
  if (!os::FileExists(path)) return;
  std::optional<std::string> content = os::ReadWholeFile(path);
  if (!content) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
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

void SaveStallFile(const std::string& save_path, const StallList& primary,
                   const StallList& secondary) {
  std::string bytes;
  bytes.reserve((primary.size() + secondary.size()) * TStallRecord::kSize);
  for (const StallList* list : {&primary, &secondary}) {
    for (const TStallRecord& record : list->records()) {
      bytes.append(reinterpret_cast<const char*>(record.data()), TStallRecord::kSize);
    }
  }
  SaveCountedRecords(save_path + "BaiTan.Sell", primary.size() + secondary.size(), bytes);
}

}  // namespace zun
