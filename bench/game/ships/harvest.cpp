// The resource step of a world with 20 asteroids of five resourcing points each and 100
// collectors latched to them, harvesting 2 RU per second: the asteroids' updates of one world
// step (the harvest in fixed point, then each asteroid's latch manager moving its collectors).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/defs/defstatics.h"
#include "game/ships/asteroid.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/universe.h"

namespace {

constexpr int kAsteroids = 20;
constexpr int kPointsEach = 5;
constexpr int32_t kPlenty = 1000000;

SobStatic* CollectorType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new ShipStatic(name);
  s->m_config.commandStaticInfo[COMMAND_Resource] = std::make_unique<ResourceCommandStaticInfo>(kPlenty, 2.0f, 0.0f);
  return s;
}

SobStatic* RockType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new AsteroidStatic(name);
  s->m_resourceValue = kPlenty;
  for (int p = 0; p < kPointsEach; ++p)
    s->m_resourcingPoints.push_back(
        std::make_unique<ResourceStatic::ResourcingPoint>(vector3(40.0f * static_cast<float>(p), 0.0f, 0.0f), matrix3()));
  return s;
}

// Each collector's command aims at the asteroid it is latched to.
void AimAtLatch() {
  ShipsUpCalls hooks;
  hooks.resourceCommand = [](Ship& ship, Sob** target) {
    *target = ship.getWhatWeAreLatchedTo();
    return true;
  };
  setShipsUpCalls(hooks);
}

struct World : vr2bench::BenchWorld {
  // The tuning values (the latch step) from a tree of their own.
  World()
      : BenchWorld({.files = {{"scripts/tuning.lua", "Formation = { VelocityMultiplier = 0.5 }\n"}},
                    .services = {{&AimAtLatch, [] { setShipsUpCalls({}); }}},
                    .physics = true,
                    .types = {{SobType::Ship, &CollectorType}, {SobType::Asteroid, &RockType}}}) {
    for (int a = 0; a < kAsteroids; ++a) {
      const vector3 at(1000.0f * static_cast<float>(a), 0.0f, 0.0f);
      Resource* rock = SpawnAsteroidRandomRotationSpeed("Rock", at, vector3(), matrix3(), 100, false);
      rocks.push_back(rock);
      for (int p = 0; p < kPointsEach; ++p) {
        auto* ship = new Ship("Collector", nullptr);
        ship->setPosition(at + vector3(40.0f * static_cast<float>(p), 0.0f, 0.0f));
        universe->addAwakeSob(ship);
        rock->registerShip(ship);
        rock->latchShip(ship);
        ships.push_back(ship);
      }
    }
  }
  // Full asteroids and empty collectors again, so that no one is ever released.
  void refill() {
    for (Resource* rock : rocks) rock->setResourceValue(Resource::RU::fromInt(kPlenty));
    for (Ship* ship : ships) ship->decreaseResources(ship->getResources());
  }

  std::vector<Resource*> rocks;
  std::vector<Ship*> ships;
};

void BM_HarvestStep(benchmark::State& state) {
  World world;
  uint32_t steps = 0;
  for (auto _ : state) {
    for (Resource* rock : world.rocks) rock->update(0.1f);
    if ((++steps & 0xFFFF) == 0) {
      state.PauseTiming();
      world.refill();
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(world.ships.front()->getResources());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.ships.size()));
}
BENCHMARK(BM_HarvestStep);

}  // namespace

