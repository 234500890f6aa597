// Choosing the best of 200 (or a fleet's 2,000) candidate targets for one attacker: the
// minimum of the candidates under the attack command's ranking (distance and priority bands,
// attacker bands, angle), with the bundled tuning values. Candidates of four attack families
// stand on a grid ahead of and around the attacker; every third has attackers of its own.
// BM_RankTargets is the plain scan (the yardstick), BM_BestTarget the search the game uses; the
// Cold forms evict the caches before each search, as a battle's step leaves them. The world
// stands still between the searches of a step, which read the members' recorded positions:
// BM_BestTargetMoving moves one candidate before each search, so that every search is the
// first of its positions.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/commands/attackcommand.h"
#include "game/defs/vr2identify.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

constexpr int kFamilies = 4;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new ShipStatic(name);
  // Types "T0" to "T3" are of attack families 0 to 3.
  s->m_attackFamily = name.size() == 2 ? name[1] - '0' : 0;
  return s;
}

struct World : vr2bench::BenchWorld {
  explicit World(int candidates)
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown}},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}),
        info(kFamilies) {
    // Families 2 and 0 are listed; 1 and 3 take the default priority.
    info.m_familyPriority[2] = 0;
    info.m_familyPriority[0] = 1;
    attacker = NewShip("T0", vector3::zero);
    for (int i = 0; i < candidates; ++i) {
      const vector3 at(static_cast<float>(i % 20 - 10) * 400.0f, static_cast<float>(i % 7) * 100.0f,
                       static_cast<float>(i / 20) * 400.0f - 1000.0f);
      Ship* target = NewShip("T" + std::to_string(i % kFamilies), at);
      if (i % 3 == 0) target->m_shipsAttacking.push_back(attacker);
      targets.push_back(target);
    }
  }
  ~World() { targets.clear(); }
  Ship* NewShip(const std::string& type, const vector3& at) {
    auto* ship = new Ship(type.c_str(), nullptr);
    ship->setPosition(at);
    universe->addAwakeSob(ship);
    return ship;
  }
  AttackCommandStaticInfo info;
  Ship* attacker = nullptr;
  Selection targets;
};

// Touches more memory than the caches hold.
void Evict() {
  static std::vector<char> s_junk(64u << 20, 1);
  static char s_sum = 0;
  for (size_t i = 0; i < s_junk.size(); i += 64) s_sum = static_cast<char>(s_sum + s_junk[i]++);
  benchmark::DoNotOptimize(s_sum);
}

template <bool kScan, bool kCold, bool kMoving = false>
void Rank(benchmark::State& state) {
  const int candidates = static_cast<int>(state.range(0));
  World world(candidates);
  Ship* mover = static_cast<Ship*>(world.targets[static_cast<uint32_t>(candidates / 2)]);
  float step = 0.0f;
  for (auto _ : state) {
    if (kMoving) {
      step = step == 0.0f ? 1.0f : 0.0f;
      mover->setPosition(vector3(step, 50000.0f, 0.0f));
    }
    if (kCold) {
      state.PauseTiming();
      Evict();
      state.ResumeTiming();
    }
    if (kScan) {
      CompareShipsByPriority compare({&world.info, world.attacker, nullptr});
      benchmark::DoNotOptimize(world.targets.minElement(compare));
    } else {
      benchmark::DoNotOptimize(bestByPriority(world.targets, {&world.info, world.attacker, nullptr}));
    }
  }
  state.SetItemsProcessed(state.iterations() * candidates);
}

void BM_RankTargets(benchmark::State& state) { Rank<true, false>(state); }
void BM_BestTarget(benchmark::State& state) { Rank<false, false>(state); }
void BM_RankTargetsCold(benchmark::State& state) { Rank<true, true>(state); }
void BM_BestTargetCold(benchmark::State& state) { Rank<false, true>(state); }
void BM_BestTargetMoving(benchmark::State& state) { Rank<false, false, true>(state); }
BENCHMARK(BM_RankTargets)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BestTarget)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankTargetsCold)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BestTargetCold)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BestTargetMoving)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
