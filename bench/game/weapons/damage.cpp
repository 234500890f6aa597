// Weapon results applied to 1,000 hits on shielded ships (damage and a push each), and one
// world step of 1,000 bullets in flight among 100 ships whose hulls they are tested against:
// both run inside the 100 ms world step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/game/weapons/bench_world.h"
#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/weapons/bullet.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponresult.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

// Ships with a 40-unit box for a hull, 1,000 health and a 30-point bullet shield.
SobStatic* ShipType(const std::string& name, SobStatic* reuse) {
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

struct Battle : weaponbench::BenchWorld {
  Battle() : BenchWorld("WeaponFire = { FriendlyFireRatio = 0.5 }\n", &ShipType) {
    PhysicsEngine::startup();
    GameEventSys::Initialize();
    staticSetCreate(SobType::WeaponFire, &FireType);
    projectilesInstall();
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
  }
  ~Battle() {
    fire.reset();
    projectilesUninstall();
    // The universe takes its ships and bullets with it before the bodies' engine goes.
    delete universe;
    universe = nullptr;
    staticSetCreate(SobType::WeaponFire, nullptr);
    GameEventSys::Shutdown();
    PhysicsEngine::shutdown();
  }
  Ship& AddShip(Player* owner, const vector3& at) {
    auto* ship = new Ship("Bench", owner);
    ship->setPosition(at);
    ship->changedPosition();
    universe->addAwakeSob(ship);
    return *ship;
  }

  WeaponStatic weapon{"Gun"};
  Player us{0, 1}, them{1, 1};
  std::unique_ptr<BenchFire> fire;
};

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
    for (Ship* ship : victims) {
      ship->setCurrentHealth(1.0e9f);
      ship->takeDamageToShield(ShieldType::Bullet, -30.0f);
    }
    for (int hit = 0; hit < 1000; ++hit) {
      Ship* victim = victims[static_cast<size_t>(hit % 100)];
      benchmark::DoNotOptimize(
          battle.fire->applyResults(battle.weapon.m_hitResults, victim, victim->getPosition(), normals[hit % 16]));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ApplyResultsTo1000Hits)->Unit(benchmark::kMicrosecond);

// One step of 1,000 bullets: their updates, the physics move and their hit tests along the
// step's path through a field of 100 ships they pass between.
void BM_StepOf1000Bullets(benchmark::State& state) {
  Battle battle;
  Ship& shooter = battle.AddShip(&battle.us, {0, 0, -3000});
  for (int i = 0; i < 100; ++i)
    battle.AddShip(&battle.them, {static_cast<float>(i % 10) * 100.0f, static_cast<float>(i / 10) * 100.0f, 0.0f});
  std::vector<Bullet*> bullets;
  for (int i = 0; i < 1000; ++i) {
    auto* bullet = static_cast<Bullet*>(createBullet("Shell", &shooter, WeaponTargetInfo::zero, {}, matrix3::ident));
    bullet->initialize(&battle.weapon);
    bullets.push_back(bullet);
  }
  // Lanes between the ships' boxes, fanned over the field; each round starts 60 units short of it.
  const auto restart = [&] {
    for (size_t i = 0; i < bullets.size(); ++i) {
      const float x = static_cast<float>(i % 20) * 50.0f - 25.0f;
      const float y = static_cast<float>(i / 20 % 20) * 50.0f - 25.0f;
      bullets[i]->setTransform({x, y, -60.0f}, matrix3::ident);
      bullets[i]->setVelocity({0, 0, 1000.0f});
      bullets[i]->m_expireTime = 10.0f;
    }
  };
  const Selection& fire = universe->getAwakeSobsOfType(SobType::WeaponFire);
  for (auto _ : state) {
    state.PauseTiming();
    restart();
    state.ResumeTiming();
    for (uint32_t i = 0; i < fire.size(); ++i) fire[i]->update(0.1f);
    PhysicsEngine::i().solve(0.1f);
    for (uint32_t i = 0; i < fire.size(); ++i) static_cast<WeaponFire*>(fire[i])->PerformCollisionDetection();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StepOf1000Bullets)->Unit(benchmark::kMicrosecond);

}  // namespace
