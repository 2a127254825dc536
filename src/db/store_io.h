// Small file helpers shared by the three database stores.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "db/records.h"
#include "db/store_bytes.h"
#include "db/store_file.h"
#include "util/buffered_reader.h"
#include "util/os.h"

namespace zun {

// Reads the 124-byte header at offset 0 of a store file. With `whole_only` the header is
// replaced only when all 124 bytes arrive; otherwise the bytes that arrive replace the start of
// `header` and the rest stays as it was. Answers whether all 124 bytes arrived.
inline bool ReadStoreHeader(StoreBytes& file, TDbFileHeader& header, bool whole_only) {
  if (!whole_only) return file.ReadAt(0, header.data(), TDbFileHeader::kSize) == header.kSize;
  TDbFileHeader scratch;
  if (file.ReadAt(0, scratch.data(), TDbFileHeader::kSize) != TDbFileHeader::kSize) return false;
  header = scratch;
  return true;
}

// RecordCount + 1 as the stores keep it: a signed 32-bit counter that wraps instead of
// overflowing, so that a corrupt count ends in a negative record number, which positioning
// then refuses.
inline int32_t NextRecordNumber(int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
}

// The buffer of the stores' front-to-back scans (index files, Hum.DB and ID.DB at creation).
inline constexpr size_t kScanBufferSize = 256 * 1024;

}  // namespace zun
