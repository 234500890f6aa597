// Weapon results applied to 1,000 hits on shielded ships (damage and a push each), and one
// world step of weapon fire among a field of 100 ships whose hulls it is tested against:
// 1,000 bullets alone, and 2,000 bullets with 200 beams and 50 sphere bursts. All of it runs
// inside the 100 ms world step; the step benchmarks report their share of it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/defs/familylistmgr.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/weapons/bullet.h"
#include "game/weapons/instanthit.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/sphereburst.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponresult.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"
#include "game/world/upcalls.h"

namespace {

// Ships with a 40-unit box for a hull, 1,000 health and a 30-point bullet shield.
SobStatic* DamageShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* type = new ShipStatic(name);
  auto model = std::make_shared<SobStatic::Model>();
  model->hierarchy = ImportTree({Joint("Root", "")}).hierarchy;
  model->hierarchy->getRoot()->setCollisionBox(Collision::OBB({-20, -20, -20}, {20, 20, 20}));
  type->m_model = model;
  type->m_bounds = Collision::Sphere(vector3::zero, 35.0f);
  type->m_localBox = Collision::OBB({-20, -20, -20}, {20, 20, 20});
  type->m_shieldMax[static_cast<int>(ShieldType::Bullet)] = 30.0f;
  type->m_sideArmourDamage = 0.7f;
  type->m_rearArmourDamage = 1.3f;
  return type;
}

SobStatic* FireType(const std::string& name, SobStatic* reuse) {
  return reuse != nullptr ? reuse : new WeaponFireStatic(name);
}

class BenchFire : public WeaponFire {
 public:
  using WeaponFire::WeaponFire;
  void PerformCollisionDetection() override {}
};

struct Battle : vr2bench::BenchWorld {
  Battle()
      : BenchWorld({.files = {{"scripts/tuning.lua", "WeaponFire = { FriendlyFireRatio = 0.5 }\n"},
                              {"scripts/FamilyList.lua", "attackFamily = { { name = \"Fighter\" }, }\n"}},
                    .services = {{&FamilyListMgr::startup, &FamilyListMgr::shutdown},
                                 {&initAllRandomStreams, &shutdownAllRandomStreams},
                                 {&GameEventSys::Initialize, &GameEventSys::Shutdown},
                                 {&projectilesInstall, &projectilesUninstall},
                                 {[] {
                                    WorldUpCalls world;
                                    projectilesFillUpCalls(world);
                                    setWorldUpCalls(world);
                                  },
                                  [] { setWorldUpCalls({}); }}},
                    .physics = true,
                    .types = {{SobType::Ship, &DamageShipType}, {SobType::WeaponFire, &FireType}}}) {
    weapon.fireParameters.weaponFireSpeed = 1000.0f;
    weapon.fireParameters.weaponFireRange = 3000.0f;
    WeaponResult damage;
    damage.type = WRT_DamageHealth;
    damage.parameter1 = 10.0f;
    damage.parameter2 = 40.0f;
    WeaponResult push;
    push.type = WRT_Push;
    push.parameter1 = 20.0f;
    push.parameter2 = 5.0f;
    weapon.m_hitResults = {damage, push};
    // Beams and bursts only damage, so the field stands still from round to round.
    beam.fireParameters.weaponFireRange = 3000.0f;
    beam.fireParameters.weaponFireLifetime = 2.0f;
    beam.fireParameters.weaponFireMisc1 = 0.5f;
    beam.m_hitResults = {damage};
    burst.fireParameters.weaponFireRadius = 120.0f;
    burst.m_hitResults = {damage};
    InstantHit::setMuzzleFinderForTests(&Muzzle);
  }
  ~Battle() {
    InstantHit::setMuzzleFinderForTests(nullptr);
    fire.reset();
    // The ships and fire go while the players and weapon types they point at are still here.
    delete universe;
    universe = nullptr;
  }
  Ship& AddShip(Player* owner, const vector3& at) {
    auto* ship = new Ship("Bench", owner);
    ship->setPosition(at);
    ship->changedPosition();
    universe->addAwakeSob(ship);
    return *ship;
  }

  // Each beam ship carries two beam guns either side of its nose, firing along its heading.
  static bool Muzzle(Sob* owner, int32_t weaponID, vector3& position, vector3& direction) {
    direction = owner->getCoordSys().GetRow(2);
    position = owner->getPosition() + vector3(weaponID == 0 ? -5.0f : 5.0f, 0.0f, 25.0f);
    return true;
  }

  WeaponStatic weapon{"Gun"};
  WeaponStatic beam{"Beam"};
  WeaponStatic burst{"Burst"};
  Player us{0, 1}, them{1, 1};
  std::unique_ptr<BenchFire> fire;
};

// Full health and a full bullet shield again.
void Refit(Ship& ship) {
  ship.setCurrentHealth(1.0e9f);
  ship.takeDamageToShield(ShieldType::Bullet, -30.0f);
}

