// The collision response for 10,000 touching ship pairs of mixed classes (small, medium, big
// and unmovable, two players), against the same pass over the pairs with no response, which is
// what the world's collision pass cost before ships answered each other. Every pair runs inside
// the 100 ms world step.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/weapons/collision/collisionresponse.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

constexpr int kPairs = 10000;
constexpr const char* kTypes[] = {"Small", "Medium", "Big", "Unmoveable"};

// A ship type per collision family, named after it, with a box sized by its class.
SobStatic* ShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* type = new ShipStatic(name);
  const int32_t family = FamilyListMgr::instance()->collisionFamily().FindFamilyIndex(name.c_str());
  type->m_collisionFamily = family;
  const float half = 10.0f * static_cast<float>(1 + family);
  type->m_localBox = Collision::OBB({-half, -half, -2 * half}, {half, half, 2 * half});
  type->m_bounds = Collision::Sphere(vector3::zero, 2.5f * half);
  type->m_mass = 10.0f * static_cast<float>(1 + family * family);
  return type;
}

struct Field : vr2bench::BenchWorld {
  Field()
      : BenchWorld({.files = {{"scripts/tuning.lua",
                               "CollisionInfo = { kamikazeDamageMultiplier = 1.5, normalCollisionDamageMultiplier = 0.01 }\n"},
                              {"scripts/FamilyList.lua",
                               "collisionFamily = { { name = 'Small', numParam = 0 }, { name = 'Medium', numParam = 1 },\n"
                               "  { name = 'Big', numParam = 2 }, { name = 'Unmoveable', numParam = 3 } }\n"}},
                    .services = {{&FamilyListMgr::startup, &FamilyListMgr::shutdown},
                                 {&GameEventSys::Initialize, &GameEventSys::Shutdown},
                                 {[] {
                                    WorldUpCalls world;
                                    solFillUpCalls(world);
                                    setWorldUpCalls(world);
                                    return true;
                                  },
                                  [] {
                                    setWorldUpCalls({});
                                    return true;
                                  }}},
                    .physics = true,
                    .types = {{SobType::Ship, &ShipType}}}) {
    // Pairs of every class pairing, a little apart and closing, each ship of its own pair.
    for (int i = 0; i < kPairs; ++i) {
      const float x = static_cast<float>(i % 100) * 500.0f, z = static_cast<float>(i / 100) * 500.0f;
      Ship& a = AddShip(kTypes[i % 4], i % 3 == 0 ? &us : &them, {x, 0, z});
      Ship& b = AddShip(kTypes[(i / 4) % 4], &them, {x + 5.0f, 3.0f, z + 20.0f});
      pairs.push_back({&a, &b});
    }
  }
  ~Field() {
    // The ships go while the players they point at are still here.
    delete universe;
    universe = nullptr;
  }
  Ship& AddShip(const char* type, Player* owner, const vector3& at) {
    auto* ship = new Ship(type, owner);
    ship->setPosition(at);
    ship->changedPosition();
    universe->addAwakeSob(ship);
    return *ship;
  }
  // The same start for every round: full health, closing on each other, steering on.
  void Reset() {
    for (auto& [a, b] : pairs) {
      for (Ship* ship : {a, b}) {
        ship->setCurrentHealth(1.0e9f);
        ship->m_disabledSteeringTime = 0.0f;
      }
      a->setVelocity({0, 0, 10});
      b->setVelocity({0, 0, -10});
    }
  }

  Player us{0, 1}, them{1, 1};
  std::vector<std::pair<Ship*, Ship*>> pairs;
};

void BM_CollisionResponseFor10000Pairs(benchmark::State& state) {
  Field field;
  for (auto _ : state) {
    state.PauseTiming();
    field.Reset();
    state.ResumeTiming();
    for (auto& [a, b] : field.pairs) CollisionCallback(a, b, Collision::Point());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_CollisionResponseFor10000Pairs)->Unit(benchmark::kMicrosecond);

// The yardstick: the pass's walk over the same pairs through the world's response slot, left
// empty as it was before ships answered each other.
void BM_PassWithoutResponseFor10000Pairs(benchmark::State& state) {
  Field field;
  const WorldUpCalls& calls = worldUpCalls();
  for (auto _ : state) {
    state.PauseTiming();
    field.Reset();
    state.ResumeTiming();
    for (auto& [a, b] : field.pairs) calls.collisionResponse(a, b, Collision::Point());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_PassWithoutResponseFor10000Pairs)->Unit(benchmark::kMicrosecond);

}  // namespace
