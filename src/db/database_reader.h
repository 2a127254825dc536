// One database file (ID.DB, Hum.DB, Zun.DB) read front to back through a large buffer: its
// header, then its whole records up to the count the header gives. The file is opened read-only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "db/header_check.h"
#include "db/records.h"
#include "util/buffered_reader.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

class DatabaseReader {
 public:
  // Throws zun::Error naming the file when it is missing or cannot be opened.
  DatabaseReader(const std::string& path, DbKind kind)
      : record_size_(static_cast<size_t>(RecordSizeOf(kind))) {
    if (!os::FileExists(path)) throw Error("找不到文件: " + path);
    file_ = os::File::Open(path, os::File::Mode::kRead);
    if (!file_) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
    fault_ = CheckDbFile(*file_, kind);
    const int64_t size = file_->Size();
    header_complete_ =
        file_->ReadAt(0, header_.data(), TDbFileHeader::kSize) == TDbFileHeader::kSize;
    announced_ = header_complete_ ? std::max<int32_t>(header_.RecordCount(), 0) : 0;
    const int64_t whole =
        header_complete_ ? (size - kDbHeaderSize) / static_cast<int64_t>(record_size_) : 0;
    present_ = std::min<int64_t>(announced_, whole);
    reader_ = std::make_unique<BufferedReader<>>(*file_, kDbHeaderSize, kBufferSize);
  }

  bool header_complete() const { return header_complete_; }
  // What is wrong with the file as a database of its kind (db/header_check.h), or nullopt.
  const std::optional<DbFileFault>& fault() const { return fault_; }
  // RecordCount of the header (0 when negative or the header is cut short).
  int64_t announced() const { return announced_; }
  // The whole records in the file, at most announced().
  int64_t present() const { return present_; }

  // Reads the next of the present records into `out` (record_size bytes); false after the last.
  bool Next(uint8_t* out) {
    if (next_ >= present_) return false;
    if (reader_->Read(out, record_size_) < record_size_) {
      present_ = next_;  // the file shrank while it was read
      return false;
    }
    ++next_;
    return true;
  }
  // The number of the record Next() read last.
  int64_t number() const { return next_ - 1; }

 private:
  static constexpr size_t kBufferSize = 4 << 20;

  size_t record_size_;
  std::unique_ptr<os::File> file_;
  TDbFileHeader header_;
  std::optional<DbFileFault> fault_;
  bool header_complete_ = false;
  int64_t announced_ = 0;
  int64_t present_ = 0;
  int64_t next_ = 0;
  std::unique_ptr<BufferedReader<>> reader_;
};

}  // namespace zun
