// Choosing what to harvest: 50 collectors each pick the best of 500 asteroids (distance band,
// busyness, whether it fills them, the quadrant seen from their drop-off carrier), against a
// plain search for the nearest non-empty asteroid.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/commands/resourcecommand.h"
#include "game/defs/defstatics.h"
#include "game/defs/vr2identify.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/ships/dockpath.h"
#include "game/ships/resource.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadronhold.h"
#include "game/world/upcalls.h"

namespace {

// Both benchmarks build the same world before timing starts: rocks on a grid, carriers along one
// edge, and single-ship collectors standing among the rocks. One timed iteration makes a choice
// for each of the 50 collectors, so a reported time covers 50 choices, while the item rate counts
// single choices. Neither loop gives orders or moves anything, so iterations repeat the same
// question on an unchanged field.
constexpr int kAsteroids = 500;
constexpr int kCollectors = 50;
constexpr int kCarriers = 4;

// "Carrier" takes collectors (family 0) by one path; "Collector" holds 500 RU.
SobStatic* MakeShipType(const std::string& name, SobStatic* reuse) {
  // A type passed in as reuse goes back untouched, so the setup below runs just for newly made
  // types.
  if (reuse != nullptr) return reuse;
  ShipStatic* type = vr2bench::NewShipType(name);
  if (vr2bench::IsCarrier(name)) {
    // The path's family 0 has to match the m_dockFamily given to collectors below.
    vr2bench::GiveHold(*type, {{0}});
  } else {
    type->m_dockFamily = 0;
    type->m_config.commandStaticInfo[COMMAND_Resource] = std::make_unique<ResourceCommandStaticInfo>(500, 10.0f, 0.0f);
  }
  return type;
}

// Rocks of 1000 RU with three resourcing points.
SobStatic* RockType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* type = new AsteroidStatic(name);
  type->m_resourceValue = 1000;
  for (int p = 0; p < 3; ++p)
    type->m_resourcingPoints.push_back(
        std::make_unique<ResourceStatic::ResourcingPoint>(vector3(30.0f * static_cast<float>(p), 0.0f, 0.0f), matrix3()));
  return type;
}

struct World : vr2bench::BenchWorld {
  World()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown}, vr2bench::Formations(), vr2bench::Holds()},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeShipType}, {SobType::Asteroid, &RockType}}}),
        owner(0, 1) {
    // A field of rocks on a grid of 25 by 20, 400 apart, some half mined.
    for (int a = 0; a < kAsteroids; ++a) {
      // Column is a % 25 and row is a / 25: rock 499 lands in column 24, row 19, at (9600, 120,
      // 7600).
      const vector3 at(static_cast<float>(a % 25) * 400.0f, static_cast<float>(a % 7) * 60.0f,
                       static_cast<float>(a / 25) * 400.0f);
      // Even rocks get 50 and odd ones 100; as a row has 25 rocks, the two alternate like a
      // chequerboard.
      rocks.push_back(SpawnAsteroidRandomRotationSpeed("Rock", at, vector3(), matrix3(), 50 + (a % 2) * 50, false));
    }
    for (int c = 0; c < kCarriers; ++c) {
      auto* carrier = new Ship("Carrier", &owner);
      carrier->setPosition(vector3(static_cast<float>(c) * 3000.0f, 0.0f, -2000.0f));
      universe->addAwakeSob(carrier);
    }
    for (int i = 0; i < kCollectors; ++i) {
      Squadron* squadron = vr2bench::AddSquadron(
          "Collector", vector3(static_cast<float>(i % 10) * 900.0f, 50.0f, static_cast<float>(i / 10) * 1500.0f), 1);
      // Puts the collectors under the same player as the carriers.
      squadron->getFirstShip()->setPlayerOwner(&owner);
      collectors.push_back(squadron);
    }
  }
  Player owner;
  std::vector<Resource*> rocks;
  std::vector<Squadron*> collectors;
};

void BM_BestHarvestTarget(benchmark::State& state) {
  World world;
  // Checked before timing, since a search that finds nothing could end early and give a
  // meaningless time; after SkipWithError the loop below does not run.
  if (ResourceCommand::getBestTarget(world.collectors.front()) == nullptr) state.SkipWithError("no target chosen");
  for (auto _ : state)
    for (const Squadron* squadron : world.collectors) benchmark::DoNotOptimize(ResourceCommand::getBestTarget(squadron));
  state.SetItemsProcessed(state.iterations() * kCollectors);
}
BENCHMARK(BM_BestHarvestTarget)->Unit(benchmark::kMicrosecond);

// The baseline: the nearest asteroid that is not empty, nothing else asked.
void BM_NearestAsteroid(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    for (const Squadron* squadron : world.collectors) {
      const vector3& at = squadron->getFirstShip()->getPosition();
      Sob* best = nullptr;
      float bestSqr = 0.0f;
      const Selection& all = universe->getAwakeSobsOfType(SobType::Asteroid);
      for (uint32_t i = 0; i < all.size(); ++i) {
        if (resourceEmpty(all[i])) continue;
        // Squared distances order the rocks just as true distances would, without a square root.
        const float d = (all[i]->getPosition() - at).lengthSquared();
        // The null test lets the first non-empty rock in despite bestSqr starting at 0, and on a
        // tie the earlier rock stays. For the collector at (0, 50, 0), rock 0 gives 2500 and rock
        // 1, at (400, 60, 0), loses with 160100.
        if (best == nullptr || d < bestSqr) best = all[i], bestSqr = d;
      }
      benchmark::DoNotOptimize(best);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCollectors);
}
BENCHMARK(BM_NearestAsteroid)->Unit(benchmark::kMicrosecond);

}  // namespace
