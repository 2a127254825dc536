/*
 * Builds test database and index files byte by byte. The record makers set a few fields on
 * otherwise zero records. StampedHeader derives each database header from its records, and the
 * Write*Db functions write that header followed by the records. The index writers lay out a
 * zero-filled header of TIndexFileHeader::kSize bytes with counts at fixed offsets, then
 * fixed-size name entries, and for Zun.DB.idx also 4-byte free-slot numbers. IdIndexMatching and
 * ZunIndexMatching copy counts and stamps from a written header so that an index agrees with its
 * database.
 */
#include "testing/db_builder.h"

#include <random>

#include "util/bytes.h"
#include "util/counted_string.h"
#include "util/gbk.h"

namespace zun::testing {

namespace {

// Index file entries: a counted string, then the record number right after its field.
constexpr size_t kIdEntryNameCapacity = 11;
// The record number goes at byte capacity + 1, right after the counted name. With 15 it takes
// bytes 16..19 of a 20-byte Zun entry; with 11 it takes bytes 12..15 of a 16-byte ID entry.
constexpr size_t kZunEntryNameCapacity = 15;

// Appends v in EncodeInt32's byte order; the Zun index uses it for its free-slot entries.
void AppendI32(std::string& out, int32_t v) {
  uint8_t b[4];
  EncodeInt32(b, v);
  out.append(reinterpret_cast<const char*>(b), sizeof b);
}

// The entry starts zero-filled, so name bytes past the text and bytes past the record number stay
// zero. entry_size must be at least capacity + 5 for the number to fit.
void AppendNameEntry(std::string& out, size_t entry_size, size_t capacity,
                     const std::pair<std::string, int32_t>& entry) {
  std::string bytes(entry_size, '\0');
  std::span<uint8_t> span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  WriteCounted(span, 0, capacity, entry.first);
  EncodeInt32(span.data() + capacity + 1, entry.second);
  out += bytes;
}

// The header's stamps come from the last record's UpdateTime. With three records and last_index
// set, LastIndex is 2 and LastWriteTime is that stamp. With no records only the Description and
// RecordCount are set, and record_count, when given, overrides the count.
template <typename Record>
TDbFileHeader StampedHeader(const std::string& description, const std::vector<Record>& records,
                            std::optional<int32_t> record_count, bool last_index) {
  TDbFileHeader h;
  h.SetDescription(description);
  h.SetRecordCount(record_count.value_or(static_cast<int32_t>(records.size())));
  if (!records.empty()) {
    TDateStamp stamp = records.back().UpdateTime();
    if (last_index) {
      h.SetLastIndex(static_cast<int32_t>(records.size()) - 1);
      h.SetLastWriteTime(stamp);
    }
    h.SetUpdateTime(stamp);
  }
  return h;
}

}  // namespace

// Each byte is the low 8 bits of one mt19937 draw. The standard fixes that engine's sequence for a
// given seed, so a seed always gives the same bytes.
std::string NoiseBytes(size_t size, uint32_t seed) {
  std::mt19937 draw(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(draw() & 0xff);
  return bytes;
}

// Each description is returned as GBK bytes, the form in which it appears in the file headers.
std::string IdDbDescription() { return Gbk("Dasu游戏ID数据库文件 2005/04/20"); }
std::string EngineDbDescription() { return Gbk("VOR引擎数据库 2009/11/20"); }
std::string ZunIndexDescription() { return Gbk("VOR数据库索引文件 2009/01/20"); }

TAccountRecord MakeAccount(std::string_view name, TDateStamp update_time) {
  TAccountRecord r;
  r.SetAccountName(name);
  r.SetUpdateTime(update_time);
  // CreateTime is written as raw bytes at its field offset, with the same stamp as UpdateTime.
  EncodeDouble(r.data() + TAccountRecord::kCreateTime, update_time);
  return r;
}

TCharIndexRecord MakeCharIndex(std::string_view name, std::string_view account,
                               TDateStamp create_time, bool deleted) {
  TCharIndexRecord r;
  r.SetKeyName(name);
  r.SetCharName(name);
  r.SetAccountName(account);
  r.SetCreateTime(create_time);
  r.SetUpdateTime(create_time);
  r.SetCharDeleted(deleted ? 1 : 0);
  return r;
}

TCharDataRecord MakeCharData(std::string_view name, std::string_view account, uint16_t level) {
  TCharDataRecord r;
  r.SetKeyName(name);
  r.SetCharName(name);
  r.SetAccountName(account);
  r.SetLevel(level);
  return r;
}

TDbFileHeader IdDbHeader(const std::vector<TAccountRecord>& records,
                         std::optional<int32_t> record_count) {
  TDbFileHeader h = StampedHeader(IdDbDescription(), records, record_count, true);
  // Only the ID.DB header gets FreeHead -1; the other two keep the header's default.
  h.SetFreeHead(-1);
  return h;
}

TDbFileHeader HumDbHeader(const std::vector<TCharIndexRecord>& records,
                          std::optional<int32_t> record_count) {
  return StampedHeader(EngineDbDescription(), records, record_count, false);
}

TDbFileHeader ZunDbHeader(const std::vector<TCharDataRecord>& records,
                          std::optional<int32_t> record_count) {
  return StampedHeader(EngineDbDescription(), records, record_count, true);
}

TDbFileHeader WriteIdDb(const std::string& path, const std::vector<TAccountRecord>& records,
                        std::optional<int32_t> record_count_override) {
  TDbFileHeader h = IdDbHeader(records, record_count_override);
  WriteDbFile(path, h, records);
  return h;
}

TDbFileHeader WriteHumDb(const std::string& path, const std::vector<TCharIndexRecord>& records,
                         std::optional<int32_t> record_count_override) {
  TDbFileHeader h = HumDbHeader(records, record_count_override);
  WriteDbFile(path, h, records);
  return h;
}

TDbFileHeader WriteZunDb(const std::string& path, const std::vector<TCharDataRecord>& records,
                         std::optional<int32_t> record_count_override) {
  TDbFileHeader h = ZunDbHeader(records, record_count_override);
  WriteDbFile(path, h, records);
  return h;
}

IdIndexContents IdIndexMatching(const TDbFileHeader& header, IndexNames names) {
  IdIndexContents c;
  c.record_count = header.RecordCount();
  c.last_index = header.LastIndex();
  c.last_write_time = header.LastWriteTime();
  c.names = std::move(names);
  return c;
}

void WriteIdIndex(const std::string& path, const IdIndexContents& contents) {
  // Bytes 0..99 stay zero. NameCount goes at 100, RecordCount at 104 and LastIndex at 108, and the
  // 8-byte LastWriteTime at 112 ends the 120-byte header. name_count, when set, writes a count
  // that disagrees with the entries.
  std::string bytes(TIndexFileHeader::kSize, '\0');
  uint8_t* h = reinterpret_cast<uint8_t*>(bytes.data());
  EncodeInt32(h + 100, contents.name_count.value_or(static_cast<int32_t>(contents.names.size())));
  EncodeInt32(h + 104, contents.record_count);
  EncodeInt32(h + 108, contents.last_index);
  EncodeDouble(h + 112, contents.last_write_time);
  for (const auto& entry : contents.names) {
    AppendNameEntry(bytes, kIdIndexEntrySize, kIdEntryNameCapacity, entry);
  }
  os::WriteWholeFile(path, bytes);
}

ZunIndexContents ZunIndexMatching(const TDbFileHeader& header, IndexNames names,
                                  std::vector<int32_t> free_slots) {
  ZunIndexContents c;
  c.description = ZunIndexDescription();
  c.record_count = header.RecordCount();
  c.last_index = header.LastIndex();
  c.last_write_time = header.LastWriteTime();
  c.names = std::move(names);
  c.free_slots = std::move(free_slots);
  return c;
}

void WriteZunIndex(const std::string& path, const ZunIndexContents& contents) {
  std::string bytes(TIndexFileHeader::kSize, '\0');
  std::span<uint8_t> h(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  // Here the header starts with the Description as a counted string of capacity 95. Then come
  // NameCount at 96, RecordCount at 100, FreeCount at 104, LastIndex at 108 and LastWriteTime at
  // 112. Either count can be overridden to disagree with the entries that follow.
  WriteCounted(h, 0, 95, contents.description);
  EncodeInt32(h.data() + 96,
              contents.name_count.value_or(static_cast<int32_t>(contents.names.size())));
  EncodeInt32(h.data() + 100, contents.record_count);
  EncodeInt32(h.data() + 104,
              contents.free_count.value_or(static_cast<int32_t>(contents.free_slots.size())));
  EncodeInt32(h.data() + 108, contents.last_index);
  EncodeDouble(h.data() + 112, contents.last_write_time);
  for (const auto& entry : contents.names) {
    AppendNameEntry(bytes, kZunIndexEntrySize, kZunEntryNameCapacity, entry);
  }
  // Free-slot numbers come after all name entries, one 4-byte value each, in the given order.
  for (int32_t slot : contents.free_slots) AppendI32(bytes, slot);
  os::WriteWholeFile(path, bytes);
}

}  // namespace zun::testing
