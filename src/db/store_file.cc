#include "db/store_file.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace zun {

namespace {

// Large enough that a write costs one system call per fifty and more character records, small
// enough that three output stores, each with one batch pending and one being written, hold a few
// megabytes in all.
constexpr size_t kMaxPendingBytes = 512 << 10;
// The stores keep two runs (the header and the appended records); a few more come from rewrites
// in place.
constexpr size_t kMaxExtents = 8;
constexpr size_t kWindowSize = 256 << 10;
// A read that starts a little past the end of the previous one goes on with its walk, so that
// a pass that skips deleted or unwanted records still reads ahead: at most this far, and never
// farther than the walk has read so far, so that skipped bytes read ahead never outnumber the
// wanted ones (a scan of each record's first bytes reads only those).
constexpr int64_t kSkipAhead = 64 << 10;

bool Overlap(int64_t a, int64_t a_end, int64_t b, int64_t b_end) { return a < b_end && b < a_end; }

// Appends to a pending run. The run is handed over once the batch reaches kMaxPendingBytes, so
// its buffer grows to that size and no further than the last append needs: doubling past it
// would leave half of every recycled buffer unused.
void AppendToRun(std::vector<uint8_t>& run, const uint8_t* bytes, size_t n) {
  if (run.size() + n > run.capacity()) {
    run.reserve(std::max(run.size() + n, std::min(2 * run.capacity(), kMaxPendingBytes)));
  }
  run.insert(run.end(), bytes, bytes + n);
}

}  // namespace

StoreFile::StoreFile(std::unique_ptr<os::File> file)
    : file_(std::move(file)), path_(file_->path()) {
  size_ = file_->Size();
  disk_size_ = size_;
}

StoreFile::~StoreFile() {
  try {
    Flush();
  } catch (...) {
    // The owner's Flush() reports a failing write; here it can only be dropped.
  }
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
  }
}

bool StoreFile::OverlapsPending(int64_t offset, size_t n) const {
  const int64_t end = offset + static_cast<int64_t>(n);
  for (const Extent& e : pending_) {
    if (Overlap(offset, end, e.offset, e.end())) return true;
  }
  return false;
}

bool StoreFile::ReadNeedsFlush(int64_t offset, size_t n) const {
  if (pending_.empty()) return false;
  return OverlapsPending(offset, n) ||
         (size_ > disk_size_ && offset + static_cast<int64_t>(n) > disk_size_);
}

void StoreFile::DropWindowOverlap(int64_t offset, size_t n) {
  if (window_size_ == 0) return;
  if (Overlap(offset, offset + static_cast<int64_t>(n), window_offset_,
              window_offset_ + static_cast<int64_t>(window_size_))) {
    window_size_ = 0;
  }
}

size_t StoreFile::ReadAt(int64_t offset, void* buf, size_t n) {
  if (offset < 0 || n == 0) return 0;
  const int64_t end = offset + static_cast<int64_t>(n);
  if (window_size_ > 0 && offset >= window_offset_ &&
      end <= window_offset_ + static_cast<int64_t>(window_size_)) {
    std::memcpy(buf, window_.data() + (offset - window_offset_), n);
    NoteRead(offset, n);
    return n;
  }
  // The read-ahead window never holds bytes that a later write changed (see WriteAt); the file
  // holds them once the batch being written is there.
  if (in_flight_) WaitForWrites();
  const bool read_ahead = ContinuesWalk(offset) && n < kWindowSize;
  // A read that runs on past the end of the window takes the bytes the window holds, and the
  // window is filled with the bytes after them: walking a file front to back reads each byte of
  // it once, also where a record lies across two windows.
  size_t head = 0;
  if (read_ahead && window_size_ > 0 && offset >= window_offset_ &&
      offset < window_offset_ + static_cast<int64_t>(window_size_)) {
    head = static_cast<size_t>(window_offset_ + static_cast<int64_t>(window_size_) - offset);
  }
  const int64_t from = offset + static_cast<int64_t>(head);
  // The window grows with the run of reads that continue one another: a long walk reads large
  // blocks, two neighbouring records read one after the other read little more than themselves.
  const size_t window = std::min(kWindowSize, std::max(n - head, 2 * run_bytes_));
  if (ReadNeedsFlush(from, read_ahead ? window : n)) Flush();
  size_t got;
  if (read_ahead) {
    if (window_.empty()) window_.resize(kWindowSize);
    if (head > 0) std::memcpy(buf, window_.data() + (offset - window_offset_), head);
    window_size_ = 0;
    window_size_ = file_->ReadAt(from, window_.data(), window);
    window_offset_ = from;
    got = head + std::min(n - head, window_size_);
    std::memcpy(static_cast<uint8_t*>(buf) + head, window_.data(), got - head);
  } else {
    got = file_->ReadAt(offset, buf, n);
  }
  NoteRead(offset, n);
  return got;
}

