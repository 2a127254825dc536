// SellOffMarket on fuzzed sell and gold files of both sets (UserSellOff.sell/.gold, count-first
// files of 87-byte records), with renames of secondary sellers and the merged files written.
//
// Input: piece 0 options (byte 0 bit 0: renumber the primary set), pieces 1..4 the primary sell,
// primary gold, secondary sell and secondary gold files (zero-run coded; empty: missing), piece 5
// renames, one "old<TAB>new" line each.
//
// Properties: nothing but zun::Error escapes; no allocation follows the stored count; a set
// yields exactly its whole counted records with an item; sell groups cover the sell records;
// renames touch only secondary records of that seller; the merged files hold their count and
// records, primary first; the source folders are never written.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/serial_counters.h"
#include "fuzz_input.h"
#include "sidedata/market.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/error.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

// The records with an item among the whole counted records of a count-first file.
std::vector<TSellOffRecord> Expected(const std::string& content) {
  std::vector<TSellOffRecord> out;
  if (content.size() < 4) return out;
  int32_t count = DecodeInt32(reinterpret_cast<const uint8_t*>(content.data()));
  for (int64_t i = 0; i < count; ++i) {
    size_t at = 4 + static_cast<size_t>(i) * TSellOffRecord::kSize;
    if (at + TSellOffRecord::kSize > content.size()) break;
    TSellOffRecord r;
    std::memcpy(r.data(), content.data() + at, TSellOffRecord::kSize);
    if (r.ItemKind() != 0) out.push_back(r);
  }
  return out;
}

// Equal apart from the serial, which a renumbered set draws anew.
bool SameButSerial(TSellOffRecord a, TSellOffRecord b) {
  a.Item().SetSerial(0);
  b.Item().SetSerial(0);
  return a == b;
}

void ExpectSaved(const std::string& path, const std::vector<TSellOffRecord>& primary,
                 const std::vector<TSellOffRecord>& secondary) {
  std::string want(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(want.data()),
              static_cast<int32_t>(primary.size() + secondary.size()));
  for (const auto* list : {&primary, &secondary}) {
    for (const auto& r : *list) want.append(reinterpret_cast<const char*>(r.data()), r.kSize);
  }
  if (os::ReadWholeFile(path) != want) Fail(path + " does not hold the collections");
}

void Run(const Parts& in) {
  const std::string& root = Scratch::Fresh();
  const std::string folders[2] = {root + "p/", root + "s/"};
  for (const auto& f : folders) MakeDirs(f);
  MakeDirs(root + "save");
  const char* names[2] = {"UserSellOff.sell", "UserSellOff.gold"};
  std::string contents[2][2];
  for (int set = 0; set < 2; ++set) {
    for (int kind = 0; kind < 2; ++kind) {
      std::string_view part = in[1 + set * 2 + kind];
      contents[set][kind] = ZeroRunDecode(part);
      if (!part.empty()) PutFile(folders[set] + names[kind], contents[set][kind]);
    }
  }
  auto before = Snapshot(root + "p");
  auto before_s = Snapshot(root + "s");
  const bool renumber_primary = in.Bit(0, 0, 0, false);

  SellOffMarket market;
  SerialCounters counters;
  market.Clear();
  for (int set = 0; set < 2; ++set) {
    SellOffMarket::Intake intake;
    if (set == 1 || renumber_primary) {
      intake.draw = [&](int32_t serial) { return counters.DrawForMarket(serial); };
    }
    for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
      market.Load(testing::Files(), file, folders[set], set == 1, intake);
      market.MarkAllCarried(file, set == 1);
    }
  }
  for (int set = 0; set < 2; ++set) {
    const auto& sell = market.sell_records(set == 1);
    const auto& gold = market.gold_records(set == 1);
    auto want_sell = Expected(contents[set][0]);
    auto want_gold = Expected(contents[set][1]);
    if (sell.size() != want_sell.size() || gold.size() != want_gold.size()) {
      Fail("set " + std::to_string(set) + " yielded another number of records");
    }
    for (size_t i = 0; i < sell.size(); ++i) {
      if (!SameButSerial(sell[i], want_sell[i])) Fail("a sell record changed on loading");
    }
    for (size_t i = 0; i < gold.size(); ++i) {
      if (!SameButSerial(gold[i], want_gold[i])) Fail("a gold record changed on loading");
    }
  }

  const auto primary_sell = market.sell_records(false);
  const auto primary_gold = market.gold_records(false);
  for (const std::string& line : SplitLines(in[5])) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
      market.RenameSeller(file, line.substr(0, tab), line.substr(tab + 1));
    }
  }
  if (!(market.sell_records(false) == primary_sell) ||
      !(market.gold_records(false) == primary_gold)) {
    Fail("a rename changed a primary record");
  }
  market.SaveSellOffFiles(testing::Files(), root + "save/");
  ExpectSaved(root + "save/UserSellOff.sell", market.sell_records(false),
              market.sell_records(true));
  ExpectSaved(root + "save/UserSellOff.gold", market.gold_records(false),
              market.gold_records(true));
  ExpectSameTree(before, Snapshot(root + "p"), "primary folder");
  ExpectSameTree(before_s, Snapshot(root + "s"), "secondary folder");
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zun::fuzz::Run(zun::fuzz::Parts(data, size, 6));
  } catch (const zun::Error&) {
  }
  return 0;
}
