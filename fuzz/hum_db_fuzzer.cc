// TFileHumDB on a fuzzed Hum.DB: the scan at creation, the name and account indexes, record
// reads; then the records read are added to a new output database, as the merge adds them.
//
// Input: piece 0 is the Hum.DB (zero-run coded).
//
// Properties: nothing but zun::Error escapes; every record the scan reached is found by its
// KeyName and under its account; a read answers the file's bytes; the source is never written
// and a missing source is not created; the output file holds exactly its counted records and
// finds every name it accepted.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/hum_db.h"
#include "db/records.h"
#include "fuzz_input.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/host.h"
#include "util/os.h"

namespace zun::fuzz {
namespace {

// The records a scan of `bytes` reaches: up to RecordCount, whole records only.
std::vector<TCharIndexRecord> Scanned(const std::string& bytes) {
  std::vector<TCharIndexRecord> out;
  if (bytes.size() < TDbFileHeader::kSize) return out;
  TDbFileHeader header;
  std::copy_n(bytes.data(), TDbFileHeader::kSize, header.data());
  for (int64_t n = 0; n < header.RecordCount(); ++n) {
    size_t at = TDbFileHeader::kSize + static_cast<size_t>(n) * TCharIndexRecord::kSize;
    if (at + TCharIndexRecord::kSize > bytes.size()) break;
    TCharIndexRecord r;
    std::copy_n(bytes.data() + at, TCharIndexRecord::kSize, r.data());
    out.push_back(r);
  }
  return out;
}

void Run(const Parts& in) {
  const std::string& root = Scratch::Fresh();
  const std::string source = root + "Hum.DB";
  const bool present = !in[0].empty();
  const std::string bytes = ZeroRunDecode(in[0]);
  if (present) PutFile(source, bytes);
  FixedClock clock(46000.5);
  NullHost host;
  StoreEnv env{&clock, &host, &testing::Files()};

  std::vector<TCharIndexRecord> records = Scanned(bytes);
  {
    TFileHumDB store(source, StoreMode::kSource, env);
    if (store.names().Count() != static_cast<int>(records.size())) {
      Fail("the scan indexed " + std::to_string(store.names().Count()) + " of " +
           std::to_string(records.size()) + " records");
    }
    bool opened = store.OpenExisting();
    if (opened != present) Fail("OpenExisting answered " + std::to_string(opened));
    std::map<std::string, std::set<int32_t>> listed;  // account -> records FindAccount lists
    for (size_t n = 0; n < records.size(); ++n) {
      const TCharIndexRecord& r = records[n];
      if (store.FindName(r.KeyName()) < 0) Fail("record " + std::to_string(n) + " not found");
      auto [it, added] = listed.try_emplace(r.AccountName());
      if (added) {
        std::vector<TQuickIDEntry> list;
        store.FindAccount(r.AccountName(), list);
        for (const auto& e : list) it->second.insert(e.record);
      }
      if (!it->second.contains(static_cast<int32_t>(n))) {
        Fail("record " + std::to_string(n) + " not listed under its account");
      }
      TCharIndexRecord read;
      if (!store.ReadRecord(static_cast<int32_t>(n), read) || !(read == r)) {
        Fail("record " + std::to_string(n) + " reads back differently");
      }
    }
    TCharIndexRecord scratch;
    if (store.ReadRecord(-1, scratch)) Fail("ReadRecord(-1) succeeded");
    store.ReadRecord(static_cast<int32_t>(records.size()) + 3, scratch);
    // A source store refuses every add.
    if (!records.empty() && store.AddRecord(records[0])) Fail("a source store took an add");
    store.Close();
  }
  if (present ? os::ReadWholeFile(source) != bytes : os::FileExists(source)) {
    Fail("the source Hum.DB was changed or created");
  }

  const std::string output = root + "out/Hum.DB";
  MakeDirs(root + "out");
  TFileHumDB out(output, StoreMode::kOutput, env);
  int32_t added = 0;
  for (const TCharIndexRecord& r : records) {
    if (!out.Open()) Fail("the output Hum.DB does not open");
    bool was_there = out.FindName(r.KeyName()) >= 0;
    bool stored = out.AddRecord(r);
    out.Close();
    if (stored == was_there) Fail("AddRecord answered " + std::to_string(stored));
    if (stored) ++added;
    if (out.FindName(r.KeyName()) < 0) Fail("an added name is not found");
  }
  auto written = os::ReadWholeFile(output);
  if (!written ||
      written->size() != TDbFileHeader::kSize + TCharIndexRecord::kSize * size_t(added)) {
    Fail("the output Hum.DB does not hold its " + std::to_string(added) + " records");
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zun::fuzz::Run(zun::fuzz::Parts(data, size, 1));
  } catch (const zun::Error&) {
  }
  return 0;
}
