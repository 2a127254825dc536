// Sequential reads through a large buffer, for files read strictly front to back (account
// tables, index files, the scans of the stores, count-first record files): one system call per
// buffer, not per record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/os.h"

namespace zun {

// File is anything with `size_t ReadAt(int64_t offset, void* out, size_t n)` that answers how
// many bytes arrived (os::File, the stores' StoreFile).
template <typename File = os::File>
class BufferedReader {
 public:
  // Reads `file` from `offset` on. The file must outlive the reader.
  BufferedReader(File& file, int64_t offset, size_t buffer_size = 1 << 20)
      : file_(file), next_offset_(offset), buffer_(buffer_size) {}

  // Copies up to n bytes; answers how many arrived (short only at the end of the file, and
  // every read after a short one is short too).
  size_t Read(void* out, size_t n) {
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
    return done;
  }

  // Copies the next n bytes to `out`; false when fewer than n remain in the file (what did
  // arrive is copied all the same, as a short read of the entry would leave it).
  bool ReadEntry(void* out, size_t n) { return Read(out, n) == n; }

 private:
  File& file_;
  int64_t next_offset_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace zun
