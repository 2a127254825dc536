// TFileDB on a fuzzed Zun.DB, with or without a fuzzed Zun.DB.idx beside it: the index file
// check, the scan, reads by name; then, as in a save directory, a new Zun.DB created beside the
// same index file (which a new database does not read), with the source's records added and
// updated.
//
// Input: piece 0 options (byte 0 bit 0: the index file is given), piece 1 the Zun.DB, piece 2 the
// Zun.DB.idx (both zero-run coded).
//
// Properties: nothing but zun::Error escapes; without an index file every live record is found
// by its KeyName and reads back as a record of that name; the rebuilt free list is ascending and
// inside the file; the source files are never written and nothing is created beside them; every
// record the output accepts lies inside its RecordCount and reads back by name.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "db/mud_util.h"
#include "db/records.h"
#include "db/store_env.h"
#include "db/zun_db.h"
#include "fuzz_input.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/counted_string.h"
#include "util/error.h"
#include "util/host.h"
#include "util/os.h"

namespace zun::fuzz {
namespace {

std::vector<TCharDataRecord> Scanned(const std::string& bytes) {
  std::vector<TCharDataRecord> out;
  if (bytes.size() < TDbFileHeader::kSize) return out;
  TDbFileHeader header;
  std::copy_n(bytes.data(), TDbFileHeader::kSize, header.data());
  for (int64_t n = 0; n < header.RecordCount(); ++n) {
    size_t at = TDbFileHeader::kSize + static_cast<size_t>(n) * TCharDataRecord::kSize;
    // The scan needs only the prefix of the last record; a record is compared whole or not at
    // all.
    if (at + TCharDataRecord::kPrefixSize > bytes.size()) break;
    TCharDataRecord r;
    std::copy_n(bytes.data() + at, std::min(TCharDataRecord::kSize, bytes.size() - at), r.data());
    out.push_back(r);
  }
  return out;
}

// The KeyName as a scan sees it: read from the 28-byte prefix alone.
std::string PrefixKey(const TCharDataRecord& r) {
  return ReadCounted(std::span<const uint8_t>(r.data(), TCharDataRecord::kPrefixSize),
                     TCharDataRecord::kKeyName);
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void Run(const Parts& in) {
  const std::string& root = Scratch::Fresh();
  MakeDirs(root + "src");
  MakeDirs(root + "out");
  const std::string source = root + "src/Zun.DB";
  const bool with_index = in.Bit(0, 0, 0, false);
  const std::string db_bytes = ZeroRunDecode(in[1]);
  const std::string index_bytes = ZeroRunDecode(in[2]);
  if (!in[1].empty()) PutFile(source, db_bytes);
  if (with_index) {
    PutFile(source + ".idx", index_bytes);
    PutFile(root + "out/Zun.DB.idx", index_bytes);
  }
  auto source_before = Snapshot(root + "src");
  FixedClock clock(46000.5);
  NullHost host;
  StoreEnv env{&clock, &host, &testing::Files()};
  std::vector<TCharDataRecord> records = Scanned(db_bytes);

  {
    TFileDB store(source, StoreMode::kSource, env);
    if (!with_index) {
      for (const TCharDataRecord& r : records) {
        if (r.Deleted() != 0 || PrefixKey(r).empty()) continue;
        int position = store.FindName(PrefixKey(r));
        if (position < 0) Fail("a live record is not found by its KeyName");
        TCharDataRecord read;
        int32_t n = store.OpenExisting() ? store.GetRecordAt(position, read) : -1;
        store.Close();
        if (n < 0 || static_cast<size_t>(n) >= records.size() ||
            CompareName(PrefixKey(records[static_cast<size_t>(n)]), PrefixKey(r)) != 0) {
          Fail("a name leads to a record of another name");
        }
      }
      int32_t previous = -1;
      for (int32_t slot : store.free_list()) {
        if (slot <= previous || slot >= static_cast<int32_t>(records.size())) {
          Fail("free slot " + std::to_string(slot) + " out of order or outside the file");
        }
        previous = slot;
      }
    }
    if (store.OpenExisting()) {
      TCharDataRecord read;
      for (int position = 0; position < store.names().Count(); ++position) {
        store.GetRecordAt(position, read);
      }
      if (store.UpdateRecordAt(0, read)) Fail("a source store took an update");
      if (store.AddRecord(read)) Fail("a source store took an add");
    }
    store.Close();
  }
  ExpectSameTree(source_before, Snapshot(root + "src"), "source folder");

  const std::string output = root + "out/Zun.DB";
  // As the merge and the repair create their new databases: an index file beside one is left
  // from another database and is not read.
  TFileDB out(output, StoreMode::kOutput, env, IndexFileUse::kIgnore);
  for (TCharDataRecord r : records) {
    if (!out.Open()) Fail("the output Zun.DB does not open");
    std::string key = r.KeyName();
    bool stored = out.AddRecord(r);
    if (stored) {
      int position = out.FindName(key);
      TCharDataRecord back;
      if (position < 0 || out.GetRecordAt(position, back) < 0 || !(back == r)) {
        Fail("an added record does not read back by its name");
      }
      if (r.LinkedName1().size() < 200) {
        r.SetLinkedName1("x");
        if (!out.UpdateRecordAt(position, r)) Fail("an update of an added record failed");
      }
    }
    out.Close();
    const int64_t limit =
        TDbFileHeader::kSize + TCharDataRecord::kSize * int64_t(out.header().RecordCount());
    if (out.header().RecordCount() < 0 || FileSize(output) > limit) {
      Fail("the output Zun.DB holds a record past its RecordCount " +
           std::to_string(out.header().RecordCount()) + " (" + std::to_string(FileSize(output)) +
           " bytes)");
    }
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zun::fuzz::Run(zun::fuzz::Parts(data, size, 3));
  } catch (const zun::Error&) {
  }
  return 0;
}
