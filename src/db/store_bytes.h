// The bytes of a database store: a file on disk (StoreFile), or a database an unfinished result
// holds in memory as where its records lie in other databases (HeldDatabase). The stores read and
// write through this and never know which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zun {

// Where the bytes of one record come from: a record read from one store and written, changed or
// not, into a held database refers to them instead of holding a copy.
struct RecordOrigin {
  std::string path;          // the database file on disk that holds them; "" for none (zeros)
  int64_t offset = 0;        // where the record starts in it
  std::vector<uint8_t> raw;  // the record's bytes there, zeros past the file's end

  // No origin: n bytes held whole, against zeros.
  void SetNone(size_t n) {
    path.clear();
    offset = 0;
    raw.assign(n, 0);
  }
};

class StoreBytes {
 public:
  virtual ~StoreBytes() = default;

  // As os::File::ReadAt: the count of bytes that arrived, short only at the end; a negative
  // offset reads nothing.
  virtual size_t ReadAt(int64_t offset, void* buf, size_t n) = 0;
  // As os::File::WriteAt (a failure throws zun::Error naming the file).
  virtual void WriteAt(int64_t offset, const void* buf, size_t n) = 0;
  // Writes a whole record whose bytes were read at `origin` (and then maybe changed). Only a
  // held database makes use of the origin.
  virtual void WriteFrom(int64_t offset, const void* buf, size_t n, const RecordOrigin& origin) {
    (void)origin;
    WriteAt(offset, buf, n);
  }
  // The origin of the n bytes of a record at `offset` that were just read as `as_read`: by
  // default where they lie here, as read.
  virtual void OriginAt(int64_t offset, size_t n, const void* as_read, RecordOrigin& origin) {
    origin.path = path();
    origin.offset = offset;
    const uint8_t* bytes = static_cast<const uint8_t*>(as_read);
    origin.raw.assign(bytes, bytes + n);
  }
  virtual int64_t Size() const = 0;

  // Write-behind (see StoreFile); bytes held in memory have none.
  virtual void DeferWrites() = 0;
  virtual void Flush() = 0;
  virtual void Close() = 0;

  virtual const std::string& path() const = 0;
};

}  // namespace zun
