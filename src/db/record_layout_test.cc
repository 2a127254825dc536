// The record layouts pinned to bytes: each record is built by hand at the offsets of the format's
// description (never through the accessors under test), then read back through the accessors;
// and the accessors write exactly those bytes into an empty record.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "db/storage_file.h"
#include "testing/bytes.h"

namespace zun {
namespace {

using testing::BytesOf;

// A record's bytes, written field by field at literal offsets.
class HandMade {
 public:
  // Every byte starts at zero, so a hand-made record differs from a zeroed buffer only in the
  // fields written. The write-back checks below compare against Clear()ed records, so they expect
  // Clear() to leave those same zeros.
  explicit HandMade(size_t size) : bytes_(size, 0) {}
  HandMade& U8(size_t at, uint8_t v) {
    // at() throws std::out_of_range on an offset past the record's size, so an offset that runs
    // off the end fails the test instead of writing beyond the buffer.
    bytes_.at(at) = v;
    return *this;
  }
  HandMade& U16(size_t at, uint16_t v) { return Little(at, v, 2); }
  HandMade& I32(size_t at, int32_t v) { return Little(at, static_cast<uint32_t>(v), 4); }
  // The double's bit pattern goes in little-endian, 8 bytes, so the read-back compares the exact
  // value.
  HandMade& F64(size_t at, double v) { return Little(at, std::bit_cast<uint64_t>(v), 8); }
  // A counted string: the length byte, then the text.
  HandMade& Counted(size_t at, std::string_view text) {
    // The length byte wraps modulo 256 for text over 255 bytes. Every text here is short.
    U8(at, static_cast<uint8_t>(text.size()));
    return Put(at + 1, text.data(), text.size());
  }
  template <typename Record>
  Record As() const {
    Record r;
    // Only the first Record::kSize bytes are copied, so each test builds its HandMade with at
    // least that size.
    std::memcpy(r.data(), bytes_.data(), Record::kSize);
    return r;
  }
  std::string Bytes() const { return {bytes_.begin(), bytes_.end()}; }

