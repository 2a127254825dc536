// The collision renames of the merge: FindFreeName against the name index of a merged database,
// as the secondary pass runs it for every colliding account and character.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "db/mud_util.h"
#include "merge/free_name.h"
#include "util/random.h"

namespace zun {
namespace {

constexpr size_t kCharacterNameCapacity = 14;

std::string NumberedName(int i) { return "Hero" + std::to_string(i); }

// Many different names, each taken once (a tenth of a large secondary set collides this way):
// every rename costs the test of the name and of its first candidate.
void BM_FindFreeNameDistinctCollisions(benchmark::State& state) {
  const int taken = static_cast<int>(state.range(0));
  NameIndex index;
  for (int i = 0; i < taken; ++i) index.AddSorted(NumberedName(i), i);
  Random random;
  int k = 0;
  for (auto _ : state) {
    std::string name = NumberedName(k++ % taken);
    benchmark::DoNotOptimize(FindFreeName(
        name, kCharacterNameCapacity,
        [&](const std::string& candidate) { return index.FindIndex(candidate) >= 0; }, random));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFreeNameDistinctCollisions)->Arg(100'000)->Arg(1'000'000);

// One name that collided over and over: "Bob" and every candidate before the free one are taken,
// so a rename walks range(0) candidates (after 26 the base grows: Bobaa..Bobaz, Bobaaa, ...).
void BM_FindFreeNameRepeatedCollisions(benchmark::State& state) {
  const int taken = static_cast<int>(state.range(0));
  NameIndex index;
  Random fill_random;
  index.AddSorted("Bob", 0);
  for (int i = 1; i < taken; ++i) {
    std::string next = FindFreeName(
        "Bob", kCharacterNameCapacity,
        [&](const std::string& candidate) { return index.FindIndex(candidate) >= 0; }, fill_random);
    index.AddSorted(next, i);
  }
  Random random;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindFreeName(
        "Bob", kCharacterNameCapacity,
        [&](const std::string& candidate) { return index.FindIndex(candidate) >= 0; }, random));
  }
  state.SetItemsProcessed(state.iterations() * taken);
  state.SetLabel("candidates tested per rename: " + std::to_string(taken));
}
BENCHMARK(BM_FindFreeNameRepeatedCollisions)->Arg(26)->Arg(300);

}  // namespace
}  // namespace zun

BENCHMARK_MAIN();
