// Whether a file can be the database its setting says it is, judged from its 124-byte header and
// its size before anything trusts the header's RecordCount: an account database (ID.DB, records
// of 328 bytes), a character index database (Hum.DB, 72) or a character data database (Zun.DB,
// 6987). The merge, the check, the repair and verify ask the same function, so that they all
// call one file by one name.
//
// What a database of each kind pins, and so what is checked:
// - RecordCount is never negative: it counts record slots, deleted ones included.
// - The stamps the stores set with every write are dates or still 0 (a file never written):
//   UpdateTime in all three kinds, LastWriteTime in ID.DB and Zun.DB (the character index store
//   leaves it alone).
// - The file holds RecordCount whole records after its header. Tolerated, because nothing is
//   lost and every reader already ignores it: a part of a record after the counted ones, and
//   records after the counted ones that are all zero bytes (a file grown ahead of its records).
// - A file whose size is exactly that of another kind's records for its RecordCount is that
//   other kind.
// Not checked, because a real server's file may differ while every reader handles it: the
// Description (never compared when a file is opened, and the same text in Hum.DB and Zun.DB),
// LastIndex, FreeHead and the reserved fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/catalog.h"
#include "util/os.h"

namespace zun {

enum class DbKind { kAccount, kCharIndex, kCharData };

// The record size of a kind: 328, 72 or 6987 bytes.
int64_t RecordSizeOf(DbKind kind);

// What is wrong with a database file.
struct DbFileFault {
  enum class Kind {
    // Not a database of the kind asked for: shorter than its header, a negative RecordCount, a
    // stamp that is no date, the size of another kind, or whole records after the counted ones.
    kNotThisKind,
    // A sound header, but the file ends before the counted records do: a copy cut short, or a
    // server that stopped while it added a record. What the file holds can still be read.
    kCutShort,
  };
  Kind kind;
  // The operator's text, without the file's name: "not an account database: ...", "the file
  // ends inside record 3: ...".
  std::string text;
  int32_t counted = 0;        // the header's RecordCount
  int64_t whole = 0;          // whole records after the header
  int64_t partial_bytes = 0;  // bytes of one more record after them (kCutShort: the record cut)
};

// One question per kind; each reads the header and the size of `file` (and, only when the file
// holds records after the counted ones, those bytes). nullopt when the file is plausibly a
// database of that kind. Throws nothing; a read that fails counts as bytes that are not there.
// The fault's text is in `lang` (the merge, the repair, verify and the window still ask in
// English).
std::optional<DbFileFault> CheckAccountDbFile(os::File& file, Lang lang = Lang::kEn);
std::optional<DbFileFault> CheckCharIndexDbFile(os::File& file, Lang lang = Lang::kEn);
std::optional<DbFileFault> CheckCharDataDbFile(os::File& file, Lang lang = Lang::kEn);
std::optional<DbFileFault> CheckDbFile(os::File& file, DbKind kind, Lang lang = Lang::kEn);

// Numbers as the texts above write them: 2,147,483,000.
std::string GroupedNumber(int64_t n);

}  // namespace zun
