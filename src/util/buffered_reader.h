// Sequential reads through a large buffer, for files read strictly front to back (account
// tables, count-first record files): one system call per buffer, not per record.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/os.h"

namespace zun {

class BufferedReader {
 public:
  // Reads `file` from `offset` on. The file must outlive the reader.
  BufferedReader(os::File& file, int64_t offset, size_t buffer_size = 1 << 20)
      : file_(file), next_offset_(offset), buffer_(buffer_size) {}

  // Copies up to n bytes; answers how many arrived (short only at the end of the file).
  size_t Read(void* out, size_t n) {
    char* dst = static_cast<char*>(out);
    size_t done = 0;
    while (done < n) {
      if (pos_ == end_) {
        pos_ = 0;
        end_ = file_.ReadAt(next_offset_, buffer_.data(), buffer_.size());
        next_offset_ += static_cast<int64_t>(end_);
        if (end_ == 0) break;
      }
      size_t take = std::min(n - done, end_ - pos_);
      std::memcpy(dst + done, buffer_.data() + pos_, take);
      pos_ += take;
      done += take;
    }
    return done;
  }

 private:
  os::File& file_;
  int64_t next_offset_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

}  // namespace zun
