// The side-data indexes at the sizes a large server reaches: the time-limited item list searched
// once per renumbered item, the stall and paid lists searched once per moved character, and the
// unlimited-storage folder asked once per character.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sidedata/folder_listing.h"
#include "sidedata/limit_items.h"
#include "sidedata/paid_list.h"
#include "sidedata/stall_goods.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun {
namespace {

// (4) RemapLimitItemSerial over a list of 200,000 lines: one call per renumbered item, of which
// about one in twenty has a line (range 0: items without a line, 1: items with one).
void BM_LimitItemRemap(benchmark::State& state) {
  constexpr int kLines = 200'000;
  const bool hits = state.range(0) != 0;
  Lines lines;
  for (int i = 0; i < kLines; ++i)
    lines.push_back(std::to_string(i * 20) + "\t2027-01-31 23:59:59");
  LimitItemList list;
  list.AppendLines(lines);
  list.RemapLimitItemSerial(-1, 0);  // the index is built at the first search
  int32_t serial = 0;
  for (auto _ : state) {
    // A hit takes its line out of the run's searches; it is given its own serial again, so that
    // the next run finds it once more.
    const int32_t old_serial = hits ? serial * 20 : serial * 20 + 7;
    list.RemapLimitItemSerial(old_serial, old_serial);
    serial = (serial + 7919) % kLines;
    if (hits && serial == 0) {
      state.PauseTiming();
      list.BeginRun();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(hits ? "serials with a line" : "serials without a line");
}
BENCHMARK(BM_LimitItemRemap)->Arg(0)->Arg(1);

// (4) The stall goods of one character (the renumbering visits them for every character) in a
// list of 100,000 records of 60,000 sellers.
void BM_StallItemsOfSeller(benchmark::State& state) {
  constexpr int kRecords = 100'000;
  constexpr int kSellers = 60'000;
  testing::TestDir dir;
  std::string content(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(content.data()), kRecords);
  for (int i = 0; i < kRecords; ++i) {
    TStallRecord record;
    record.SetSeller("Seller" + std::to_string(i % kSellers));
    content.append(reinterpret_cast<const char*>(record.data()), TStallRecord::kSize);
  }
  os::WriteWholeFile(dir / "BaiTan.Sell", content);
  StallList list;
  list.Load(testing::Files(), dir / "BaiTan.Sell");
  int k = 0;
  for (auto _ : state) {
    int items = 0;
    // Two characters in three have no stall.
    list.ForEachItemOfSeller("Seller" + std::to_string(k++ % (3 * kSellers / 2)),
                             [&](ItemSlot) { ++items; });
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StallItemsOfSeller);

// (4) The paid-list rename of a renamed secondary account, in a list of 100,000 lines.
void BM_PaidListRename(benchmark::State& state) {
  constexpr int kLines = 100'000;
  Lines lines;
  for (int i = 0; i < kLines; ++i) lines.push_back("account" + std::to_string(i) + ",100");
  PaidList list;
  list.AppendLines(lines);
  int k = 0;
  for (auto _ : state) {
    list.RenamePaidAccount("ACCOUNT" + std::to_string(k++ % (2 * kLines)), "renamed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaidListRename);

// (4) Whether a character has an unlimited-storage file, in a folder of 20,000 files: the
// listing read once (range 0) against one file-system lookup per question (range 1).
void BM_StorageFileExists(benchmark::State& state) {
  constexpr int kFiles = 20'000;
  static testing::TestDir dir;
  const std::string folder = dir / "storage/";
  if (!os::DirExists(folder)) {
    os::CreateDir(folder);
    for (int i = 0; i < kFiles; ++i) {
      os::WriteWholeFile(folder + "Hero" + std::to_string(i * 10) + ".DB", "\0\0\0\0");
    }
  }
  const bool stat_each = state.range(0) != 0;
  FolderListing listing(testing::Files(), folder);
  int k = 0;
  for (auto _ : state) {
    // One character in ten has a file.
    const std::string name = "Hero" + std::to_string(k++ % (10 * kFiles)) + ".DB";
    benchmark::DoNotOptimize(stat_each ? os::FileExists(folder + name) : listing.FileExists(name));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(stat_each ? "a stat per question" : "listing read once");
}
BENCHMARK(BM_StorageFileExists)->Arg(0)->Arg(1);

}  // namespace
}  // namespace zun

BENCHMARK_MAIN();
