/*
 * Serves a database's bytes from a header held in memory, a Slot per record naming a source file
 * and offset, and per record the runs of bytes that differ from that source, all appended to
 * patches_. A read takes the source's bytes, with zeros where it has none, and lays the runs over
 * them. A write rebuilds the whole record, changes it and diffs it again against the source.
 * WriteFrom and OriginAt pass records on by origin, so a chain of steps keeps referring to the
 * files on disk.
 */
#include "db/held_database.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "db/byte_runs.h"
#include "db/store_file.h"
#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

namespace {

// A record is at most 65,535 bytes: two bytes hold a run's offset and length.
using Runs = ByteRuns<2>;

}  // namespace

// head_size is cut to the record size, so each head lies inside its record.
HeldDatabase::HeldDatabase(Env& files, std::string path, size_t header_size, size_t record_size,
                           size_t head_size)
    : files_(files),
      path_(std::move(path)),
      header_size_(header_size),
      record_size_(record_size),
      head_size_(std::min(head_size, record_size)) {
  // Zero would divide by zero in ReadAt and WriteAt. Above 65,535, a run's two-byte offset and
  // length could not reach the whole record.
  if (record_size_ == 0 || record_size_ > 0xffff) {
    throw Error("内部错误: 记录长度不受支持: " + std::to_string(record_size_));
  }
  raw_.resize(record_size_);
  record_.resize(record_size_);
}

HeldDatabase::~HeldDatabase() = default;

void HeldDatabase::Create() {
  // The header becomes zeros while size_ is 0, so reads see none of it until a write reaches it.
  // Known source paths and their opened files are kept.
  created_ = true;
  size_ = 0;
  header_.assign(header_size_, 0);
  slots_.clear();
  patches_.clear();
  heads_.clear();
  raw_slot_ = -1;
}

// Linear search over the paths seen. A new path gets the next index and an empty file pointer,
// filled at its first ReadRaw. Entries are never removed, so a Slot's index stays valid.
int32_t HeldDatabase::SourceIndex(const std::string& path) {
  for (size_t i = 0; i < source_paths_.size(); ++i) {
    if (source_paths_[i] == path) return static_cast<int32_t>(i);
  }
  source_paths_.push_back(path);
  source_files_.emplace_back();
  return static_cast<int32_t>(source_paths_.size() - 1);
}

// New slots have no source and no runs, so they read as zeros. heads_ grows with them by
// head_size_ zero bytes each, which keeps n * head_size_ the start of slot n's head.
HeldDatabase::Slot& HeldDatabase::SlotFor(size_t n) {
  if (n >= slots_.size()) {
    slots_.resize(n + 1);
    heads_.resize(slots_.size() * head_size_);
  }
  return slots_[n];
}

// A source is opened at its first read and kept open; failing to open it throws an error naming
// the path. Bytes the source lacks (got < n, as past the end of a file cut short), and all bytes
// of a slot without a source, are zeros.
void HeldDatabase::ReadRaw(const Slot& slot, size_t from, size_t n, uint8_t* raw) {
  size_t got = 0;
  if (slot.source >= 0) {
    std::unique_ptr<StoreFile>& file = source_files_[static_cast<size_t>(slot.source)];
    if (!file) {
      const std::string& source = source_paths_[static_cast<size_t>(slot.source)];
      auto opened = files_.Open(source, os::File::Mode::kRead);
      if (!opened) throw Error("无法读取文件: " + source + " (" + os::LastErrorText() + ")");
      file = std::make_unique<StoreFile>(std::move(opened));
    }
    got = file->ReadAt(slot.offset + static_cast<int64_t>(from), raw, n);
  }
  std::memset(raw + got, 0, n - got);
}

void HeldDatabase::ApplyPatch(const Slot& slot, size_t from, size_t n, uint8_t* out) const {
  Runs::Apply(patches_.data() + slot.patch, slot.patch_size, from, n, out);
}

// raw_ no longer holds the record that ReadAt read last, so raw_slot_ is cleared to stop OriginAt
// from reusing it.
void HeldDatabase::Materialize(const Slot& slot) {
  ReadRaw(slot, 0, record_size_, raw_.data());
  raw_slot_ = -1;
  std::memcpy(record_.data(), raw_.data(), record_size_);
  ApplyPatch(slot, 0, record_size_, record_.data());
}

// The head is copied from the new bytes, so heads_ answers like the patched record. Slot offsets
// into patches_ are 32-bit, hence the check after appending.
void HeldDatabase::SetPatch(size_t n, const uint8_t* raw, const uint8_t* bytes) {
  Slot& slot = slots_[n];
  if (head_size_ > 0) std::memcpy(heads_.data() + n * head_size_, bytes, head_size_);
  const size_t start = patches_.size();
  Runs::AppendDiff(raw, bytes, record_size_, patches_);
  if (patches_.size() > std::numeric_limits<uint32_t>::max()) {
    throw Error("内存不足: 合并的中间结果过大: " + path_);
  }
  slot.patch = static_cast<uint32_t>(start);
  slot.patch_size = static_cast<uint32_t>(patches_.size() - start);
}

