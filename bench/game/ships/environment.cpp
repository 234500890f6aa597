// What nebulae and dust clouds add to one world step: 200 ships moving through a world that
// also holds 300 dust clouds (charged every step as weapon hits would, so their lightning
// timers run out and their jump queries ask the world for neighbours) and 20 nebula groups
// with 200 squadrons inside, against the same step of the same ships without them.
//
// The ships here are plain moving objects, so the collision pass finds no ship for the clouds
// to act on; the squadrons are recorded inside their groups each step as that pass would.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/defs/defstatics.h"
#include "game/players/gamerandom.h"
#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

constexpr int kShips = 200;
constexpr int kClouds = 300;
constexpr int kGroups = 20;
constexpr int kSquadrons = 200;

SobStatic* BoxStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Ship);
  s->m_localBox = Collision::OBB(vector3(-10, -10, -10), vector3(10, 10, 10));
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 10.0f);
  return s;
}
SobStatic* DustStatic(const std::string& name, SobStatic* reuse) {
  auto* s = reuse ? static_cast<DustCloudStatic*>(reuse) : new DustCloudStatic(name);
  s->m_chargeable = true;
  return s;
}
SobStatic* HazeStatic(const std::string& name, SobStatic* reuse) { return reuse ? reuse : new NebulaStatic(name); }

// A squadron as the groups see it: an id, no ships.
struct FakeSquadron {
  uint32_t id;
};

void Install() {
  initAllRandomStreams();
  WorldUpCalls world = worldUpCalls();
  ShipsUpCalls ships = shipsUpCalls();
  environmentFillUpCalls(world, ships);
  world.stagePhysics = &vr2bench::MoveShips;
  ships.squadronId = [](const Squadron* squadron) { return reinterpret_cast<const FakeSquadron*>(squadron)->id; };
  ships.squadronShipCount = [](const Squadron*) { return 0u; };
  setWorldUpCalls(world);
  setShipsUpCalls(ships);
}

void Uninstall() {
  NebulaGroupManager::shutdown();
  DustCloudGroupManager::shutdown();
  setShipsUpCalls({});
  setWorldUpCalls({});
  shutdownAllRandomStreams();
}

struct World : vr2bench::BenchWorld {
  explicit World(bool environment)
      : BenchWorld({.files = {{"scripts/tuning.lua", "DustCloud = { maxCharge = 1, dissipationTime = 5 }\n"}},
                    .services = {{&Install, &Uninstall}},
                    .types = {{SobType::Ship, &BoxStatic},
                              {SobType::DustCloud, &DustStatic},
                              {SobType::Nebula, &HazeStatic}}}) {
    uint32_t seed = 7;
    for (int i = 0; i < kShips; ++i) {
      const vector3 position = vr2bench::ScatterIn(seed, vector3(15000.0f, 2000.0f, 15000.0f));
      const vector3 velocity = vr2bench::ScatterIn(seed, vector3(400.0f, 100.0f, 400.0f));
      universe->addAwakeSob(new vr2bench::MovingSob(SobType::Ship, position, velocity, 4e8f));
    }
    if (environment) {
      NebulaGroupManager::startup();
      DustCloudGroupManager::startup();
      // Rows of clouds 1,400 apart: each has neighbours within its jump radius (1.5 × 1,000).
      for (int i = 0; i < kClouds; ++i) {
        const vector3 at(static_cast<float>(i % 20) * 1400.0f - 14000.0f, 0.0f,
                         static_cast<float>(i / 20) * 1400.0f - 10000.0f);
        clouds.push_back(DustCloud::Spawn(i % 2 == 0 ? "East" : "West", "Ash", at, vector3::zero,
                                          vector4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, 1000.0f));
      }
      for (int g = 0; g < kGroups; ++g) {
        const std::string name = "Veil" + std::to_string(g);
        Nebula::Spawn(name.c_str(), "Haze", vector3(static_cast<float>(g) * 1500.0f - 15000.0f, 3000.0f, 0.0f),
                      vector4(0.5f, 0.4f, 0.7f, 1.0f), 0.0f, 2000.0f);
        groups.push_back(NebulaGroupManager::instance()->findGroup(name));
      }
      for (int s = 0; s < kSquadrons; ++s) squadrons.push_back({static_cast<uint32_t>(s + 1)});
    }
    universe->simulate();
  }

  // What weapon hits and the collision pass would do this step.
  void feed(int step) {
    for (size_t i = 0; i < clouds.size(); ++i)
      if ((i + static_cast<size_t>(step)) % 3 == 0) clouds[i]->charge(1.5f);
    for (size_t s = 0; s < squadrons.size(); ++s)
      groups[s % groups.size()]->addCollidingSquadron(reinterpret_cast<const Squadron*>(&squadrons[s]));
  }

  std::vector<DustCloud*> clouds;
  std::vector<NebulaGroup*> groups;
  std::deque<FakeSquadron> squadrons;
};

void BM_WorldStepWithCloudsAndNebulae(benchmark::State& state) {
  World world(true);
  int step = 0;
  for (auto _ : state) {
    world.feed(step++);
    benchmark::DoNotOptimize(universe->simulate());
  }
  benchmark::DoNotOptimize(world.clouds[0]->m_currentCharge);
  state.counters["budget_ms"] = 100.0;
}
BENCHMARK(BM_WorldStepWithCloudsAndNebulae)->Unit(benchmark::kMicrosecond);

void BM_WorldStepWithoutThem(benchmark::State& state) {
  World world(false);
  for (auto _ : state) benchmark::DoNotOptimize(universe->simulate());
  state.counters["budget_ms"] = 100.0;
}
BENCHMARK(BM_WorldStepWithoutThem)->Unit(benchmark::kMicrosecond);

}  // namespace
