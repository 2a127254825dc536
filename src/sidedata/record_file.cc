/*
 * Counts the whole records in a count-first file and writes such a file back with a count header.
 */
#include "sidedata/record_file.h"

#include <limits>

#include "util/bytes.h"
#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

size_t WholeRecordCount(std::string_view content, size_t record_size) {
  if (content.size() < 4) return 0;
  int32_t count = DecodeInt32(reinterpret_cast<const uint8_t*>(content.data()));
  if (count <= 0) return 0;
  // For example, a count of 6 in a 525-byte file gives (525 - 4) / 87 = 5 whole records of 87
  // bytes, so the result is 5.
  size_t present = (content.size() - 4) / record_size;
  return static_cast<size_t>(count) < present ? static_cast<size_t>(count) : present;
}

void SaveCountedRecords(Env& env, const std::string& path, size_t count, std::string_view records) {
  // The count must fit the signed 32-bit count field.
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw Error("记录过多, 无法写入文件: " + path);
  }
  // An existing file is deleted before the new content is written.
  if (env.FileExists(path)) env.DeleteFile(path);
  std::string content(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(content.data()), static_cast<int32_t>(count));
  content.append(records);
  env.WriteWholeFile(path, content);
}

}  // namespace zun
