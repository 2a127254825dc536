// The check and the repair of a fuzzed Zun.DB (CheckCharacterData, RepairCharacterData).
//
// Input: the Zun.DB, zero-run coded.
//
// Properties: nothing but zun::Error escapes; the source is never written and nothing is created
// beside it; every record read is kept or counted as dropped; the new Zun.db and Hum.db hold
// exactly the kept records; a clean check means the repair drops no record for an empty
// character name, and a record found invalid for one means the repair drops at least one; a file
// the check calls no character database is refused by the repair, which then writes nothing.
#include <cstdint>
#include <string>

#include "db/records.h"
#include "fuzz_input.h"
#include "repair/check_repair.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/host.h"
#include "util/os.h"

namespace zun::fuzz {
namespace {

void ExpectRecords(const std::string& path, size_t record_size, int64_t count) {
  auto bytes = os::ReadWholeFile(path);
  if (!bytes || bytes->size() != TDbFileHeader::kSize + record_size * static_cast<size_t>(count)) {
    Fail(path + " does not hold the " + std::to_string(count) + " kept records");
  }
}

void Run(std::string_view coded) {
  const std::string& root = Scratch::Fresh();
  MakeDirs(root + "src");
  MakeDirs(root + "out");
  const std::string source = root + "src/Zun.DB";
  PutFile(source, ZeroRunDecode(coded));
  auto before = Snapshot(root + "src");

  CheckResult check;
  try {
    check = CheckCharacterData(source);
  } catch (const Error&) {
    Fail("the check of a readable file failed");
  }
  FixedClock clock(46000.5);
  NullHost host;
  if (check.outcome == CheckOutcome::kNotCharacterData) {
    // What the check calls no character database, the repair refuses before it writes anything.
    try {
      RepairCharacterData(source, root + "out/", StoreEnv{&clock, &host, &testing::Files()},
                          /*durable=*/false);
      Fail("repaired a file the check calls no character database");
    } catch (const Error&) {
    }
    ExpectSameTree(before, Snapshot(root + "src"), "source folder");
    if (!Snapshot(root + "out").empty()) Fail("a refused repair wrote into its folder");
    return;
  }
  RepairResult repair = RepairCharacterData(
      source, root + "out/", StoreEnv{&clock, &host, &testing::Files()}, /*durable=*/false);
  ExpectSameTree(before, Snapshot(root + "src"), "source folder");
  if (repair.kept + repair.dropped() != repair.records_read) Fail("records lost in the count");
  ExpectRecords(root + "out/Zun.db", TCharDataRecord::kSize, repair.kept);
  ExpectRecords(root + "out/Hum.db", TCharIndexRecord::kSize, repair.kept);
  if (check.outcome == CheckOutcome::kClean && repair.dropped_empty_char_name != 0) {
    Fail("a clean check, yet the repair dropped records without a name");
  }
  if (check.outcome == CheckOutcome::kInvalid && check.reason == InvalidReason::kEmptyCharName &&
      repair.dropped_empty_char_name == 0) {
    Fail("the check found a record without a name that the repair kept");
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zun::fuzz::Run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zun::Error&) {
  }
  return 0;
}
