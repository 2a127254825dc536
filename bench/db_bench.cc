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
  return {&clock, &host};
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

// (1) Adding characters to a new merged Hum.DB, one Open/AddRecord/Close bracket each, as the
// merge does.
void BM_HumAddRecord(benchmark::State& state) {
  const auto& names = RandomNames();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    testing::TestDir dir;
    TFileHumDB store(dir / "Hum.DB", StoreMode::kOutput, Env());
    for (int i = 0; i < count; ++i) {
      TCharIndexRecord record = testing::MakeCharIndex(names[i], "account", 45000.0);
      if (store.Open()) benchmark::DoNotOptimize(store.AddRecord(record));
      store.Close();
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HumAddRecord)->Arg(200'000)->Unit(benchmark::kMillisecond);

// (1) Adding characters to a new merged Zun.DB (6987 bytes each).
void BM_ZunAddRecord(benchmark::State& state) {
  const auto& names = RandomNames();
  const int count = static_cast<int>(state.range(0));
  TCharDataRecord record = testing::MakeCharData("", "account", 50);
  for (auto _ : state) {
    testing::TestDir dir;
    TFileDB store(dir / "Zun.DB", StoreMode::kOutput, Env());
    for (int i = 0; i < count; ++i) {
      record.SetKeyName(names[i]);
      if (store.Open()) benchmark::DoNotOptimize(store.AddRecord(record));
      store.Close();
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * count *
                          static_cast<int64_t>(TCharDataRecord::kSize));
}
BENCHMARK(BM_ZunAddRecord)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