// 1,000 hits of a two-result weapon spread over 100 enemy ships from every side; the shields
// are full again and the health restored before each round.
void BM_ApplyResultsTo1000Hits(benchmark::State& state) {
  Battle battle;
  Ship& shooter = battle.AddShip(&battle.us, {0, 0, -2000});
  std::vector<Ship*> victims;
  for (int i = 0; i < 100; ++i)
    victims.push_back(&battle.AddShip(&battle.them, {static_cast<float>(i % 10) * 100.0f, 0, static_cast<float>(i / 10) * 100.0f}));
  battle.fire = std::make_unique<BenchFire>("Shell", &shooter);
  battle.fire->initialize(&battle.weapon);
  std::vector<vector3> normals;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * 0.4f;
    normals.emplace_back(std::sin(a), 0.0f, std::cos(a));
  }
  for (auto _ : state) {
    for (Ship* ship : victims) Refit(*ship);
    for (int hit = 0; hit < 1000; ++hit) {
      Ship* victim = victims[static_cast<size_t>(hit % 100)];
      benchmark::DoNotOptimize(
          battle.fire->applyResults(battle.weapon.m_hitResults, victim, victim->getPosition(), normals[hit % 16]));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ApplyResultsTo1000Hits)->Unit(benchmark::kMicrosecond);

// One step of weapon fire: the fire's updates, the physics move and every shot's hit test.
// Bullets fly along lanes between the boxes of a field of 100 ships, from 60 units short of it;
// each beam is held on one of two guns of a beam ship 1,000 units in front of it and stops in
// the first ship of its lane; each burst sits among four ships and hits them all. Every round
// starts the shots again and refits the ships, untimed.
void StepOfFire(benchmark::State& state, int bulletCount, int beamCount, int burstCount) {
  Battle battle;
  Ship& shooter = battle.AddShip(&battle.us, {0, 0, -3000});
  std::vector<Ship*> field;
  for (int i = 0; i < 100; ++i)
    field.push_back(
        &battle.AddShip(&battle.them, {static_cast<float>(i % 10) * 100.0f, static_cast<float>(i / 10) * 100.0f, 0.0f}));
  std::vector<Bullet*> bullets;
  for (int i = 0; i < bulletCount; ++i) {
    auto* bullet = static_cast<Bullet*>(createBullet("Shell", &shooter, WeaponTargetInfo::zero, {}, matrix3::ident));
    bullet->initialize(&battle.weapon);
    bullets.push_back(bullet);
  }
  std::vector<InstantHit*> beams;
  Ship* beamShip = nullptr;
  for (int i = 0; i < beamCount; ++i) {
    Ship& target = *field[static_cast<size_t>(i / 2 % 100)];
    if (i % 2 == 0) beamShip = &battle.AddShip(&battle.us, target.getPosition() - vector3(0.0f, 0.0f, 1000.0f));
    const WeaponTargetInfo aim(&target, vector3::zero, vector3::zero, target.getPosition());
    auto* beam = static_cast<InstantHit*>(createInstantHit("Shell", beamShip, aim, {}, matrix3::ident));
    beam->initialize(&battle.beam);
    beam->m_weaponOwnerID = i % 2;
    beams.push_back(beam);
  }
  std::vector<SphereBurst*> bursts;
  for (int i = 0; i < burstCount; ++i) {
    const vector3 at(static_cast<float>(i % 10) * 100.0f + 50.0f, static_cast<float>(i / 10 % 5) * 200.0f + 50.0f, 0.0f);
    auto* burst = static_cast<SphereBurst*>(createSphereBurst("Shell", &shooter, at, matrix3::ident));
    burst->initialize(&battle.burst);
    bursts.push_back(burst);
  }
  const auto restart = [&] {
    for (size_t i = 0; i < bullets.size(); ++i) {
      const float x = static_cast<float>(i % 20) * 50.0f - 25.0f;
      const float y = static_cast<float>(i / 20 % 20) * 50.0f - 25.0f;
      bullets[i]->setTransform({x, y, -60.0f}, matrix3::ident);
      bullets[i]->setVelocity({0, 0, 1000.0f});
      bullets[i]->m_expireTime = 10.0f;
    }
    // Past the beams' warm-up: they deal damage.
    for (InstantHit* beam : beams) beam->m_expireTime = 1.0f;
    for (SphereBurst* burst : bursts) {
      burst->m_expireTime = 10.0f;
      burst->m_hitSobs.clear();
    }
    for (Ship* ship : field) Refit(*ship);
  };
  const Selection& fire = universe->getAwakeSobsOfType(SobType::WeaponFire);
  // The framework gives no share of the 100 ms step, so the timed part is clocked again for it.
  std::chrono::steady_clock::duration stepping{};
  for (auto _ : state) {
    state.PauseTiming();
    restart();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < fire.size(); ++i) fire[i]->update(0.1f);
    PhysicsEngine::i().solve(0.1f);
    for (uint32_t i = 0; i < fire.size(); ++i) static_cast<WeaponFire*>(fire[i])->PerformCollisionDetection();
    stepping += std::chrono::steady_clock::now() - start;
  }
  state.SetItemsProcessed(state.iterations() * (bulletCount + beamCount + burstCount));
  const double perStep = std::chrono::duration<double>(stepping).count() / static_cast<double>(state.iterations());
  state.counters["pct_of_100ms"] = perStep / 0.1 * 100.0;
}

void BM_StepOf1000Bullets(benchmark::State& state) { StepOfFire(state, 1000, 0, 0); }
BENCHMARK(BM_StepOf1000Bullets)->Unit(benchmark::kMicrosecond);

void BM_StepOf2000Bullets200Beams50Bursts(benchmark::State& state) { StepOfFire(state, 2000, 200, 50); }
BENCHMARK(BM_StepOf2000Bullets200Beams50Bursts)->Unit(benchmark::kMicrosecond);

}  // namespace
