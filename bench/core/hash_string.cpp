// The string hash against the standard library's on the short names the dictionary keys.
#include <benchmark/benchmark.h>

#include <functional>
#include <string_view>

#include "core/strings.h"

namespace {

// Both benchmarks hash the same twelve names once per iteration and count each name as one item,
// so their items-per-second figures compare directly.
const char* const kNames[] = {"Frame",         "Render",      "Physics",       "Scout_Fighter",
                              "SensorsUpdate", "AI",          "Sound_Mixer",   "ui_Chat",
                              "CollisionPairs", "Weapons_Fire", "Hud",          "Missile_Track"};

void BM_HashString(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* name : kNames) benchmark::DoNotOptimize(hashString(name));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kNames)));
}
BENCHMARK(BM_HashString);

void BM_StdHashStringView(benchmark::State& state) {
  std::hash<std::string_view> hasher;
  for (auto _ : state) {
    // The view is built from a bare pointer inside the timed loop, so finding the terminating zero
    // counts toward this side's time.
    for (const char* name : kNames) benchmark::DoNotOptimize(hasher(std::string_view(name)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kNames)));
}
BENCHMARK(BM_StdHashStringView);

}  // namespace
