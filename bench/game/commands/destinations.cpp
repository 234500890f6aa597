// The destinations of a group order: DestinationFormation::Generate for 100 squadrons of 5
// ships flying the bundled "delta" pattern, spread over the four auto-formation families of the
// bundled family list, and the clustering of the same squadrons into groups.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/commands/destinationformation.h"
#include "game/commands/groupifysquadrons.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

constexpr int kSquadrons = 100;
constexpr int kShipsEach = 5;
constexpr int kFamilies = 4;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new ShipStatic(name);
  s->m_formationSpacing = 120.0f;
  s->m_aggressiveFormation = s->m_defensiveFormation = s->m_passiveFormation = "delta";
  s->m_autoFormationFamily = name.back() - '0';
  return s;
}

struct World {
  World() {
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "bundled", 10, FilePathHD::Create(VR2_BUNDLED_DATA, SM_Read));
    ITweak::initialize();
    Vr2Identify::Initialize();
    FamilyListMgr::startup();
    SobID::Initialize();
    PhysicsEngine::startup();
    staticSetCreate(SobType::Ship, &MakeType);
    Formation::install();
    formationPatternManagerStartup();
    universe = new Universe();
    Universe::installSobHooks();
    for (int i = 0; i < kSquadrons; ++i) {
      const vector3 base(static_cast<float>(i % 10) * 2000.0f, 0.0f, static_cast<float>(i / 10) * 2000.0f);
      const std::string type = "BENCH" + std::to_string(i % kFamilies);
      Selection ships;
      for (int k = 0; k < kShipsEach; ++k) {
        auto* ship = new Ship(type.c_str(), nullptr);
        ship->setPosition(base + vector3(static_cast<float>(k) * 150.0f, 0.0f, 0.0f));
        universe->addAwakeSob(ship);
        ships.push_back(ship);
      }
      auto* squadron = new Squadron(ships, "bench");
      universe->addSquadron(squadron);
      squadrons.push_back(squadron);
    }
  }
  ~World() {
    // A deleted squadron leaves the list.
    while (!squadrons.empty()) delete squadrons[0];
    delete universe;
    universe = nullptr;
    formationPatternManagerShutdown();
    staticSetCreate(SobType::Ship, nullptr);
    staticSetCreate(SobType::Formation, nullptr);
    staticClose();
    PhysicsEngine::shutdown();
    SobID::Shutdown();
    FamilyListMgr::shutdown();
    Vr2Identify::Shutdown();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
  }
  SquadronList squadrons;
};

void BM_DestinationFormation(benchmark::State& state) {
  World world;
  std::vector<DestinationFormation::SquadronPosition> out;
  for (auto _ : state) {
    DestinationFormation::Generate(world.squadrons, vector3(0.0f, 0.0f, 40000.0f), vector3(0.0f, 0.0f, 1.0f),
                                   vector3(0.0f, 1.0f, 0.0f), out, DestinationFormation::SpacingCentred);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons);
  state.counters["placed"] = static_cast<double>(out.size());
}
BENCHMARK(BM_DestinationFormation)->Unit(benchmark::kMicrosecond);

void BM_GroupifySquadrons(benchmark::State& state) {
  World world;
  std::vector<std::vector<Squadron*>> groups;
  for (auto _ : state) {
    GroupifySquadrons::GenerateGroups(vector3::zero, world.squadrons, groups);
    benchmark::DoNotOptimize(groups.data());
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons);
}
BENCHMARK(BM_GroupifySquadrons)->Unit(benchmark::kMicrosecond);

}  // namespace