 private:
  // `n` bytes of `v`, least significant first.
  HandMade& Little(size_t at, uint64_t v, size_t n) {
    // Least significant byte first. For example, I32(24, -1) writes FF FF FF FF at 24..27, and
    // U16(72, 4321), which is 0x10E1, writes E1 at 72 and 10 at 73.
    for (size_t i = 0; i < n; ++i) U8(at + i, static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  HandMade& Put(size_t at, const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) U8(at + i, static_cast<uint8_t>(p[i]));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// Both values have binary fractions (.25, .5), so they are exact in a double and EXPECT_EQ can
// compare them without tolerance.
constexpr double kUpdate = 46000.25, kCreate = 45000.5;

TEST(RecordLayoutTest, AccountRecord) {
  // Every offset below assumes this size, so a changed size stops the test before any field is
  // checked.
  ASSERT_EQ(TAccountRecord::kSize, 328u);
  const HandMade made =
      HandMade(328).U8(0, 1).F64(4, kUpdate).F64(12, kCreate).I32(24, -1).Counted(32, "account10c");
  const TAccountRecord r = made.As<TAccountRecord>();
  EXPECT_EQ(r.Deleted(), 1);
  EXPECT_EQ(r.UpdateTime(), kUpdate);
  EXPECT_EQ(r.CreateTime(), kCreate);
  EXPECT_EQ(r.AccountName(), "account10c");

  TAccountRecord w;
  w.Clear();
  w.SetUpdateTime(kUpdate);
  w.SetAccountName("account10c");
  // Only the update time and the account name are set, so the deleted flag at 0 and the create
  // time at 12 must stay zero. The name's count byte is 10 at 32, and its text fills 33..42.
  EXPECT_EQ(BytesOf(w), HandMade(328).F64(4, kUpdate).Counted(32, "account10c").Bytes());
}

TEST(RecordLayoutTest, CharacterIndexRecord) {
  ASSERT_EQ(TCharIndexRecord::kSize, 72u);
  const HandMade made = HandMade(72)
                            .U8(0, 1)
                            .F64(4, kUpdate)
                            .Counted(12, "KeyName")
                            .Counted(28, "CharName")
                            .Counted(43, "acct")
                            .U8(54, 1)
                            .U8(55, 1)
                            .F64(56, kCreate);
  const TCharIndexRecord r = made.As<TCharIndexRecord>();
  EXPECT_EQ(r.Deleted(), 1);
  EXPECT_EQ(r.UpdateTime(), kUpdate);
  EXPECT_EQ(r.KeyName(), "KeyName");
  EXPECT_EQ(r.CharName(), "CharName");
  EXPECT_EQ(r.AccountName(), "acct");
  EXPECT_EQ(r.CharDeleted(), 1);
  EXPECT_EQ(r.KindFlag(), 1);
  EXPECT_EQ(r.CreateTime(), kCreate);

  TCharIndexRecord w;
  w.Clear();
  w.SetDeleted(1);
  w.SetUpdateTime(kUpdate);
  w.SetKeyName("KeyName");
  w.SetCharName("CharName");
  w.SetAccountName("acct");
  w.SetCharDeleted(1);
  w.SetKindFlag(1);
  w.SetCreateTime(kCreate);
  // Here the setters write every field the hand-made record holds, so the two records must match
  // byte for byte.
  EXPECT_EQ(BytesOf(w), made.Bytes());
}

TEST(RecordLayoutTest, CharacterDataRecord) {
  ASSERT_EQ(TCharDataRecord::kSize, 6987u);
  // One item in the first and in the last slot of each group: WornItems at 697 (9 slots),
  // BagItems at 1165 (46), StorageItems at 4237 (46), ExtraWornItems at 6629 (6), 52 bytes each.
  struct Slot {
    // Each group's end meets the next one's start: 697 + 9*52 = 1165, and 4237 + 46*52 = 6629.
    ItemGroup group;
    int slot;
    size_t offset;
  };
  const Slot slots[] = {
      {ItemGroup::kWornItems, 0, 697},       {ItemGroup::kWornItems, 8, 697 + 8 * 52},
      {ItemGroup::kBagItems, 0, 1165},       {ItemGroup::kBagItems, 45, 1165 + 45 * 52},
      {ItemGroup::kStorageItems, 0, 4237},   {ItemGroup::kStorageItems, 45, 4237 + 45 * 52},
      {ItemGroup::kExtraWornItems, 0, 6629}, {ItemGroup::kExtraWornItems, 5, 6629 + 5 * 52}};
  HandMade made(6987);
  made.U8(0, 1)
      .F64(4, kUpdate)
      .Counted(12, "Key")
      .Counted(28, "Name")
      .U16(72, 4321)
      .Counted(268, "acct")
      .Counted(308, "Link1")
      .U8(324, 0x42)
      .Counted(549, "Link2")
      .U8(585, 5);
  for (size_t i = 0; i < std::size(slots); ++i) {
    // Each slot gets a distinct serial 1000+i and a distinct kind 10+i at offset + 4, so a
    // mixed-up group or slot shows as a wrong value. For example, i = 3 is BagItems slot 45 at
    // 3505, with serial 1003 and kind 13 at 3509.
    made.I32(slots[i].offset, 1000 + static_cast<int32_t>(i))
        .U16(slots[i].offset + 4, static_cast<uint16_t>(10 + i));
  }
  TCharDataRecord r = made.As<TCharDataRecord>();
  EXPECT_EQ(r.Deleted(), 1);
  EXPECT_EQ(r.UpdateTime(), kUpdate);
  EXPECT_EQ(r.KeyName(), "Key");
  EXPECT_EQ(r.CharName(), "Name");
  EXPECT_EQ(r.Level(), 4321);
  EXPECT_EQ(r.AccountName(), "acct");
  EXPECT_EQ(r.LinkedName1(), "Link1");
  EXPECT_EQ(r.KindMark(), 0x42);
  EXPECT_EQ(r.LinkedName2(), "Link2");
  EXPECT_EQ(r.SecondaryMark(), 5);
  for (size_t i = 0; i < std::size(slots); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.ItemSerial(slots[i].group, slots[i].slot), 1000 + static_cast<int32_t>(i));
    EXPECT_EQ(r.ItemKind(slots[i].group, slots[i].slot), 10 + i);
  }

  TCharDataRecord w;
  w.Clear();
  w.SetDeleted(1);
  w.SetUpdateTime(kUpdate);
  w.SetKeyName("Key");
  w.SetCharName("Name");
  w.SetLevel(4321);
  w.SetAccountName("acct");
  w.SetLinkedName1("Link1");
  w.SetKindMark(0x42);
  w.SetLinkedName2("Link2");
  w.SetSecondaryMark(5);
  for (size_t i = 0; i < std::size(slots); ++i) {
    // The final byte comparison requires that writes through item land in w's own bytes.
    ItemSlot item = w.Item(slots[i].group, slots[i].slot);
    item.SetSerial(1000 + static_cast<int32_t>(i));
    item.SetItemKind(static_cast<uint16_t>(10 + i));
  }
  EXPECT_EQ(BytesOf(w), made.Bytes());
}

TEST(RecordLayoutTest, StorageFileRecords) {
  // A count of 2 for one whole 80-byte record and a part of a second: one record, item at 24.
  std::string file = HandMade(4 + 80 + 30).I32(0, 2).I32(4 + 24, 77).U16(4 + 28, 3).Bytes();
  ASSERT_EQ(StorageRecordCount(file), 1u);
  EXPECT_EQ(StorageItem(file, 0).Serial(), 77);
  EXPECT_EQ(StorageItem(file, 0).ItemKind(), 3);
  // A negative count gives no records, even though a whole record follows.
  EXPECT_EQ(StorageRecordCount(HandMade(4 + 80).I32(0, -1).Bytes()), 0u);
  // Three bytes cannot hold the 4-byte count, so there are no records.
  EXPECT_EQ(StorageRecordCount("abc"), 0u);
}

}  // namespace
}  // namespace zun