size_t HeldDatabase::ReadAt(int64_t offset, void* buf, size_t n) {
  // Reads stop at size_. A negative offset, an empty read, or a read at or past the end returns 0;
  // a read across the end is cut to it.
  if (offset < 0 || n == 0 || offset >= size_) return 0;
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  uint8_t* out = static_cast<uint8_t*>(buf);
  // Each pass runs up to the next edge, the end of the header or of a record. With a 16-byte
  // header and 40-byte records, offset 70 is (70 − 16) / 40 = record 1, byte 14, and the pass
  // takes at most 26 bytes.
  for (size_t done = 0; done < n;) {
    const size_t at = static_cast<size_t>(offset) + done;
    size_t take;
    if (at < header_size_) {
      take = std::min(n - done, header_size_ - at);
      std::memcpy(out + done, header_.data() + at, take);
    } else {
      const size_t k = (at - header_size_) / record_size_;
      const size_t within = (at - header_size_) % record_size_;
      take = std::min(n - done, record_size_ - within);
      if (k >= slots_.size()) {
        std::memset(out + done, 0, take);
      } else if (within + take <= head_size_) {
        std::memcpy(out + done, heads_.data() + k * head_size_ + within, take);
      } else if (within == 0 && take == record_size_) {
        // A whole record: its raw bytes stay at hand for OriginAt.
        ReadRaw(slots_[k], 0, record_size_, raw_.data());
        raw_slot_ = static_cast<int64_t>(k);
        std::memcpy(out + done, raw_.data(), take);
        ApplyPatch(slots_[k], 0, take, out + done);
      } else {
        // Part of a record reads only its own range from the source and applies the runs that fall
        // in it.
        ReadRaw(slots_[k], within, take, out + done);
        ApplyPatch(slots_[k], within, take, out + done);
      }
    }
    done += take;
  }
  return n;
}

void HeldDatabase::WriteAt(int64_t offset, const void* buf, size_t n) {
  if (offset < 0) throw Error("写入文件失败: " + path_ + " (位置无效)");
  if (n == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(buf);
  for (size_t done = 0; done < n;) {
    const size_t at = static_cast<size_t>(offset) + done;
    size_t take;
    if (at < header_size_) {
      take = std::min(n - done, header_size_ - at);
      std::memcpy(header_.data() + at, in + done, take);
    } else {
      const size_t k = (at - header_size_) / record_size_;
      const size_t within = (at - header_size_) % record_size_;
      take = std::min(n - done, record_size_ - within);
      // The whole record is rebuilt first because its runs are diffed against its complete raw
      // bytes. A record past the end gets a fresh slot of zeros, and a source that can no longer
      // be opened throws here.
      Materialize(SlotFor(k));
      std::memcpy(record_.data() + within, in + done, take);
      SetPatch(k, raw_.data(), record_.data());
    }
    done += take;
  }
  // Writing past the end grows the size; records skipped over read as zeros.
  size_ = std::max(size_, offset + static_cast<int64_t>(n));
}

void HeldDatabase::WriteFrom(int64_t offset, const void* buf, size_t n,
                             const RecordOrigin& origin) {
  const int64_t at = offset - static_cast<int64_t>(header_size_);
  // Only a whole record at a record's edge, with origin raw bytes a record long, is held by
  // reference. Any other write is copied in through WriteAt.
  if (at < 0 || at % static_cast<int64_t>(record_size_) != 0 || n != record_size_ ||
      origin.raw.size() != record_size_) {
    WriteAt(offset, buf, n);
    return;
  }
  const size_t k = static_cast<size_t>(at / static_cast<int64_t>(record_size_));
  Slot& slot = SlotFor(k);
  slot.source = origin.path.empty() ? -1 : SourceIndex(origin.path);
  slot.offset = origin.offset;
  // The runs are diffed against origin.raw, so no file is read here, and a record equal to its
  // origin costs no runs.
  SetPatch(k, origin.raw.data(), static_cast<const uint8_t*>(buf));
  // raw_ holds bytes of the slot's former source, not its raw bytes now.
  if (raw_slot_ == static_cast<int64_t>(k)) raw_slot_ = -1;
  size_ = std::max(size_, offset + static_cast<int64_t>(n));
}

void HeldDatabase::OriginAt(int64_t offset, size_t n, const void* /*as_read*/,
                            RecordOrigin& origin) {
  const int64_t at = offset - static_cast<int64_t>(header_size_);
  const int64_t size = static_cast<int64_t>(record_size_);
  if (n != record_size_ || at < 0 || at % size != 0 || at / size >= std::ssize(slots_)) {
    // Bytes that are no record of a source: held whole.
    origin.SetNone(n);
    return;
  }
  const size_t k = static_cast<size_t>(at / size);
  const Slot& slot = slots_[k];
  // The origin is the slot's own file and offset. A store taking records from here therefore
  // refers straight to the files on disk and can outlive this held database.
  origin.path = slot.source < 0 ? std::string() : source_paths_[static_cast<size_t>(slot.source)];
  origin.offset = slot.offset;
  origin.raw.resize(record_size_);
  // A whole-record ReadAt of this slot just before leaves its source bytes in raw_, sparing a
  // second read. They exclude this slot's runs, so the next store's diff against them carries
  // those changes.
  if (raw_slot_ == static_cast<int64_t>(k)) {
    std::memcpy(origin.raw.data(), raw_.data(), record_size_);
  } else {
    ReadRaw(slot, 0, record_size_, origin.raw.data());
  }
}

}  // namespace zun