bool StoreFile::ContinuesWalk(int64_t offset) const {
  if (last_read_end_ < 0 || offset < last_read_end_) return false;
  const int64_t skipped = offset - last_read_end_;
  return skipped == 0 || (skipped <= kSkipAhead && skipped <= static_cast<int64_t>(run_bytes_));
}

void StoreFile::NoteRead(int64_t offset, size_t n) {
  run_bytes_ = ContinuesWalk(offset) ? run_bytes_ + n : n;
  last_read_end_ = offset + static_cast<int64_t>(n);
}

void StoreFile::WriteAt(int64_t offset, const void* buf, size_t n) {
  DropWindowOverlap(offset, n);
  const int64_t end = offset + static_cast<int64_t>(n);
  if (!deferred_ || offset < 0) {
    file_->WriteAt(offset, buf, n);
    size_ = std::max(size_, end);
    disk_size_ = std::max(disk_size_, end);
    return;
  }
  if (n == 0) return;
  size_ = std::max(size_, end);
  const uint8_t* bytes = static_cast<const uint8_t*>(buf);
  for (Extent& e : pending_) {
    if (offset >= e.offset && end <= e.end()) {
      std::memcpy(e.bytes.data() + (offset - e.offset), bytes, n);
      return;
    }
  }
  // Batches reach the file in the order they are handed over, so a write that overlaps pending
  // bytes only has to come in a later batch than they do.
  if (OverlapsPending(offset, n)) {
    StartWrites();
  } else {
    for (Extent& e : pending_) {
      if (e.end() == offset) {
        AppendToRun(e.bytes, bytes, n);
        pending_bytes_ += n;
        if (pending_bytes_ >= kMaxPendingBytes) StartWrites();
        return;
      }
    }
  }
  Extent& e = pending_.emplace_back();
  e.offset = offset;
  e.bytes = TakeSpare(n);
  e.bytes.assign(bytes, bytes + n);
  pending_bytes_ += n;
  if (pending_bytes_ >= kMaxPendingBytes || pending_.size() > kMaxExtents) StartWrites();
}

// The smallest spare buffer that holds n bytes (else the largest), so that the header keeps a
// small buffer and the appended records a large one from one flush to the next.
std::vector<uint8_t> StoreFile::TakeSpare(size_t n) {
  if (spare_.empty()) return {};
  size_t best = 0;
  for (size_t i = 1; i < spare_.size(); ++i) {
    const size_t c = spare_[i].capacity();
    const size_t b = spare_[best].capacity();
    if (b < n ? c > b : (c >= n && c < b)) best = i;
  }
  std::vector<uint8_t> buffer = std::move(spare_[best]);
  spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(best));
  return buffer;
}

void StoreFile::Recycle(std::vector<Extent>& runs) {
  for (Extent& e : runs) {
    e.bytes.clear();
    spare_.push_back(std::move(e.bytes));
  }
  runs.clear();
}

void StoreFile::DropAfterFailure() {
  Recycle(pending_);
  pending_bytes_ = 0;
  disk_size_ = file_->Size();
  size_ = disk_size_;
  window_size_ = 0;
}

void StoreFile::WriteHere() {
  std::vector<Extent> runs = std::move(pending_);
  pending_.clear();
  pending_bytes_ = 0;
  try {
    for (const Extent& e : runs) {
      file_->WriteAt(e.offset, e.bytes.data(), e.bytes.size());
      disk_size_ = std::max(disk_size_, e.end());
    }
  } catch (...) {
    Recycle(runs);
    DropAfterFailure();
    throw;
  }
  Recycle(runs);
}

void StoreFile::StartWrites() {
  WaitForWrites();
  if (pending_.empty()) return;
  if (!writer_.joinable() && !no_writer_) {
    try {
      writer_ = std::thread([this] { WriterLoop(); });
    } catch (const std::system_error&) {
      no_writer_ = true;  // the system has no thread to give
    }
  }
  if (no_writer_) {
    WriteHere();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handed_ = std::move(pending_);
    busy_ = true;
  }
  wake_.notify_all();
  pending_.clear();
  pending_bytes_ = 0;
  in_flight_ = true;
}

void StoreFile::WaitForWrites() {
  if (!in_flight_) return;
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !busy_; });
    failure = std::exchange(failure_, nullptr);
  }
  in_flight_ = false;
  if (!failure) {
    for (const Extent& e : handed_) disk_size_ = std::max(disk_size_, e.end());
  }
  Recycle(handed_);
  if (failure) {
    DropAfterFailure();
    std::rethrow_exception(failure);
  }
}

void StoreFile::Flush() {
  StartWrites();
  WaitForWrites();
}

void StoreFile::Close() {
  Flush();
  file_->Close();
}

void StoreFile::WriterLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;
    lock.unlock();
    std::exception_ptr failure;
    try {
      for (const Extent& e : handed_) file_->WriteAt(e.offset, e.bytes.data(), e.bytes.size());
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    busy_ = false;
    wake_.notify_all();
  }
}

}  // namespace zun
