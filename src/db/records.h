// The fixed-layout records of the three databases and their index files, each held as one byte
// buffer of its exact size with typed accessors. Offsets and sizes are named here once; every
// field goes through the little-endian helpers of util/bytes.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/bytes.h"
#include "util/counted_string.h"
#include "util/date_stamp.h"

namespace zun {

// A fixed-size block of bytes; every byte not named by an accessor is carried through as read.
template <size_t N>
class FixedRecord {
 public:
  static constexpr size_t kSize = N;
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<uint8_t> span() { return bytes_; }
  std::span<const uint8_t> span() const { return bytes_; }
  void Clear() { bytes_.fill(0); }
  bool operator==(const FixedRecord&) const = default;

 protected:
  std::string Counted(size_t offset) const { return ReadCounted(span(), offset); }
  void SetCounted(size_t offset, size_t capacity, std::string_view text) {
    WriteCounted(span(), offset, capacity, text);
  }
  int32_t I32(size_t offset) const { return DecodeInt32(data() + offset); }
  void SetI32(size_t offset, int32_t v) { EncodeInt32(data() + offset, v); }
  double F64(size_t offset) const { return DecodeDouble(data() + offset); }
  void SetF64(size_t offset, double v) { EncodeDouble(data() + offset, v); }

 private:
  std::array<uint8_t, N> bytes_{};
};

// TDbFileHeader: the 124-byte header of ID.DB, Hum.DB and Zun.DB.
class TDbFileHeader : public FixedRecord<124> {
 public:
  static constexpr size_t kDescription = 0;  // counted string, capacity 35
  static constexpr size_t kDescriptionCapacity = 35;
  static constexpr size_t kLastIndex = 92;
  static constexpr size_t kLastWriteTime = 96;
  static constexpr size_t kRecordCount = 104;
  static constexpr size_t kReserved108 = 108;
  static constexpr size_t kFreeHead = 112;
  static constexpr size_t kUpdateTime = 116;

  std::string Description() const { return Counted(kDescription); }
  void SetDescription(std::string_view gbk) { SetCounted(kDescription, kDescriptionCapacity, gbk); }
  int32_t LastIndex() const { return I32(kLastIndex); }
  void SetLastIndex(int32_t v) { SetI32(kLastIndex, v); }
  TDateStamp LastWriteTime() const { return F64(kLastWriteTime); }
  void SetLastWriteTime(TDateStamp v) { SetF64(kLastWriteTime, v); }
  int32_t RecordCount() const { return I32(kRecordCount); }
  void SetRecordCount(int32_t v) { SetI32(kRecordCount, v); }
  int32_t Reserved108() const { return I32(kReserved108); }
  void SetReserved108(int32_t v) { SetI32(kReserved108, v); }
  int32_t FreeHead() const { return I32(kFreeHead); }
  void SetFreeHead(int32_t v) { SetI32(kFreeHead, v); }
  TDateStamp UpdateTime() const { return F64(kUpdateTime); }
  void SetUpdateTime(TDateStamp v) { SetF64(kUpdateTime, v); }
};

// TIndexFileHeader: the 120-byte header of ID.DB.idx and Zun.DB.idx. The two files place their
// fields differently; each has its own accessors.
class TIndexFileHeader : public FixedRecord<120> {
 public:
  // Account index (ID.DB.idx).
  int32_t IdNameCount() const { return I32(100); }
  int32_t IdRecordCount() const { return I32(104); }
  int32_t IdLastIndex() const { return I32(108); }
  TDateStamp IdLastWriteTime() const { return F64(112); }
  // Character data index (Zun.DB.idx).
  std::string ZunDescription() const { return Counted(0); }
  int32_t ZunNameCount() const { return I32(96); }
  int32_t ZunRecordCount() const { return I32(100); }
  int32_t ZunFreeCount() const { return I32(104); }
  int32_t ZunLastIndex() const { return I32(108); }
  TDateStamp ZunLastWriteTime() const { return F64(112); }
};

// Entries of the index files.
inline constexpr size_t kIdIndexEntrySize = 16;   // counted string (capacity 11), record at 12
inline constexpr size_t kZunIndexEntrySize = 20;  // counted string (capacity 15), record at 16
inline constexpr size_t kZunFreeEntrySize = 4;

// TAccountRecord, 328 bytes: one account of ID.DB.
class TAccountRecord : public FixedRecord<328> {
 public:
  static constexpr size_t kDeleted = 0;
  static constexpr size_t kUpdateTime = 4;
  static constexpr size_t kCreateTime = 12;
  static constexpr size_t kNextFree = 24;
  static constexpr size_t kAccountName = 32;
  static constexpr size_t kAccountNameCapacity = 10;

