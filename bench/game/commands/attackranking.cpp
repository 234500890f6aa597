// Choosing the best of 200 candidate targets for one attacker: the minimum of the candidates
// under the attack command's ranking (distance and priority bands, attacker bands, angle),
// with the bundled tuning values. Candidates of four attack families stand on a grid ahead of
// and around the attacker; every third has attackers of its own.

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

constexpr int kCandidates = 200;
constexpr int kFamilies = 4;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new ShipStatic(name);
  // Types "T0" to "T3" are of attack families 0 to 3.
  s->m_attackFamily = name.size() == 2 ? name[1] - '0' : 0;
  return s;
}

struct World : vr2bench::BenchWorld {
  World()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown}},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}),
        info(kFamilies) {
    // Families 2 and 0 are listed; 1 and 3 take the default priority.
    info.m_familyPriority[2] = 0;
    info.m_familyPriority[0] = 1;
    attacker = NewShip("T0", vector3::zero);
    for (int i = 0; i < kCandidates; ++i) {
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

void BM_RankTargets(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    CompareShipsByPriority compare({&world.info, world.attacker, nullptr});
    benchmark::DoNotOptimize(world.targets.minElement(compare));
  }
  state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_RankTargets)->Unit(benchmark::kMicrosecond);

}  // namespace
