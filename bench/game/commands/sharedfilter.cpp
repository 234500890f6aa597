// Four formations filtering the fleet-sized target list they hold as one (SharedTargets), as
// their attack styles do when their targets die, against four formations each filtering a copy
// of its own (the yardstick), from cold caches. BM_*KeepsAll: every member passes; BM_*DropsOne:
// one member of the middle is dead, and each holder ends on a list without it. BM_SharedKeyed*:
// the holders filter under one key (as the attack orders' test gives), which is new each round.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/commands/sharedtargets.h"
#include "game/defs/vr2identify.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"

namespace {

constexpr int kHolders = 4;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  return reuse != nullptr ? reuse : new ShipStatic(name);
}

struct Fleet : vr2bench::BenchWorld {
  explicit Fleet(int ships)
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown}},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}) {
    for (int i = 0; i < ships; ++i) {
      auto* ship = new Ship("Target", nullptr);
      ship->setPosition(vector3(static_cast<float>(i % 40) * 300.0f, 0.0f, static_cast<float>(i / 40) * 300.0f));
      universe->addAwakeSob(ship);
      ship->forceCurrentHealthTo(100.0f);
      targets.push_back(ship);
    }
  }
  ~Fleet() { targets.clear(); }
  Selection targets;
};

// Reads what the attack orders' test of a target reads (type, flags, sight record, health,
// owner), and lets the living through.
bool alive(Sob* sob, void*) {
  const SobStatic* type = sob->getStatic();
  const uint32_t flags = sob->getDeterministicFlags();
  const unsigned sight = sob->getVisibility()->getPlayerCount();
  SobWithMesh* mesh = sob->getSobMeshPtr();
  const void* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
  benchmark::DoNotOptimize(owner);
  return type != nullptr && (flags & Sob::FlagInHyperspace) == 0 && sight < 1000u && sob->getCurrentHealth() > 0.0f;
}

// Touches more memory than the caches hold: a battle's step leaves the fleet cold.
void Evict() {
  static std::vector<char> s_junk(64u << 20, 1);
  static char s_sum = 0;
  for (size_t i = 0; i < s_junk.size(); i += 64) s_sum = static_cast<char>(s_sum + s_junk[i]++);
  benchmark::DoNotOptimize(s_sum);
}

template <bool kShared, bool kKeyed = false>
void Filter(benchmark::State& state, bool dropOne) {
  const int ships = static_cast<int>(state.range(0));
  Fleet fleet(ships);
  Sob* dead = fleet.targets[static_cast<uint32_t>(ships / 2)];
  SharedTargets::FilterKey key;
  for (auto _ : state) {
    state.PauseTiming();
    dead->forceCurrentHealthTo(dropOne ? 0.0f : 100.0f);
    std::vector<std::unique_ptr<SharedTargets>> held;
    std::vector<std::unique_ptr<Selection>> copies;
    const SharedTargets first(fleet.targets);
    for (int h = 0; h < kHolders; ++h) {
      if (kShared) {
        held.push_back(std::make_unique<SharedTargets>(first.get()));
      } else {
        copies.push_back(std::make_unique<Selection>(fleet.targets));
      }
    }
    ++key.world;
    Evict();
    state.ResumeTiming();
    for (int h = 0; h < kHolders; ++h) {
      if (kKeyed) {
        held[static_cast<size_t>(h)]->keepWhere(&alive, nullptr, key);
      } else if (kShared) {
        held[static_cast<size_t>(h)]->keepWhere(&alive, nullptr);
      } else {
        copies[static_cast<size_t>(h)]->makeElementsParam(&alive, nullptr);
      }
    }
    state.PauseTiming();
    held.clear();
    copies.clear();
    state.ResumeTiming();
  }
  dead->forceCurrentHealthTo(100.0f);
  state.SetItemsProcessed(state.iterations() * ships * kHolders);
}

void BM_CopiesFilterKeepsAll(benchmark::State& state) { Filter<false>(state, false); }
void BM_SharedFilterKeepsAll(benchmark::State& state) { Filter<true>(state, false); }
void BM_CopiesFilterDropsOne(benchmark::State& state) { Filter<false>(state, true); }
void BM_SharedFilterDropsOne(benchmark::State& state) { Filter<true>(state, true); }
void BM_SharedKeyedFilterKeepsAll(benchmark::State& state) { Filter<true, true>(state, false); }
void BM_SharedKeyedFilterDropsOne(benchmark::State& state) { Filter<true, true>(state, true); }
BENCHMARK(BM_CopiesFilterKeepsAll)->Arg(2000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedFilterKeepsAll)->Arg(2000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopiesFilterDropsOne)->Arg(2000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedFilterDropsOne)->Arg(2000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedKeyedFilterKeepsAll)->Arg(2000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedKeyedFilterDropsOne)->Arg(2000)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
