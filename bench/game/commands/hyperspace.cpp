// The hyperspace manager: the inhibitor test of a jump against 200 inhibitors (150 enemy ships
// and 50 map volumes that block jumps) beside a plain segment-and-sphere loop over the same
// spheres; one step of 100 travelling squadrons of 5 ships beside moving the same formations
// directly; and one step of the same squadrons in transit past 20 enemy inhibitors beside the
// squadrons' own stage (each squadron's update) for the same squadrons.

#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "core/math/collision.h"
#include "game/commands/hyperspacemanager.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"

namespace {

constexpr int kShips = 150;
constexpr int kVolumes = 50;
constexpr int kPaths = 64;
constexpr float kRadius = 400.0f;
constexpr int kSquadrons = 100;
constexpr int kShipsEach = 5;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* type = vr2bench::NewShipType(name, 120.0f);
  if (name == "INHIBITOR" || name == "Inhibitor") {
    type->m_config.hyperspaceInhibitorStatic = std::make_unique<HyperspaceInhibitorStatic>();
    type->m_config.hyperspaceInhibitorStatic->radius = kRadius;
    type->m_config.initialAbilities[AB_HyperspaceInhibitor] = true;
  }
  return type;
}

vector3 Spread(int i, float step) {
  return vector3(static_cast<float>(i % 10) * step, static_cast<float>((i / 10) % 5) * step * 0.5f,
                 static_cast<float>(i / 50) * step + 20000.0f);
}

struct InhibitorWorld : vr2bench::BenchWorld {
  InhibitorWorld()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown}, vr2bench::Formations()},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}) {
    for (int i = 0; i < kShips; ++i) {
      auto* ship = new Ship("Inhibitor", nullptr);
      ship->setPosition(Spread(i, 3000.0f));
      universe->addAwakeSob(ship);
      manager.addInhibitor(ship->getSobID());
      spheres.emplace_back(ship->getPosition(), kRadius);
    }
    for (int i = 0; i < kVolumes; ++i) {
      auto* volume = new Sphere("Blocked", Spread(i, 3000.0f) + vector3(1500.0f, 0.0f, 0.0f), kRadius, false);
      universe->addAwakeSob(volume);
      manager.addInhibitor(volume->getSobID());
      spheres.emplace_back(volume->getPosition(), kRadius);
    }
    // Paths from the origin side towards the inhibitors' field, most passing between them.
    for (int p = 0; p < kPaths; ++p) {
      starts.emplace_back(static_cast<float>(p) * 437.0f, 0.0f, 0.0f);
      steps.emplace_back(static_cast<float>(p % 7) * 100.0f, 200.0f, 30000.0f);
    }
  }
  HyperspaceManager manager;
  std::vector<Collision::Sphere> spheres;
  std::vector<vector3> starts, steps;
};

