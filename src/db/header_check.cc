#include "db/header_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "db/records.h"

namespace zun {
namespace {

constexpr DbKind kKinds[] = {DbKind::kAccount, DbKind::kCharIndex, DbKind::kCharData};

// "not an account database", as the texts start when the file is not of that kind.
const char* NotThisKind(DbKind kind) {
  switch (kind) {
    case DbKind::kAccount:
      return "not an account database";
    case DbKind::kCharIndex:
      return "not a character index database";
    case DbKind::kCharData:
      return "not a character database";
  }
  return "";
}

// "2 character data records (Zun.DB)": what a file of another kind holds.
std::string RecordsOf(int64_t n, DbKind kind) {
  const char* what = "";
  const char* file = "";
  switch (kind) {
    case DbKind::kAccount:
      what = "account";
      file = "ID.DB";
      break;
    case DbKind::kCharIndex:
      what = "character index";
      file = "Hum.DB";
      break;
    case DbKind::kCharData:
      what = "character data";
      file = "Zun.DB";
      break;
  }
  return fmt::format("{} {} record{} ({})", GroupedNumber(n), what, n == 1 ? "" : "s", file);
}

// A stamp a store sets with every write: still 0, or a day from 1899-12-31 to 9999-12-31.
bool IsDateOrZero(TDateStamp stamp) { return stamp == 0 || (stamp >= 1 && stamp < 2958466); }

std::string Records(int64_t n) { return GroupedNumber(n) + (n == 1 ? " record" : " records"); }

// Whether every byte from `offset` to the end of the file is zero.
bool ZeroFrom(os::File& file, int64_t offset, int64_t size) {
  std::vector<uint8_t> chunk(1 << 20);
  while (offset < size) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(size - offset, chunk.size()));
    const size_t got = file.ReadAt(offset, chunk.data(), want);
    if (got == 0) return true;  // the file shrank: nothing more is held after the records
    if (std::any_of(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got),
                    [](uint8_t b) { return b != 0; })) {
      return false;
    }
    offset += static_cast<int64_t>(got);
  }
  return true;
}

std::optional<DbFileFault> CheckAs(os::File& file, DbKind kind) {
  const int64_t size = file.Size();
  const int64_t record_size = RecordSizeOf(kind);
  TDbFileHeader header;
  const size_t got = size < 0 ? 0 : file.ReadAt(0, header.data(), TDbFileHeader::kSize);
  auto not_this_kind = [&](const std::string& why) {
    return DbFileFault{DbFileFault::Kind::kNotThisKind,
                       std::string(NotThisKind(kind)) + ": " + why};
  };
  if (got < TDbFileHeader::kSize) {
    return not_this_kind(fmt::format("the file is shorter than its {}-byte header ({} bytes)",
                                     TDbFileHeader::kSize,
                                     GroupedNumber(std::max<int64_t>(size, 0))));
  }
  // Every store writes a description into a header it makes: a header of zero bytes only is a
  // file of zeros (a disk image's hole, a file made ahead of its data), whose records would all
  // be read as nothing.
  if (std::all_of(header.data(), header.data() + TDbFileHeader::kSize,
                  [](auto byte) { return byte == 0; })) {
    return not_this_kind(
        fmt::format("its {}-byte header is all zero bytes (no database writes such a header)",
                    TDbFileHeader::kSize));
  }
  const int64_t body = size - kDbHeaderSize;
  const int32_t counted = header.RecordCount();
  const int64_t whole = body / record_size;
  const int64_t partial = body % record_size;
  auto fault = [&](DbFileFault f) {
    f.counted = counted;
    f.whole = whole;
    f.partial_bytes = partial;
    return f;
  };
  const std::string counts =
      fmt::format("header counts {}, the file holds {}", Records(counted), GroupedNumber(whole));

  if (counted < 0) return fault(not_this_kind(counts));
  struct Stamp {
    const char* name;
    size_t offset;
    TDateStamp value;
  };
  std::vector<Stamp> stamps = {{"UpdateTime", TDbFileHeader::kUpdateTime, header.UpdateTime()}};
  if (kind != DbKind::kCharIndex) {
    stamps.push_back({"LastWriteTime", TDbFileHeader::kLastWriteTime, header.LastWriteTime()});
  }
  for (const Stamp& s : stamps) {
    if (IsDateOrZero(s.value)) continue;
    return fault(not_this_kind(fmt::format("damaged header: its {} (at byte {}) is no date ({})",
                                           s.name, s.offset, s.value)));
  }

  if (whole == counted) return std::nullopt;  // a part of a record after them is ignored
  for (DbKind other : kKinds) {
    if (other == kind || counted == 0) continue;
    if (body == int64_t{counted} * RecordSizeOf(other)) {
      return fault(not_this_kind(
          fmt::format("{}, and its size is that of {}", counts, RecordsOf(counted, other))));
    }
  }
  if (whole > counted) {
    if (ZeroFrom(file, RecordOffset(record_size, counted), size)) return std::nullopt;
    return fault(not_this_kind(counts));
  }
  // Fewer records than counted under a sound header: the file was cut short.
  std::string where;
  if (partial > 0) {
    where = fmt::format("the file ends inside record {}: {} and {} of the {} bytes of record {}",
                        GroupedNumber(whole), counts, GroupedNumber(partial),
                        GroupedNumber(record_size), GroupedNumber(whole));
  } else if (whole > 0) {
    where = fmt::format("the file ends after record {}: {}", GroupedNumber(whole - 1), counts);
  } else {
    where = "the file ends after its header: " + counts;
  }
  return fault(DbFileFault{DbFileFault::Kind::kCutShort, std::move(where)});
}

}  // namespace

int64_t RecordSizeOf(DbKind kind) {
  switch (kind) {
    case DbKind::kAccount:
      return TAccountRecord::kSize;
    case DbKind::kCharIndex:
      return TCharIndexRecord::kSize;
    case DbKind::kCharData:
      return TCharDataRecord::kSize;
  }
  return 1;
}

std::optional<DbFileFault> CheckAccountDbFile(os::File& file) {
  return CheckAs(file, DbKind::kAccount);
}

std::optional<DbFileFault> CheckCharIndexDbFile(os::File& file) {
  return CheckAs(file, DbKind::kCharIndex);
}

std::optional<DbFileFault> CheckCharDataDbFile(os::File& file) {
  return CheckAs(file, DbKind::kCharData);
}

std::optional<DbFileFault> CheckDbFile(os::File& file, DbKind kind) { return CheckAs(file, kind); }

std::string GroupedNumber(int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -(n + 1) + uint64_t{1} : uint64_t(n));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace zun
