/*
 * Packs each item into one 64-bit entry, with the serial (sign bit flipped) in the high half and a
 * location id in the low half. BeginHolder reserves the next run of ids for a holder, and Add
 * derives an id as first_id + record × slots_per_record + slot. Finish sorts the entries so that
 * equal serials lie together in id order, which Contains and Decode rely on.
 */
#include "verify/serial_index.h"

#include <algorithm>

#include "util/error.h"

namespace zun {
namespace {

constexpr uint64_t kIdSpace = uint64_t{1} << 32;

}  // namespace

size_t SerialIndex::BeginHolder(int64_t records, int slots_per_record) {
  const uint64_t span = static_cast<uint64_t>(std::max<int64_t>(records, 0)) *
                        static_cast<uint64_t>(std::max(slots_per_record, 1));
  // The span is compared with the room left rather than added to next_id_, so nothing overflows:
  // once 2^32 ids are taken, a span of 1 throws and a span of 0 passes.
  if (span > kIdSpace - next_id_) {
    throw Error("数据过大: 物品位置超过 4294967296 个, 无法检查");
  }
  holders_.push_back({next_id_, std::max(slots_per_record, 1)});
  next_id_ += span;
  return holders_.size() - 1;
}

void SerialIndex::Add(int32_t serial, size_t holder, int64_t record, int slot) {
  const Holder& h = holders_[holder];
  const uint64_t id =
      h.first_id + static_cast<uint64_t>(record) * h.slots_per_record + static_cast<uint64_t>(slot);
  const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(serial) ^ 0x80000000u) << 32;
  entries_.push_back(key | id);
}

void SerialIndex::Finish() { std::sort(entries_.begin(), entries_.end()); }

bool SerialIndex::Contains(int32_t serial) const {
  const uint64_t low = static_cast<uint64_t>(static_cast<uint32_t>(serial) ^ 0x80000000u) << 32;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), low);
  return it != entries_.end() && SerialOf(*it) == serial;
}

SerialIndex::Location SerialIndex::Decode(uint32_t id) const {
  // The last holder whose range starts at or before the id. Holders of no records share their
  // start with the next one; the last of those is the one that holds ids.
  auto it = std::upper_bound(holders_.begin(), holders_.end(), uint64_t{id},
                             [](uint64_t v, const Holder& h) { return v < h.first_id; });
  // The first holder starts at 0, so the bound is never the first element once a holder exists.
  // E.g. with starts 0, 321 and 321 and id 322, the bound passes both 321s, giving holder 2,
  // offset 1, record 1, slot 0.
  const size_t holder = static_cast<size_t>(it - holders_.begin()) - 1;
  const uint64_t offset = id - holders_[holder].first_id;
  const uint64_t per = static_cast<uint64_t>(holders_[holder].slots_per_record);
  return {holder, static_cast<int64_t>(offset / per), static_cast<int>(offset % per)};
}

}  // namespace zun
