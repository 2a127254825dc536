// Small file helpers shared by the three database stores.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "db/records.h"
#include "db/store_file.h"
#include "util/os.h"

namespace zun {

// Reads the 124-byte header at offset 0 of a store file. With `whole_only` the header is
// replaced only when all 124 bytes arrive; otherwise the bytes that arrive replace the start of
// `header` and the rest stays as it was. Answers whether all 124 bytes arrived.
inline bool ReadStoreHeader(StoreFile& file, TDbFileHeader& header, bool whole_only) {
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

// Front-to-back reading of fixed-size entries through one buffer, so that a scan of many small
// records costs one system call per buffer instead of one per record. File is os::File or
// StoreFile.
template <typename File>
class ScanReader {
 public:
  // Reads `file` from `offset` on; the file must outlive the reader.
  ScanReader(File& file, int64_t offset, size_t buffer_size = 256 * 1024)
      : file_(file), next_offset_(offset), buffer_(buffer_size) {}

  // Copies the next n bytes to `out`; false when fewer than n remain in the file (what did
  // arrive is copied all the same, as a short read of the entry would leave it).
  bool ReadEntry(void* out, size_t n) {
    char* dst = static_cast<char*>(out);
    size_t done = 0;
    while (done < n) {
      if (pos_ == end_) {
        if (at_end_) break;
        pos_ = 0;
        end_ = file_.ReadAt(next_offset_, buffer_.data(), buffer_.size());
        next_offset_ += static_cast<int64_t>(end_);
        if (end_ < buffer_.size()) at_end_ = true;
        if (end_ == 0) break;
      }
      size_t take = std::min(n - done, end_ - pos_);
      std::memcpy(dst + done, buffer_.data() + pos_, take);
      pos_ += take;
      done += take;
    }
    return done == n;
  }

 private:
  File& file_;
  int64_t next_offset_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace zun
