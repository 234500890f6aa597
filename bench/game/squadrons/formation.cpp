// The squadron pass of one world step for 200 squadrons of 5 ships, each flying one formation
// of the bundled "delta" pattern toward a fixed goal, and the formation pass alone, with the
// ship type's sway on (a 1 s interval, offsets of 20 units) and off (an interval of 0), under
// the bundled tuning values. The step's budget is 100 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/defs/vr2identify.h"
#include "game/players/gamerandom.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

constexpr int kSquadrons = 200;
constexpr int kShipsEach = 5;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  s->m_mainEngineMaxSpeed = 400.0f;
  s->m_goalReachEpsilon = 25.0f;
  s->m_maxBankingAmount = 0.4f;
  // The comparison is in upper case although World asks for "SwayOn", so it relies on the name
  // arriving in upper case; a name in any other form gets the interval of 0.
  if (name == "SWAYON") {
    // At the benchmarks' step of 0.1 s, one interval spans ten updates.
    s->m_formationSwayUpdateTime = 1.0f;
    s->m_formationSwayOffsetRandomX = s->m_formationSwayOffsetRandomY = s->m_formationSwayOffsetRandomZ = 20.0f;
    s->m_formationSwayBobbingFactor = 0.3f;
    s->m_formationSwayRotateFactor = 0.2f;
  } else {
    s->m_formationSwayUpdateTime = 0.0f;
  }
  return s;
}

struct World : vr2bench::BenchWorld {
  explicit World(bool sway)
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 vr2bench::Formations(),
                                 {&initAllRandomStreams, &shutdownAllRandomStreams}},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}) {
    const char* type = sway ? "SwayOn" : "SwayOff";
    for (int i = 0; i < kSquadrons; ++i) {
      // The squadrons stand on a grid of 20 columns and 10 rows, 3,000 units apart: number 45
      // falls in column 5, row 2, at (15000, 0, 6000).
      const vector3 base(static_cast<float>(i % 20) * 3000.0f, 0.0f, static_cast<float>(i / 20) * 3000.0f);
      Squadron* squadron = vr2bench::AddSquadron(type, base, kShipsEach);
      squadrons.push_back(squadron);
      // Each goal is an offset from its squadron's own base, so the courses run parallel, each
      // about 20,006 units long from the base.
      FlyToPoint goal(base + vector3(0.0f, 500.0f, 20000.0f));
      // With path finding off for this goal, the passes measure flying in formation rather than
      // route planning.
      goal.setDoPathFinding(false);
      for (Formation* formation : squadron->getFormations()) {
        formation->flyTo(goal);
        formations.push_back(formation);
      }
    }
  }
  // The squadrons are deleted in the destructor body, which runs before BenchWorld's own
  // destructor. The formation pointers are borrowed from the squadrons and must not be used after
  // this.
  ~World() {
    for (Squadron* squadron : squadrons) delete squadron;
  }
  std::vector<Squadron*> squadrons;
  std::vector<Formation*> formations;
};

void BM_SquadronPass(benchmark::State& state) {
  World world(state.range(0) != 0);
  for (auto _ : state) {
    for (Squadron* squadron : world.squadrons) squadron->update(0.1f);
    universe->incrementFrameCount();
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons * kShipsEach);
  state.counters["formations"] = static_cast<double>(world.formations.size());
}
BENCHMARK(BM_SquadronPass)->ArgName("sway")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Updates the formations directly, without going through Squadron::update, in a world built the
// same way as for the squadron pass. Both benchmarks count 1,000 ships per iteration, so their
// item rates can be compared directly.
void BM_FormationPass(benchmark::State& state) {
  World world(state.range(0) != 0);
  for (auto _ : state) {
    for (Formation* f : world.formations) f->update(0.1f);
    universe->incrementFrameCount();
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons * kShipsEach);
}
BENCHMARK(BM_FormationPass)->ArgName("sway")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
