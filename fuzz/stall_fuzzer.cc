// StallList on fuzzed stall goods files (BaiTan.Sell, a count-first file of 76-byte records) of
// both sets: loading, seller renames, the items of a seller, and the joined file.
//
// Input: pieces 0 and 1 the primary and secondary BaiTan.Sell (zero-run coded; empty: missing),
// piece 2 renames of secondary sellers, one "old<TAB>new" line each.
//
// Properties: nothing but zun::Error escapes; no allocation follows the stored count; a list
// holds exactly the file's whole counted records; a rename gives exactly the records of that
// seller not renamed before the new name, and a renamed record is no longer found by seller;
// the joined file holds its count and the records, primary first; the sources are never written.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "sidedata/stall_goods.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/counted_string.h"
#include "util/error.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

std::vector<TStallRecord> Expected(const std::string& content) {
  std::vector<TStallRecord> out;
  if (content.size() < 4) return out;
  int32_t count = DecodeInt32(reinterpret_cast<const uint8_t*>(content.data()));
  for (int64_t i = 0; i < count; ++i) {
    size_t at = 4 + static_cast<size_t>(i) * TStallRecord::kSize;
    if (at + TStallRecord::kSize > content.size()) break;
    TStallRecord r;
    std::memcpy(r.data(), content.data() + at, TStallRecord::kSize);
    out.push_back(r);
  }
  return out;
}

size_t CountOfSeller(StallList& list, const std::string& seller) {
  size_t n = 0;
  list.ForEachItemOfSeller(seller, [&](ItemSlot) { ++n; });
  return n;
}

void Run(const Parts& in) {
  const std::string& root = Scratch::Fresh();
  MakeDirs(root + "src");
  MakeDirs(root + "save");
  StallList lists[2];
  std::vector<TStallRecord> want[2];
  for (int set = 0; set < 2; ++set) {
    std::string path = root + "src/BaiTan" + std::to_string(set) + ".Sell";
    std::string content = ZeroRunDecode(in[set]);
    if (!in[set].empty()) PutFile(path, content);
    want[set] = Expected(content);
    lists[set].Load(testing::Files(), path);
    if (!(lists[set].records() == want[set])) Fail("a list does not hold the file's records");
  }
  auto before = Snapshot(root + "src");

  lists[1].BeginRun();
  for (const std::string& line : SplitLines(in[2])) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string old_name = line.substr(0, tab), new_name = line.substr(tab + 1);
    const size_t of_old = CountOfSeller(lists[1], old_name);
    const size_t of_new = CountOfSeller(lists[1], std::string(CutTo(new_name, 14)));
    const std::vector<TStallRecord> was = lists[1].records();
    lists[1].RenameStallSeller(old_name, new_name);
    size_t changed = 0;
    for (size_t i = 0; i < was.size(); ++i) {
      if (was[i] == lists[1].records()[i]) continue;
      ++changed;
      if (was[i].Seller() != old_name) Fail("a rename touched another seller's record");
    }
    if (changed > of_old) Fail("a rename touched more records than the seller has");
    if (CountOfSeller(lists[1], old_name) != 0 && old_name != CutTo(new_name, 14)) {
      Fail("a renamed seller is still found under the old name");
    }
    if (old_name != CutTo(new_name, 14) &&
        CountOfSeller(lists[1], std::string(CutTo(new_name, 14))) != of_new) {
      Fail("renamed records are found under the new name");
    }
  }
  SaveStallFile(testing::Files(), root + "save/", lists[0], lists[1]);
  std::string saved(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(saved.data()),
              static_cast<int32_t>(lists[0].size() + lists[1].size()));
  for (const auto& list : lists) {
    for (const auto& r : list.records()) saved.append(reinterpret_cast<const char*>(r.data()), 76);
  }
  if (os::ReadWholeFile(root + "save/BaiTan.Sell") != saved) Fail("BaiTan.Sell is not the join");
  ExpectSameTree(before, Snapshot(root + "src"), "source folder");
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
