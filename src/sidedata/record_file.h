// Count-first record files (UserSellOff.sell, UserSellOff.gold, BaiTan.Sell): a signed 32-bit
// little-endian record count, then fixed-size records back to back. Readers take at most the
// counted records and drop a record cut short at the end of the file; writers store the number
// of records written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zun {

class Env;

// The number of whole records of `record_size` bytes that `content` (a whole file) yields: the
// stored count, limited to the records actually present; 0 when the file is shorter than its
// count field or the count is not positive.
size_t WholeRecordCount(std::string_view content, size_t record_size);

// Record i of `content`; requires i < WholeRecordCount(content, record_size).
inline const uint8_t* RecordAt(std::string_view content, size_t record_size, size_t i) {
  return reinterpret_cast<const uint8_t*>(content.data()) + 4 + i * record_size;
}

// Replaces the file at `path` (deleted first when it exists) by the count and the records
// (`records` holds `count` records back to back). Throws zun::Error naming the file when it
// cannot be written.
void SaveCountedRecords(Env& env, const std::string& path, size_t count, std::string_view records);

}  // namespace zun
