#include "db/header_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "db/records.h"
#include "util/catalog.h"

namespace zun {
namespace {

constexpr DbKind kKinds[] = {DbKind::kAccount, DbKind::kCharIndex, DbKind::kCharData};

// "not an account database: ...": the text of a file that is not of that kind.
std::string NotThisKind(Lang lang, DbKind kind, const std::string& reason) {
  switch (kind) {
    case DbKind::kAccount:
      return TrFormat(lang, "not an account database: {reason}", fmt::arg("reason", reason));
    case DbKind::kCharIndex:
      return TrFormat(lang, "not a character index database: {reason}", fmt::arg("reason", reason));
    case DbKind::kCharData:
      return TrFormat(lang, "not a character database: {reason}", fmt::arg("reason", reason));
  }
  return reason;
}

// "2 character data records (Zun.DB)": what a file of another kind holds.
std::string RecordsOf(Lang lang, int64_t n, DbKind kind) {
  // fmt::arg refers to its value: the text must outlive it.
  const std::string grouped = GroupedNumber(n);
  const auto count = fmt::arg("count", grouped);
  switch (kind) {
    case DbKind::kAccount:
      return TrPluralFormat(lang, n, "{count} account record (ID.DB)",
                            "{count} account records (ID.DB)", count);
    case DbKind::kCharIndex:
      return TrPluralFormat(lang, n, "{count} character index record (Hum.DB)",
                            "{count} character index records (Hum.DB)", count);
    case DbKind::kCharData:
      return TrPluralFormat(lang, n, "{count} character data record (Zun.DB)",
                            "{count} character data records (Zun.DB)", count);
  }
  return {};
}

// A stamp a store sets with every write: still 0, or a day from 1899-12-31 to 9999-12-31.
bool IsDateOrZero(TDateStamp stamp) { return stamp == 0 || (stamp >= 1 && stamp < 2958466); }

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

std::optional<DbFileFault> CheckAs(os::File& file, DbKind kind, Lang lang) {
  const int64_t size = file.Size();
  const int64_t record_size = RecordSizeOf(kind);
  TDbFileHeader header;
  const size_t got = size < 0 ? 0 : file.ReadAt(0, header.data(), TDbFileHeader::kSize);
  auto not_this_kind = [&](const std::string& why) {
    return DbFileFault{DbFileFault::Kind::kNotThisKind, NotThisKind(lang, kind, why)};
  };
  if (got < TDbFileHeader::kSize) {
    return not_this_kind(
        TrFormat(lang, "the file is shorter than its {header}-byte header ({size} bytes)",
                 fmt::arg("header", TDbFileHeader::kSize),
                 fmt::arg("size", GroupedNumber(std::max<int64_t>(size, 0)))));
  }
  // Every store writes a description into a header it makes: a header of zero bytes only is a
  // file of zeros (a disk image's hole, a file made ahead of its data), whose records would all
  // be read as nothing.
  if (std::all_of(header.data(), header.data() + TDbFileHeader::kSize,
                  [](auto byte) { return byte == 0; })) {
    return not_this_kind(TrFormat(
        lang, "its {header}-byte header is all zero bytes (no database writes such a header)",
        fmt::arg("header", TDbFileHeader::kSize)));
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
  const std::string counts = TrPluralFormat(
      lang, counted, "header counts {count} record, the file holds {whole}",
      "header counts {count} records, the file holds {whole}",
      fmt::arg("count", GroupedNumber(counted)), fmt::arg("whole", GroupedNumber(whole)));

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
    return fault(not_this_kind(TrFormat(
        lang, "damaged header: its {field} (at byte {offset}) is no date ({value})",
        fmt::arg("field", s.name), fmt::arg("offset", s.offset), fmt::arg("value", s.value))));
  }

  if (whole == counted) return std::nullopt;  // a part of a record after them is ignored
  for (DbKind other : kKinds) {
    if (other == kind || counted == 0) continue;
    if (body == int64_t{counted} * RecordSizeOf(other)) {
      return fault(not_this_kind(TrFormat(lang, "{counts}, and its size is that of {records}",
                                          fmt::arg("counts", counts),
                                          fmt::arg("records", RecordsOf(lang, counted, other)))));
    }
  }
  if (whole > counted) {
    if (ZeroFrom(file, RecordOffset(record_size, counted), size)) return std::nullopt;
    return fault(not_this_kind(counts));
  }
  // Fewer records than counted under a sound header: the file was cut short.
  std::string where;
  if (partial > 0) {
    where = TrFormat(lang,
                     "the file ends inside record {record}: {counts} and {bytes} of the {size} "
                     "bytes of record {record}",
                     fmt::arg("record", GroupedNumber(whole)), fmt::arg("counts", counts),
                     fmt::arg("bytes", GroupedNumber(partial)),
                     fmt::arg("size", GroupedNumber(record_size)));
  } else if (whole > 0) {
    where = TrFormat(lang, "the file ends after record {record}: {counts}",
                     fmt::arg("record", GroupedNumber(whole - 1)), fmt::arg("counts", counts));
  } else {
    where = TrFormat(lang, "the file ends after its header: {counts}", fmt::arg("counts", counts));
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

std::optional<DbFileFault> CheckAccountDbFile(os::File& file, Lang lang) {
  return CheckAs(file, DbKind::kAccount, lang);
}

std::optional<DbFileFault> CheckCharIndexDbFile(os::File& file, Lang lang) {
  return CheckAs(file, DbKind::kCharIndex, lang);
}

std::optional<DbFileFault> CheckCharDataDbFile(os::File& file, Lang lang) {
  return CheckAs(file, DbKind::kCharData, lang);
}

std::optional<DbFileFault> CheckDbFile(os::File& file, DbKind kind, Lang lang) {
  return CheckAs(file, kind, lang);
}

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