  uint8_t Deleted() const { return data()[kDeleted]; }
  TDateStamp UpdateTime() const { return F64(kUpdateTime); }
  void SetUpdateTime(TDateStamp v) { SetF64(kUpdateTime, v); }
  TDateStamp CreateTime() const { return F64(kCreateTime); }
  std::string AccountName() const { return Counted(kAccountName); }
  void SetAccountName(std::string_view gbk) { SetCounted(kAccountName, kAccountNameCapacity, gbk); }
};

// The start that the records of Hum.DB and Zun.DB share: the 28-byte prefix the stores manage
// (Deleted at 0, UpdateTime at 4, KeyName at 12, the name the record is filed under) and the
// character's CharName right after it, at 28.
template <size_t N>
class CharacterRecord : public FixedRecord<N> {
 public:
  static constexpr size_t kPrefixSize = 28;
  static constexpr size_t kDeleted = 0;
  static constexpr size_t kUpdateTime = 4;
  static constexpr size_t kKeyName = 12;
  static constexpr size_t kCharName = 28;
  static constexpr size_t kNameCapacity = 14;

  uint8_t Deleted() const { return this->data()[kDeleted]; }
  void SetDeleted(uint8_t v) { this->data()[kDeleted] = v; }
  TDateStamp UpdateTime() const { return this->F64(kUpdateTime); }
  void SetUpdateTime(TDateStamp v) { this->SetF64(kUpdateTime, v); }
  std::string KeyName() const { return this->Counted(kKeyName); }
  void SetKeyName(std::string_view gbk) { this->SetCounted(kKeyName, kNameCapacity, gbk); }
  std::string CharName() const { return this->Counted(kCharName); }
  void SetCharName(std::string_view gbk) { this->SetCounted(kCharName, kNameCapacity, gbk); }
};

// TCharIndexRecord, 72 bytes: one character of Hum.DB.
class TCharIndexRecord : public CharacterRecord<72> {
 public:
  static constexpr size_t kAccountName = 43;
  static constexpr size_t kCharDeleted = 54;
  static constexpr size_t kKindFlag = 55;
  static constexpr size_t kCreateTime = 56;
  static constexpr size_t kAccountNameCapacity = 10;

  std::string AccountName() const { return Counted(kAccountName); }
  void SetAccountName(std::string_view gbk) { SetCounted(kAccountName, kAccountNameCapacity, gbk); }
  uint8_t CharDeleted() const { return data()[kCharDeleted]; }
  void SetCharDeleted(uint8_t v) { data()[kCharDeleted] = v; }
  uint8_t KindFlag() const { return data()[kKindFlag]; }
  void SetKindFlag(uint8_t v) { data()[kKindFlag] = v; }
  TDateStamp CreateTime() const { return F64(kCreateTime); }
  void SetCreateTime(TDateStamp v) { SetF64(kCreateTime, v); }
};

// TItemRecord, 52 bytes: one item slot, also inside market, stall and storage records.
struct ItemLayout {
  static constexpr size_t kSize = 52;
  static constexpr size_t kSerial = 0;    // signed 32-bit
  static constexpr size_t kItemKind = 4;  // unsigned 16-bit, 0 = empty slot
};

// A view of one item slot inside a larger buffer.
class ItemSlot {
 public:
  explicit ItemSlot(uint8_t* p) : p_(p) {}
  int32_t Serial() const { return DecodeInt32(p_ + ItemLayout::kSerial); }
  void SetSerial(int32_t v) { EncodeInt32(p_ + ItemLayout::kSerial, v); }
  uint16_t ItemKind() const { return DecodeFixed16(p_ + ItemLayout::kItemKind); }
  void SetItemKind(uint16_t v) { EncodeFixed16(p_ + ItemLayout::kItemKind, v); }

