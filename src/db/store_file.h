// The open file of a database store. A store makes many small accesses: a header rewrite and a
// record write per add, a record read per lookup. Two things keep their cost near that of
// copying the file:
// - write-behind (after DeferWrites): writes stay in memory, up to half a megabyte, and reach the
//   file at Flush, when more than that is held, or before a read of bytes they cover; a write
//   that continues the previous one joins it, and a rewrite of bytes still held (the header)
//   only changes the memory. When half a megabyte is held, a writer thread of the store
//   writes it while the owner goes on (one batch at a time, in order); a read waits for it, and
//   a failure of it is thrown by the next write that hands over a batch, by Flush or by a read;
// - read-ahead: a read that starts where the previous read ended, or a little after it (a walk
//   that skips records: up to 64 KB, and no more than the walk read so far), fills a window with
//   the bytes that follow, twice as many as the run of such reads took so far (up to 256 KB), so
//   that walking records front to back costs one system call per window and reads each byte once,
//   while scattered reads, neighbours read one after the other included, read little more than they
//   ask for.
//
// Whatever is pending, every read answers what the file would hold had every write gone straight
// to it, and Size() is that file's size. The object assumes that nobody else changes the file
// while it lives. Failing writes throw zun::Error naming the file (os::File's texts).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/store_bytes.h"
#include "util/os.h"

namespace zun {

class StoreFile final : public StoreBytes {
 public:
  explicit StoreFile(std::unique_ptr<os::File> file);
  // Writes what is still pending and ignores a failure: owners that defer writes call Flush()
  // first, so that a failing write reaches the operator. Ends the writer thread.
  ~StoreFile() override;
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // As os::File::ReadAt: the count of bytes that arrived, short only at the end of the file; a
  // negative offset reads nothing.
  size_t ReadAt(int64_t offset, void* buf, size_t n) override;
  // As os::File::WriteAt; after DeferWrites() the bytes may stay in memory until Flush().
  void WriteAt(int64_t offset, const void* buf, size_t n) override;
  // The size of the file once every pending write has reached it.
  int64_t Size() const override { return size_; }

  // From now on writes may be held back (see above).
  void DeferWrites() override { deferred_ = true; }
  // Brings every pending write to the file and waits until it is there. Throws zun::Error when a
  // write fails (also one of the writer thread's); the writes that were pending are then dropped.
  void Flush() override;
  // Flush(), then closes the file, checked: a close that reports a delayed write error throws
  // zun::Error naming the file. Only Size() and path() may be used afterwards.
  void Close() override;

  const std::string& path() const override { return path_; }

 private:
  // A run of pending bytes starting at `offset`; runs never overlap.
  struct Extent {
    int64_t offset;
    std::vector<uint8_t> bytes;
    int64_t end() const { return offset + static_cast<int64_t>(bytes.size()); }
  };

  // True when reading n bytes at offset from the file could answer other bytes than the ones
  // written: they cover pending bytes, or the gap before pending bytes past the file's end.
  bool ReadNeedsFlush(int64_t offset, size_t n) const;
  bool OverlapsPending(int64_t offset, size_t n) const;
  std::vector<uint8_t> TakeSpare(size_t n);
  void Recycle(std::vector<Extent>& runs);
  void DropWindowOverlap(int64_t offset, size_t n);
  // Hands the pending runs to the writer thread, once it has written the previous batch (or
  // writes them here when no thread can be started).
  void StartWrites();
  // Writes the pending runs on the owner's thread.
  void WriteHere();
  // After a failed write: drops every write not made, so that from now on the file is what the
  // disk holds.
  void DropAfterFailure();
  // Waits until the batch handed over is written; throws its failure (see DropAfterFailure).
  void WaitForWrites();
  void WriterLoop();
  // Whether a read at offset goes on with the walk of the reads before it: it starts where the
  // previous read ended or a little after it (records skipped; see kSkipAhead).
  bool ContinuesWalk(int64_t offset) const;
  // Notes a read of n bytes at offset: where it ended, and the run of reads it belongs to.
  void NoteRead(int64_t offset, size_t n);

  std::unique_ptr<os::File> file_;
  std::string path_;
  int64_t size_ = 0;       // with every write
  int64_t disk_size_ = 0;  // with the writes that reached the file

  bool deferred_ = false;
  std::vector<Extent> pending_;
  size_t pending_bytes_ = 0;
  std::vector<std::vector<uint8_t>> spare_;  // emptied buffers of flushed runs, for reuse

  // The writer thread, started at the first hand-over. The owner's thread touches handed_ only
  // while the writer is not busy.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Extent> handed_;  // the batch being written, or written and not yet taken back
  bool busy_ = false;           // guarded by mutex_
  bool stop_ = false;           // guarded by mutex_
  std::exception_ptr failure_;  // guarded by mutex_: the failure of the last batch
  bool no_writer_ = false;      // owner's thread: no thread could be started
  bool in_flight_ = false;      // owner's thread: a batch was handed over and not taken back

  std::vector<uint8_t> window_;  // allocated at the first read-ahead
  int64_t window_offset_ = 0;
  size_t window_size_ = 0;  // bytes of window_ that hold file bytes
  int64_t last_read_end_ = -1;
  size_t run_bytes_ = 0;  // bytes of the reads since the last one that did not continue another
};

}  // namespace zun
