// Throughput of the database stores and their name indexes at the sizes a large server reaches:
// a million names in an index, a Zun.DB of 200,000 characters.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/hum_db.h"
#include "db/mud_util.h"
#include "db/zun_db.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/host.h"
#include "util/os.h"

namespace zun {
namespace {

constexpr int kNames = 1'000'000;
constexpr int kScanRecords = 200'000;

// Character-name-like GBK strings: 4 to 12 bytes of mixed-case letters and digits, some with a
// double-byte character. Fixed seed: every run sees the same names.
const std::vector<std::string>& RandomNames() {
  static const std::vector<std::string> names = [] {
    std::mt19937 rng(20240601);
    const std::string chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::string> out;
    out.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
      std::string name;
      size_t len = 4 + rng() % 9;
      while (name.size() < len) {
        if (rng() % 8 == 0 && name.size() + 2 <= len) {
          name += static_cast<char>(0xB0 + rng() % 0x40);
          name += static_cast<char>(0xA1 + rng() % 0x5E);
        } else {
          name += chars[rng() % chars.size()];
        }
      }
      out.push_back(std::move(name));
    }
    return out;
  }();
  return names;
}

StoreEnv Env() {
  static FixedClock clock(45000.5);
  static NullHost host;
  return {&clock, &host, &testing::Files()};
}

// (1) The output stores' name index: AddSorted into an index nothing was loaded into.
void BM_NameIndexAddSorted(benchmark::State& state) {
  const auto& names = RandomNames();
  for (auto _ : state) {
    NameIndex index;
    int32_t n = 0;
    for (const std::string& name : names) benchmark::DoNotOptimize(index.AddSorted(name, n++));
    benchmark::DoNotOptimize(index.Count());
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_NameIndexAddSorted)->Unit(benchmark::kMillisecond);

// (1) Searches in an index that AddSorted filled (the merged databases: every collision test and
// every add), for names it holds (range 0) and names it does not hold (range 1).
void BM_NameIndexFind(benchmark::State& state) {
  const auto& names = RandomNames();
  const bool misses = state.range(0) != 0;
  NameIndex index;
  // The first half is stored; the second half is what a miss looks for.
  for (int i = 0; i < kNames / 2; ++i) index.AddSorted(names[i], i);
  size_t k = 0;
  for (auto _ : state) {
    const size_t i = misses ? kNames / 2 + k % (kNames / 2) : k % (kNames / 2);
    benchmark::DoNotOptimize(index.FindIndex(names[i]));
    k += 7919;  // a stride that visits the names out of order
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(misses ? "absent names" : "present names");
}
BENCHMARK(BM_NameIndexFind)->Arg(0)->Arg(1);

// (1) Searches in a loaded, sorted index (the source databases: one per character read), and the
// plain binary search of the same array for comparison (range 1).
void BM_LoadedNameIndexFind(benchmark::State& state) {
  const auto& names = RandomNames();
  const bool binary_search = state.range(0) != 0;
  NameIndex index;
  TQuickList list;
  for (int i = 0; i < kNames / 2; ++i) {
    index.Append(names[i], i);
    list.Append(names[i], i);
  }
  index.Sort();
  SortNameList(list, 0, list.Count() - 1);
  index.FindIndex(names[0]);  // the search table is built at the first search
  size_t k = 0;
  for (auto _ : state) {
    const std::string& name = names[k % kNames];
    benchmark::DoNotOptimize(binary_search ? list.FindIndex(name) : index.FindIndex(name));
    k += 7919;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(binary_search ? "TQuickList binary search" : "NameIndex");
}
BENCHMARK(BM_LoadedNameIndexFind)->Arg(0)->Arg(1);

// (1) The account index of a character index database: building it for 600,000 characters of
// 300,000 accounts, then one FindGroup per account.
void BM_QuickIDListBuildAndFind(benchmark::State& state) {
  const auto& names = RandomNames();
  constexpr int kAccounts = 300'000;
  for (auto _ : state) {
    TQuickIDList list;
    for (int i = 0; i < 2 * kAccounts; ++i) {
      list.AddEntry(names[kAccounts + i / 2], names[i], i);
    }
    size_t found = 0;
    for (int a = 0; a < kAccounts; ++a) found += list.FindGroup(names[kAccounts + a]).size();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 3 * kAccounts);
}
BENCHMARK(BM_QuickIDListBuildAndFind)->Unit(benchmark::kMillisecond);

// (1) Field access on a character data record as the character stage makes it: the names, the
// filters' fields and every item slot's kind and serial.
void BM_CharDataRecordFields(benchmark::State& state) {
  TCharDataRecord record = testing::MakeCharData("Hero", "account", 50);
  for (int slot = 0; slot < 46; slot += 2) {
    record.Item(ItemGroup::kBagItems, slot).SetItemKind(7);
    record.Item(ItemGroup::kBagItems, slot).SetSerial(1000 + slot);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(record.KeyName());
    benchmark::DoNotOptimize(record.CharName());
    benchmark::DoNotOptimize(record.AccountName());
    benchmark::DoNotOptimize(record.Level());
    benchmark::DoNotOptimize(record.KindMark());
    int64_t sum = 0;
    for (ItemGroup group : {ItemGroup::kWornItems, ItemGroup::kExtraWornItems, ItemGroup::kBagItems,
                            ItemGroup::kStorageItems}) {
      for (int slot = 0; slot < GroupLayout(group).slots; ++slot) {
        if (record.ItemKind(group, slot) != 0) sum += record.ItemSerial(group, slot);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CharDataRecordFields);

// (1) Adding characters to a new merged Hum.DB, one Open/AddRecord/Close bracket each, as the
// merge does; range(1) 1 defers the writes as the merge's stores do.
void BM_HumAddRecord(benchmark::State& state) {
  const auto& names = RandomNames();
  const int count = static_cast<int>(state.range(0));
  const bool deferred = state.range(1) != 0;
  for (auto _ : state) {
    testing::TestDir dir;
    TFileHumDB store(dir / "Hum.DB", StoreMode::kOutput, Env());
    if (deferred) store.DeferWrites();
    for (int i = 0; i < count; ++i) {
      TCharIndexRecord record = testing::MakeCharIndex(names[i], "account", 45000.0);
      if (store.Open()) benchmark::DoNotOptimize(store.AddRecord(record));
      store.Close();
    }
    store.Flush();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetLabel(deferred ? "deferred writes" : "direct writes");
}
BENCHMARK(BM_HumAddRecord)->Args({200'000, 0})->Args({200'000, 1})->Unit(benchmark::kMillisecond);

// (1) Adding characters to a new merged Zun.DB (6987 bytes each); range(1) as above.
void BM_ZunAddRecord(benchmark::State& state) {
  const auto& names = RandomNames();
  const int count = static_cast<int>(state.range(0));
  const bool deferred = state.range(1) != 0;
  TCharDataRecord record = testing::MakeCharData("", "account", 50);
  for (auto _ : state) {
    testing::TestDir dir;
    TFileDB store(dir / "Zun.DB", StoreMode::kOutput, Env());
    if (deferred) store.DeferWrites();
    for (int i = 0; i < count; ++i) {
      record.SetKeyName(names[i]);
      if (store.Open()) benchmark::DoNotOptimize(store.AddRecord(record));
      store.Close();
    }
    store.Flush();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * count *
                          static_cast<int64_t>(TCharDataRecord::kSize));
  state.SetLabel(deferred ? "deferred writes" : "direct writes");
}
BENCHMARK(BM_ZunAddRecord)
    ->Args({20'000, 0})
    ->Args({20'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A Zun.DB of kScanRecords records (about 1.4 GB), written once per process; every 50th slot is
// deleted so that the scan also fills the free list. With `with_index`, a matching Zun.DB.idx
// lies beside it.
std::string ScanFixture(bool with_index) {
  static testing::TestDir dir;
  const std::string path = dir / (with_index ? "indexed/Zun.DB" : "plain/Zun.DB");
  if (os::FileExists(path)) return path;
  os::CreateDir(dir / (with_index ? "indexed" : "plain"));
  const auto& names = RandomNames();
  auto file = os::File::Open(path, os::File::Mode::kCreate);
  TDbFileHeader header = testing::ZunDbHeader({}, kScanRecords);
  header.SetLastIndex(kScanRecords - 1);
  file->WriteAt(0, header.data(), header.kSize);
  std::string chunk;
  testing::IndexNames index_names;
  std::vector<int32_t> free_slots;
  TCharDataRecord record = testing::MakeCharData("", "account", 50);
  int64_t offset = kDbHeaderSize;
  for (int n = 0; n < kScanRecords; ++n) {
    record.SetKeyName(names[n]);
    record.SetCharName(names[n]);
    record.SetDeleted(n % 50 == 49 ? 1 : 0);
    if (record.Deleted()) {
      free_slots.push_back(n);
    } else {
      index_names.emplace_back(names[n], n);
    }
    chunk.append(reinterpret_cast<const char*>(record.data()), record.kSize);
    if (chunk.size() >= (8u << 20) || n + 1 == kScanRecords) {
      file->WriteAt(offset, chunk.data(), chunk.size());
      offset += static_cast<int64_t>(chunk.size());
      chunk.clear();
    }
  }
  file->Close();
  if (with_index) {
    testing::WriteZunIndex(path + ".idx", testing::ZunIndexMatching(header, std::move(index_names),
                                                                    std::move(free_slots)));
  }
  return path;
}

// (2) Creating a source store on a Zun.DB of 200,000 records: the scan of the record prefixes,
// or (with an index file) the load of Zun.DB.idx.
void BM_ZunStoreCreate(benchmark::State& state) {
  const bool with_index = state.range(0) != 0;
  const std::string path = ScanFixture(with_index);
  for (auto _ : state) {
    TFileDB store(path, StoreMode::kSource, Env());
    benchmark::DoNotOptimize(store.names().Count());
  }
  state.SetItemsProcessed(state.iterations() * kScanRecords);
  state.SetLabel(with_index ? "trusted Zun.DB.idx" : "scan");
}
BENCHMARK(BM_ZunStoreCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// (3) Loading a TQuickList by appends and sorting it once with SortNameList.
void BM_QuickListLoadAndSort(benchmark::State& state) {
  const auto& names = RandomNames();
  for (auto _ : state) {
    TQuickList list;
    list.Reserve(names.size());
    int32_t n = 0;
    for (const std::string& name : names) list.Append(name, n++);
    SortNameList(list, 0, list.Count() - 1);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_QuickListLoadAndSort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zun

BENCHMARK_MAIN();
