// A database of a result that is not written to disk: the result of one step of a fold that the
// next step reads as its primary. It is held as where each record's bytes lie in the databases
// on disk they were read from, and the bytes of it that differ from them, so that it costs
// memory by what changed, not by its size. Reads answer exactly what a file would hold had every
// write reached it.
//
// The databases on disk it refers to must hold still while it lives (the run checks its sources
// at the end); they are read again, by path, when its records are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/store_bytes.h"

namespace zun {

class StoreFile;
class Env;

class HeldDatabase final : public StoreBytes {
 public:
  // `path` names it in messages. Its bytes are a header of `header_size` bytes and records of
  // `record_size` bytes (at most 65,535) after it. The first `head_size` bytes of each record are
  // kept at hand: a scan that reads only them (a name index being built) reads no file.
  // The sources its records refer to are opened through `files` (to read only), which must
  // outlive it.
  HeldDatabase(Env& files, std::string path, size_t header_size, size_t record_size,
               size_t head_size = 0);
  ~HeldDatabase() override;

  // Whether it was created: until then it is a missing file.
  bool created() const { return created_; }
  // Creates it empty, as a file created anew.
  void Create();

  size_t ReadAt(int64_t offset, void* buf, size_t n) override;
  void WriteAt(int64_t offset, const void* buf, size_t n) override;
  // A whole record at a record's offset refers to the origin; any other write is as WriteAt.
  void WriteFrom(int64_t offset, const void* buf, size_t n, const RecordOrigin& origin) override;
  // For a whole record: the origin its bytes have here.
  void OriginAt(int64_t offset, size_t n, const void* as_read, RecordOrigin& origin) override;
  int64_t Size() const override { return size_; }

  void DeferWrites() override {}
  void Flush() override {}
  // Keeps every byte: the next reader opens it again.
  void Close() override {}

  const std::string& path() const override { return path_; }

  // The memory its records' changed bytes take.
  size_t patch_bytes() const { return patches_.size(); }

 private:
  struct Slot {
    int32_t source = -1;  // in source_paths_; -1: the record's bytes start as zeros
    int64_t offset = 0;   // where the record lies in the source
    uint32_t patch = 0;   // its changed runs in patches_ (see ByteRuns)
    uint32_t patch_size = 0;
  };

  // The record's bytes in its source (zeros where there are none) into `raw`.
  void ReadRaw(const Slot& slot, size_t from, size_t n, uint8_t* raw);
  // Applies the slot's changed runs that fall into [from, from + n) to `out`, which holds those
  // bytes of the record.
  void ApplyPatch(const Slot& slot, size_t from, size_t n, uint8_t* out) const;
  // The slot's whole record into record_.
  void Materialize(const Slot& slot);
  // Sets the changed runs of slot n to those of `bytes` against `raw`, and keeps its head.
  void SetPatch(size_t n, const uint8_t* raw, const uint8_t* bytes);
  int32_t SourceIndex(const std::string& path);
  Slot& SlotFor(size_t n);

  Env& files_;
  std::string path_;
  size_t header_size_;
  size_t record_size_;
  size_t head_size_;
  bool created_ = false;
  int64_t size_ = 0;
  std::vector<uint8_t> header_;
  std::vector<Slot> slots_;
  std::vector<uint8_t> patches_;
  std::vector<uint8_t> heads_;  // head_size_ bytes per slot
  std::vector<std::string> source_paths_;
  std::vector<std::unique_ptr<StoreFile>> source_files_;  // opened at their first read
  // The raw bytes of the record read last as a whole, for OriginAt.
  int64_t raw_slot_ = -1;
  std::vector<uint8_t> raw_;
  std::vector<uint8_t> record_;  // scratch for one record
};

}  // namespace zun