 private:
  uint8_t* p_;
};

class TItemRecord : public FixedRecord<52> {
 public:
  int32_t Serial() const { return I32(ItemLayout::kSerial); }
  void SetSerial(int32_t v) { SetI32(ItemLayout::kSerial, v); }
  uint16_t ItemKind() const { return DecodeFixed16(data() + ItemLayout::kItemKind); }
  void SetItemKind(uint16_t v) { EncodeFixed16(data() + ItemLayout::kItemKind, v); }
};

// The four item groups of a character data record.
enum class ItemGroup { kWornItems, kBagItems, kStorageItems, kExtraWornItems };

struct ItemGroupLayout {
  size_t offset;
  int slots;
};
constexpr ItemGroupLayout GroupLayout(ItemGroup g) {
  switch (g) {
    case ItemGroup::kWornItems:
      return {697, 9};
    case ItemGroup::kBagItems:
      return {1165, 46};
    case ItemGroup::kStorageItems:
      return {4237, 46};
    case ItemGroup::kExtraWornItems:
      return {6629, 6};
  }
  return {0, 0};
}

// TCharDataRecord, 6987 bytes: one character of Zun.DB (28-byte prefix, then the body).
class TCharDataRecord : public CharacterRecord<6987> {
 public:
  static constexpr size_t kLevel = 72;
  static constexpr size_t kAccountName = 268;
  static constexpr size_t kLinkedName1 = 308;
  static constexpr size_t kKindMark = 324;
  static constexpr size_t kLinkedName2 = 549;
  static constexpr size_t kSecondaryMark = 585;
  static constexpr size_t kAccountNameCapacity = 10;
  static constexpr uint8_t kExemptKindMark = 0x42;

  uint16_t Level() const { return DecodeFixed16(data() + kLevel); }
  void SetLevel(uint16_t v) { EncodeFixed16(data() + kLevel, v); }
  std::string AccountName() const { return Counted(kAccountName); }
  void SetAccountName(std::string_view gbk) { SetCounted(kAccountName, kAccountNameCapacity, gbk); }
  std::string LinkedName1() const { return Counted(kLinkedName1); }
  void SetLinkedName1(std::string_view gbk) { SetCounted(kLinkedName1, kNameCapacity, gbk); }
  std::string LinkedName2() const { return Counted(kLinkedName2); }
  void SetLinkedName2(std::string_view gbk) { SetCounted(kLinkedName2, kNameCapacity, gbk); }
  uint8_t KindMark() const { return data()[kKindMark]; }
  void SetKindMark(uint8_t v) { data()[kKindMark] = v; }
  uint8_t SecondaryMark() const { return data()[kSecondaryMark]; }
  void SetSecondaryMark(uint8_t v) { data()[kSecondaryMark] = v; }

  ItemSlot Item(ItemGroup g, int slot) {
    return ItemSlot(data() + GroupLayout(g).offset + static_cast<size_t>(slot) * ItemLayout::kSize);
  }
  int32_t ItemSerial(ItemGroup g, int slot) const {
    return DecodeInt32(data() + GroupLayout(g).offset +
                       static_cast<size_t>(slot) * ItemLayout::kSize + ItemLayout::kSerial);
  }
  uint16_t ItemKind(ItemGroup g, int slot) const {
    return DecodeFixed16(data() + GroupLayout(g).offset +
                         static_cast<size_t>(slot) * ItemLayout::kSize + ItemLayout::kItemKind);
  }
};

// Where record n of a database starts.
inline constexpr int64_t kDbHeaderSize = 124;
inline constexpr int64_t RecordOffset(int64_t record_size, int64_t n) {
  return kDbHeaderSize + record_size * n;
}

}  // namespace zun
