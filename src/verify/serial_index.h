// The item serials of a whole data set with where each is held, in 8 bytes per item: the serial
// and a 32-bit location id. A location id names a holder (a file or a record layout), a record
// in it and a slot in the record; holders take consecutive ranges of ids, sized when they begin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zun {

class SerialIndex {
 public:
  struct Location {
    size_t holder;   // as BeginHolder answered
    int64_t record;  // record number in the holder
    int slot;        // slot in the record
  };

  // Opens a holder of `records` records of `slots_per_record` slots each (slots_per_record > 0)
  // and answers its number. Throws zun::Error when the data set would need more than 2^32 ids.
  size_t BeginHolder(int64_t records, int slots_per_record);

  // Adds the item in `slot` of `record` of `holder`; requires record and slot within the
  // holder's range. Adding after Finish() is not allowed.
  void Add(int32_t serial, size_t holder, int64_t record, int slot);

  // Sorts by serial, then by the order in which holders, records and slots were numbered.
  void Finish();

  // After Finish(): whether any item holds `serial`.
  bool Contains(int32_t serial) const;

  // After Finish(): calls fn(serial, first, other) for each holder of a serial after its first,
  // serials in ascending order.
  template <typename Fn>
  void ForEachDuplicate(Fn&& fn) const {
    size_t first = 0;  // the first entry of the serial under way
    for (size_t i = 1; i < entries_.size(); ++i) {
      if (SerialOf(entries_[i]) != SerialOf(entries_[first])) {
        first = i;
        continue;
      }
      fn(SerialOf(entries_[i]), Decode(LocationOf(entries_[first])),
         Decode(LocationOf(entries_[i])));
    }
  }

  size_t size() const { return entries_.size(); }

 private:
  struct Holder {
    uint64_t first_id;
    int slots_per_record;
  };

  // The serial is stored with its sign bit flipped so that unsigned order is signed order.
  static int32_t SerialOf(uint64_t entry) {
    return static_cast<int32_t>(static_cast<uint32_t>(entry >> 32) ^ 0x80000000u);
  }
  static uint32_t LocationOf(uint64_t entry) { return static_cast<uint32_t>(entry); }
  Location Decode(uint32_t id) const;

  std::vector<Holder> holders_;
  uint64_t next_id_ = 0;
  std::vector<uint64_t> entries_;
};

}  // namespace zun
