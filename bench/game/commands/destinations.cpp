// The destinations of a group order: DestinationFormation::Generate for 100 squadrons of 5
// ships flying the bundled "delta" pattern, spread over the four auto-formation families of the
// bundled family list, and the clustering of the same squadrons into groups.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/commands/destinationformation.h"
#include "game/commands/groupifysquadrons.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

constexpr int kSquadrons = 100;
constexpr int kShipsEach = 5;
constexpr int kFamilies = 4;

// The last character of the name gives the family, so "BENCH3" becomes family 3; a name must
// therefore end in a digit. A type that already exists is handed back unchanged.
SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  s->m_autoFormationFamily = name.back() - '0';
  return s;
}

struct World : vr2bench::BenchWorld {
  World()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 {&FamilyListMgr::startup, &FamilyListMgr::shutdown},
                                 vr2bench::Formations()},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}) {
    for (int i = 0; i < kSquadrons; ++i) {
      // Ten columns by ten rows, 2000 apart: squadron 37 stands at (14000, 0, 6000) and is of type
      // "BENCH1". Each of the four families gets 25 squadrons.
      const vector3 base(static_cast<float>(i % 10) * 2000.0f, 0.0f, static_cast<float>(i / 10) * 2000.0f);
      const std::string type = "BENCH" + std::to_string(i % kFamilies);
      squadrons.push_back(vr2bench::AddSquadron(type.c_str(), base, kShipsEach));
    }
  }
  // This body runs before the BenchWorld base is destroyed, so the squadrons go while the base
  // still stands. The loop always takes the first entry because the list shrinks under it; an
  // index moving forward would skip squadrons.
  ~World() {
    // A deleted squadron leaves the list.
    while (!squadrons.empty()) delete squadrons[0];
  }
  SquadronList squadrons;
};

void BM_DestinationFormation(benchmark::State& state) {
  World world;
  std::vector<DestinationFormation::SquadronPosition> out;
  for (auto _ : state) {
    // The squadrons cover z from 0 to 18000, so the point at z 40000 lies well outside the block
    // they stand in.
    DestinationFormation::Generate(world.squadrons, vector3(0.0f, 0.0f, 40000.0f), vector3(0.0f, 0.0f, 1.0f),
                                   vector3(0.0f, 1.0f, 0.0f), out, DestinationFormation::SpacingCentred);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons);
  // Read after the loop, so it shows what the last call left in the vector.
  state.counters["placed"] = static_cast<double>(out.size());
}
BENCHMARK(BM_DestinationFormation)->Unit(benchmark::kMicrosecond);

void BM_GroupifySquadrons(benchmark::State& state) {
  World world;
  // Declared outside the loop, so the same vector is handed to every call.
  std::vector<std::vector<Squadron*>> groups;
  for (auto _ : state) {
    GroupifySquadrons::GenerateGroups(vector3::zero, world.squadrons, groups);
    benchmark::DoNotOptimize(groups.data());
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons);
}
BENCHMARK(BM_GroupifySquadrons)->Unit(benchmark::kMicrosecond);

}  // namespace
