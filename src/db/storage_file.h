// Unlimited-storage files (one per character, "<name>.DB"): a signed 32-bit record count, then
// 80-byte records, each with one TItemRecord at offset 24. The other bytes of a record are not
// interpreted and are carried unchanged.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/records.h"
#include "util/bytes.h"

namespace zun {

struct StorageFileLayout {
  static constexpr size_t kCountSize = 4;
  static constexpr size_t kRecordSize = 80;
  static constexpr size_t kItemOffset = 24;
};

// The whole records a storage file holds: its count, limited to the records present; 0 for a
// negative count or a file shorter than the count.
inline size_t StorageRecordCount(std::string_view content) {
  if (content.size() < StorageFileLayout::kCountSize) return 0;
  const int32_t count = DecodeInt32(reinterpret_cast<const uint8_t*>(content.data()));
  const size_t whole =
      (content.size() - StorageFileLayout::kCountSize) / StorageFileLayout::kRecordSize;
  return count > 0 ? std::min(static_cast<size_t>(count), whole) : 0;
}

// The item of record `i` (below StorageRecordCount) of a storage file held in `content`.
inline ItemSlot StorageItem(std::string& content, size_t i) {
  return ItemSlot(reinterpret_cast<uint8_t*>(content.data()) + StorageFileLayout::kCountSize +
                  i * StorageFileLayout::kRecordSize + StorageFileLayout::kItemOffset);
}

}  // namespace zun
