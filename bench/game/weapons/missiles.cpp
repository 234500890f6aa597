// The world's missile stage: one step of 2,000 homing missiles and 500 waiting mines among 40
// enemy gunships, their target searches staggered over 32 steps (missiles) and 16 steps
// (mines) by id, against the weapon-fire stage stepping the same count (2,500) of bullets. Both
// stages run inside the 100 ms world step; each reports its share of it. Neither includes the
// physics move or the hit tests, which both kinds share.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/weapons/bullet.h"
#include "game/weapons/missiles/missile.h"
#include "game/weapons/projectiles.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "game/squadrons/upcalls.h"
#include "tests/game/weapons/gunship_fixture.h"
#include "tests/game/world/static_creators.h"

namespace {

constexpr float kMissileStep = 0.1f;
constexpr int kMissiles = 2000;
constexpr int kMines = 500;
constexpr int kEnemies = 40;

// The weapons tests' world of gunships, set up and taken down around one benchmark.
class MissileField : public gunshiptest::WeaponWorld {
 public:
  MissileField() {
    SetUp();
    vr2test::setStaticCreate(SobType::Missile, &MissileStatic::Create);
    WorldUpCalls world = worldUpCalls();
    SquadronsUpCalls squadrons = squadronsUpCalls();
    missilesFillUpCalls(world, squadrons);
    projectilesFillUpCalls(world);
    setWorldUpCalls(world);
    setSquadronsUpCalls(squadrons);
    // Missiles chase through a crowd for the whole run; mines wait for ships inside 2,500.
    Define(SobType::Missile, "Dart", "miss",
           "m = StartMissileConfig()\nm.lifeTime = 100000\nm.detectionDistance = 5000\nm.launchTime = 0.2\n"
           "m.targetAngle = 3\nm.spiralsPerSecondMin = 1\nm.spiralsPerSecondMax = 2\n");
    Define(SobType::Missile, "Pod", "miss",
           "m = StartMissileConfig()\nm.lifeTime = 100000\nm.detectionDistance = 2500\nm.mainEngineMaxSpeed = 300\n");
    gun = &NewType(WK_Fixed);
    for (int i = 0; i < kEnemies; ++i)
      enemies.push_back(&Gunship(&them, {static_cast<float>(i % 8) * 600.0f - 2100.0f, static_cast<float>(i / 8) * 400.0f,
                                         20000.0f}));
  }
  // The world deletes the missiles and bullets with itself.
  ~MissileField() override { TearDown(); }
  void TestBody() override {}

  Missile* Launch(const char* type, const vector3& at, Sob* target) {
    const WeaponTargetInfo info = target != nullptr ? At(*target) : WeaponTargetInfo::zero;
    Missile* missile = missileCreate(type, at, matrix3::ident, nullptr, gun, info, &us);
    if (missile == nullptr) return nullptr;
    missile->SetInitialGoal(at);
    universe->addAwakeSob(missile);
    return missile;
  }

  Player us{0, 1}, them{1, 1};
  WeaponStatic* gun = nullptr;
  std::vector<Ship*> enemies;
};

// Clocks the stage over the benchmark's rounds and reports its share of the 100 ms step.
template <class Stage>
void Clock(benchmark::State& state, int items, Stage&& stage) {
  std::chrono::steady_clock::duration stepping{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    stage();
    stepping += std::chrono::steady_clock::now() - start;
  }
  state.SetItemsProcessed(state.iterations() * items);
  const double perStep = std::chrono::duration<double>(stepping).count() / static_cast<double>(state.iterations());
  state.counters["pct_of_100ms"] = perStep / 0.1 * 100.0;
}

void BM_MissileStage2000Missiles500Mines(benchmark::State& state) {
  MissileField field;
  std::vector<Missile*> missiles;
  for (int i = 0; i < kMissiles; ++i) {
    const vector3 at(static_cast<float>(i % 50) * 40.0f - 1000.0f, static_cast<float>(i / 50) * 20.0f, 0.0f);
    missiles.push_back(field.Launch("Dart", at, field.enemies[static_cast<size_t>(i % kEnemies)]));
  }
  // The mines lie across the enemies' side, some with ships inside their circle.
  for (int i = 0; i < kMines; ++i) {
    const vector3 at(static_cast<float>(i % 25) * 400.0f - 5000.0f, static_cast<float>(i / 25 % 4) * 300.0f,
                     14000.0f + static_cast<float>(i / 100) * 1000.0f);
    missiles.push_back(field.Launch("Pod", at, nullptr));
  }
  for (Missile* missile : missiles) {
    if (missile == nullptr) {
      state.SkipWithError("a missile type did not load");
      return;
    }
  }
  // Past the launch and through a full stagger of both kinds before timing.
  const auto step = [&] {
    for (Missile* missile : missiles) benchmark::DoNotOptimize(missile->update(kMissileStep));
    universe->incrementFrameCount();
  };
  for (int i = 0; i < 32; ++i) step();
  Clock(state, kMissiles + kMines, step);
  int homing = 0, dead = 0;
  for (Missile* missile : missiles) {
    homing += missile->m_State == Missile::Homing ? 1 : 0;
    dead += missile->isDead() ? 1 : 0;
  }
  state.counters["homing"] = homing;
  if (dead != 0) state.SkipWithError("missiles died during the run");
}
BENCHMARK(BM_MissileStage2000Missiles500Mines)->Unit(benchmark::kMicrosecond);

// The yardstick: the world's weapon-fire stage over as many bullets, flying straight on.
void BM_BulletStage2500Bullets(benchmark::State& state) {
  MissileField field;
  std::vector<Bullet*> bullets;
  for (int i = 0; i < kMissiles + kMines; ++i) {
    const vector3 at(static_cast<float>(i % 50) * 40.0f - 1000.0f, static_cast<float>(i / 50) * 20.0f, 0.0f);
    auto* bullet = static_cast<Bullet*>(createBullet("Shell", field.enemies[0], WeaponTargetInfo::zero, at, matrix3::ident));
    if (bullet == nullptr) {
      state.SkipWithError("no bullet could be made");
      return;
    }
    bullet->initialize(field.gun);
    bullet->setVelocity({0.0f, 0.0f, 1000.0f});
    bullet->m_expireTime = 1.0e9f;
    bullets.push_back(bullet);
  }
  Clock(state, kMissiles + kMines, [&] {
    for (Bullet* bullet : bullets) benchmark::DoNotOptimize(bullet->update(kMissileStep));
  });
}
BENCHMARK(BM_BulletStage2500Bullets)->Unit(benchmark::kMicrosecond);

}  // namespace