void BM_CanHyperspace(benchmark::State& state) {
  InhibitorWorld world;
  int blocked = 0;
  for (auto _ : state) {
    for (int p = 0; p < kPaths; ++p) {
      vector3 stop;
      blocked += world.manager.canHyperspace(world.starts[p], world.steps[p], stop, nullptr) ? 0 : 1;
      benchmark::DoNotOptimize(stop);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
  state.counters["blocked"] = benchmark::Counter(blocked, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CanHyperspace)->Unit(benchmark::kMicrosecond);

// The yardstick: the nearest crossing of each path with the same spheres, in a plain loop.
void BM_SegmentSphereLoop(benchmark::State& state) {
  InhibitorWorld world;
  int blocked = 0;
  for (auto _ : state) {
    for (int p = 0; p < kPaths; ++p) {
      float best = FLT_MAX;
      for (const Collision::Sphere& sphere : world.spheres) {
        const vector3 to = sphere.center - world.starts[p];
        if (to.lengthSquared() < sphere.radius * sphere.radius) {
          best = 0.0f;
          continue;
        }
        int count = 0;
        vector3 points[2];
        if (Collision::FindIntersection(Collision::Segment(world.starts[p], world.steps[p]), sphere, count, points) &&
            count > 0) {
          const float d = (points[0] - world.starts[p]).lengthSquared();
          if (d < best) best = d;
        }
      }
      blocked += best < FLT_MAX ? 1 : 0;
      benchmark::DoNotOptimize(best);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
  state.counters["blocked"] = benchmark::Counter(blocked, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SegmentSphereLoop)->Unit(benchmark::kMicrosecond);

struct TravelWorld : vr2bench::BenchWorld {
  TravelWorld()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown}, vr2bench::Formations()},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}) {
    for (int i = 0; i < kSquadrons; ++i)
      squadrons.push_back(vr2bench::AddSquadron("Traveller", Spread(i, 2000.0f), kShipsEach));
  }
  ~TravelWorld() {
    manager.reset();
    while (!squadrons.empty()) delete squadrons[0];
  }
  /// Every squadron in hyperspace, travelling 10 units a step for as long as the run lasts.
  void Jump() {
    manager = std::make_unique<HyperspaceManager>();
    for (Squadron* squadron : squadrons) manager->hyperspaceSquadron(squadron, FLT_MAX, false);
    for (HyperspaceManager::HyperspaceGroup* group : manager->groups()) group->velocity = vector3(0.0f, 0.0f, 10.0f);
  }
  std::unique_ptr<HyperspaceManager> manager;
  SquadronList squadrons;
};

void BM_HyperspaceUpdate(benchmark::State& state) {
  TravelWorld world;
  world.Jump();
  for (auto _ : state) world.manager->update(0.1f);
  state.SetItemsProcessed(state.iterations() * kSquadrons);
}
BENCHMARK(BM_HyperspaceUpdate)->Unit(benchmark::kMicrosecond);

// The yardstick: the same formations moved by the same step directly.
void BM_MoveFormationsDirectly(benchmark::State& state) {
  TravelWorld world;
  const vector3 step(0.0f, 0.0f, 10.0f);
  for (auto _ : state) {
    for (Squadron* squadron : world.squadrons) {
      for (Formation* formation : squadron->getFormations()) {
        formation->setPosition(formation->getPosition() + step);
        formation->setShipsToInitialPositions();
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons);
}
BENCHMARK(BM_MoveFormationsDirectly)->Unit(benchmark::kMicrosecond);

constexpr int kTransitInhibitors = 20;

/// The travelling squadrons with 20 enemy inhibitor ships beside their way, none on it: every
/// step tests each group's next stretch against all of them.
struct InhibitedTravelWorld : TravelWorld {
  InhibitedTravelWorld() {
    for (int i = 0; i < kTransitInhibitors; ++i) {
      auto* ship = new Ship("Inhibitor", nullptr);
      ship->setPosition(vector3(-5000.0f, static_cast<float>(i) * 1000.0f, 20000.0f + static_cast<float>(i) * 500.0f));
      universe->addAwakeSob(ship);
      inhibitors.push_back(ship->getSobID());
    }
  }
  void Jump() {
    TravelWorld::Jump();
    for (const SobID& id : inhibitors) manager->addInhibitor(id);
  }
  std::vector<SobID> inhibitors;
};

void BM_HyperspaceUpdatePastInhibitors(benchmark::State& state) {
  InhibitedTravelWorld world;
  world.Jump();
  for (auto _ : state) world.manager->update(0.1f);
  state.SetItemsProcessed(state.iterations() * kSquadrons);
  state.counters["inTransit"] = static_cast<double>(world.manager->groups().size());
}
BENCHMARK(BM_HyperspaceUpdatePastInhibitors)->Unit(benchmark::kMicrosecond);

// The yardstick: the squadrons' own stage for the same squadrons, on the map and idle.
void BM_SquadronStageSameSquadrons(benchmark::State& state) {
  InhibitedTravelWorld world;
  for (Squadron* squadron : world.squadrons) squadron->rouse();
  for (auto _ : state) {
    for (Squadron* squadron : world.squadrons) squadron->update(0.1f);
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons);
}
BENCHMARK(BM_SquadronStageSameSquadrons)->Unit(benchmark::kMicrosecond);

}  // namespace
