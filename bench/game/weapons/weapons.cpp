// Target choice among 200 other targets (and among a fleet's worth, beside the plain scan),
// and the weapon pass of 500 gunships with four guns each (two turrets, a fixed gun and a
// gimbal) locked on a moving target every step: the pass runs inside the 100 ms world step.
// The look among a fleet is timed once more with the targets scattered and out of the cache.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/defs/defstatics.h"
#include "game/defs/familylistmgr.h"
#include "game/players/gamerandom.h"
#include "game/weapons/weaponkinds.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Rigid-body static data: the bodied targets read it as theirs, the others as plain data.
SobStatic* TargetStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobRigidBodyStatic(name, SobType::Ship);
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 20.0f);
  s->m_attackFamily = 0;
  return s;
}

// A gunship or target: a position, a velocity and the identity orientation.
class BenchSob : public Sob {
 public:
  BenchSob(const vector3& p, const vector3& v) : Sob(SobType::Ship, "Bench"), m_position(p), m_velocity(v) {
    changedPosition();
  }
  const vector3& getPosition() const override { return m_position; }
  const matrix3& getCoordSys() const override { return matrix3::ident; }
  const vector3& getVelocity() const override { return m_velocity; }
  vector3 m_position;
  vector3 m_velocity;
};

// A target with a body, as a battle's ships are: its place is the body's.
class BodySob : public SobRigidBody {
 public:
  explicit BodySob(const vector3& p) : SobRigidBody(SobType::Ship, "Bench") { setPosition(p); }
};

struct WeaponsWorld : vr2bench::BenchWorld {
  explicit WeaponsWorld(bool physics = false)
      : BenchWorld({.files = {{"scripts/tuning.lua", "CombatInfo = { maxWeaponOffsetTime = 0.6 }\n"},
                              {"scripts/FamilyList.lua", "attackFamily = { { name = \"Fighter\" }, }\n"}},
                    .services = {{&FamilyListMgr::startup, &FamilyListMgr::shutdown},
                                 {&initAllRandomStreams, &shutdownAllRandomStreams}},
                    .physics = physics,
                    .types = {{SobType::Ship, &TargetStatic}}}) {}
  ~WeaponsWorld() {
    // Before the world goes.
    weapons.clear();
    sobs.clear();
    bodies.clear();
    types.clear();
  }
  WeaponStatic& Type(WeaponKind kind) {
    types.push_back(std::make_unique<WeaponStatic>("Bench"));
    WeaponStatic& t = *types.back();
    t.weaponType = kind;
    t.activation = WA_Normal;
    t.fireParameters.weaponFireRange = 3000.0f;
    t.fireParameters.weaponFireSpeed = 1500.0f;
    t.useVelocityPred = true;
    t.fireTime = 0.5f;
    t.cosMaxAngleFromNorm = std::cos(0.5f);
    t.MinAzimuth = -kPi;
    t.MaxAzimuth = kPi;
    t.MinDeclination = -kPi / 2.0f;
    t.MaxDeclination = kPi / 2.0f;
    t.AzimuthPerStep = t.DeclinationPerStep = 0.1f;
    t.speedMultiplierWhenPointingAtTarget = 1.0f;
    return t;
  }
  BenchSob& Add(const vector3& p, const vector3& v) {
    sobs.push_back(std::make_unique<BenchSob>(p, v));
    return *sobs.back();
  }
  Weapon& Gun(BenchSob& owner, WeaponStatic& type) {
    mount.weaponTypeName = type.getName();
    weapons.emplace_back(type.CreateAndBindWeapon(&owner, 0));
    weapons.back()->bindData(&type, &mount);
    return *weapons.back();
  }
  std::vector<std::unique_ptr<WeaponStatic>> types;
  std::vector<std::unique_ptr<BenchSob>> sobs;
  std::vector<std::unique_ptr<BodySob>> bodies;
  std::vector<std::unique_ptr<Weapon>> weapons;
  WeaponClassSpecificInfo mount{"Bench", "Mount", "Fire"};
};

// A turret whose candidate is out of range looks at 200 other targets, of which only the last
// is reachable; "every step" runs the look on each call, "staggered" on one step in ten.
struct SecondariesField {
  explicit SecondariesField(WeaponsWorld& world, int others) : type(world.Type(WK_AnimatedTurret)) {
    type.shootAtSecondaries = true;
    type.trackOutOfArc = false;
    owner = &world.Add({}, {});
    gun = &world.Gun(*owner, type);
    far = &world.Add({0.0f, 0.0f, 9000.0f}, {});
    for (int i = 0; i < others - 1; ++i)
      list.push_back(&world.Add({static_cast<float>(i % 200) * 10.0f, static_cast<float>(i / 200) * 10.0f, 5000.0f}, {}));
    list.push_back(&world.Add({0.0f, 0.0f, 2000.0f}, {}));
  }
  WeaponStatic& type;
  BenchSob* owner = nullptr;
  Weapon* gun = nullptr;
  BenchSob* far = nullptr;
  Selection list;
};

void BM_TargetChoiceWithSecondaries(benchmark::State& state) {
  WeaponsWorld world;
  SecondariesField field(world, 200);
  Weapon& gun = *field.gun;
  const WeaponTargetInfo candidate(field.far, {}, {}, field.far->getPosition());
  const bool everyStep = state.range(0) != 0;
  for (auto _ : state) {
    if (everyStep) {
      while ((universe->getFrameCount() + field.owner->getSobID().getNumberPartOfID()) % 10 != 0)
        universe->incrementFrameCount();
    }
    gun.resetTarget();
    benchmark::DoNotOptimize(gun.target(candidate, field.list));
    universe->incrementFrameCount();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TargetChoiceWithSecondaries)->ArgName("everyStep")->Arg(1)->Arg(0);

// The look among a fleet's worth of other targets (the lists of a battle hold the whole enemy
// fleet), against its yardstick: the plain scan that tries every target with the full reach
// test until one answers, the search as it was before it passed over the targets out of range.
void BM_SecondaryLookAmongAFleet(benchmark::State& state) {
  WeaponsWorld world;
  SecondariesField field(world, static_cast<int>(state.range(0)));
  Weapon& gun = *field.gun;
  const WeaponTargetInfo candidate(field.far, {}, {}, field.far->getPosition());
  for (auto _ : state) {
    while ((universe->getFrameCount() + field.owner->getSobID().getNumberPartOfID()) % 10 != 0)
      universe->incrementFrameCount();
    gun.resetTarget();
    benchmark::DoNotOptimize(gun.target(candidate, field.list));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SecondaryLookAmongAFleet)->ArgName("others")->Arg(200)->Arg(2000);

void BM_SecondaryLookAmongAFleetPlainScan(benchmark::State& state) {
  WeaponsWorld world;
  SecondariesField field(world, static_cast<int>(state.range(0)));
  Weapon& gun = *field.gun;
  for (auto _ : state) {
    Sob* found = nullptr;
    for (Sob* sob : field.list) {
      if (gun.canReachTarget(WeaponTargetInfo(sob, vector3::zero, vector3::zero, sob->getPosition()))) {
        found = sob;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SecondaryLookAmongAFleetPlainScan)->ArgName("others")->Arg(200)->Arg(2000);

// A target whose place lies in a block of its own, as a body's state does: a range test waits
// on the object and then on its place.
class ScatteredSob : public Sob {
 public:
  explicit ScatteredSob(const vector3& p) : Sob(SobType::Ship, "Bench"), m_place(std::make_unique<vector3>(p)) {
    changedPosition();
  }
  const vector3& getPosition() const override { return *m_place; }
  const matrix3& getCoordSys() const override { return matrix3::ident; }
  std::unique_ptr<vector3> m_place;
};

// The look among a fleet's worth of other targets as a battle's step finds them: the objects
// and their places scattered over the heap, listed in no order of address, and out of the
// cache at each look (evicted outside the timing). Only the last target is in range.
void BM_SecondaryLookAmongAScatteredFleetCold(benchmark::State& state) {
  WeaponsWorld world;
  WeaponStatic& type = world.Type(WK_AnimatedTurret);
  type.shootAtSecondaries = true;
  type.trackOutOfArc = false;
  BenchSob& owner = world.Add({}, {});
  Weapon& gun = world.Gun(owner, type);
  BenchSob& far = world.Add({0.0f, 0.0f, 9000.0f}, {});
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<char[]>> spacers;
  std::vector<std::unique_ptr<ScatteredSob>> targets;
  for (int i = 0; i < count; ++i) {
    spacers.push_back(std::make_unique<char[]>(4096));
    const vector3 at = i + 1 == count ? vector3{0.0f, 0.0f, 2000.0f}
                                      : vector3{static_cast<float>(i % 200) * 10.0f, static_cast<float>(i / 200) * 10.0f, 5000.0f};
    targets.push_back(std::make_unique<ScatteredSob>(at));
  }
  std::vector<int> order(static_cast<size_t>(count - 1));
  for (int i = 0; i + 1 < count; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(66));
  Selection list;
  for (int i : order) list.push_back(targets[static_cast<size_t>(i)].get());
  list.push_back(targets.back().get());
  const WeaponTargetInfo candidate(&far, {}, {}, far.getPosition());
  // Larger than the last-level cache of this machine.
  std::vector<unsigned char> evict(64u << 20);
  unsigned char stir = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < evict.size(); i += 64) evict[i] = ++stir;
    while ((universe->getFrameCount() + owner.getSobID().getNumberPartOfID()) % 10 != 0) universe->incrementFrameCount();
    gun.resetTarget();
    state.ResumeTiming();
    benchmark::DoNotOptimize(gun.target(candidate, list));
  }
  benchmark::DoNotOptimize(evict.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SecondaryLookAmongAScatteredFleetCold)->ArgName("others")->Arg(2000)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The look among a battle's list: 2,000 bodied targets over a field 12 ranges wide, a few of them
// in range (some behind the gun, out of its reach), walked by one gun after another at places
// over the field, as an attack order's squadrons do within a step; the positions stay the same
// between the walks, as they do within the step's squadron pass. Against the walk as it was
// before the index: every member's place read, the range test after the promise to refuse.
struct BattleList {
  explicit BattleList(WeaponsWorld& world) : type(world.Type(WK_Fixed)) {
    type.shootAtSecondaries = true;
    type.trackOutOfArc = false;
    type.weaponFireType = WeaponFireType::InstantHit;
    std::mt19937 random(66);
    const float range = type.fireParameters.weaponFireRange;
    std::uniform_real_distribution<float> coordinate(-6.0f * range, 6.0f * range);
    for (int i = 0; i < 64; ++i) {
      BenchSob& owner = world.Add({coordinate(random), coordinate(random), coordinate(random)}, {});
      guns.push_back(&world.Gun(owner, type));
      owners.push_back(&owner);
    }
    for (int i = 0; i < 2000; ++i) {
      world.bodies.push_back(std::make_unique<BodySob>(vector3{coordinate(random), coordinate(random), coordinate(random)}));
      list.push_back(world.bodies.back().get());
    }
  }
  // The next gun in turn, made ready to look (untimed): the step its owner looks in, no target.
  Weapon& NextGun() {
    const size_t g = next++ % guns.size();
    while ((universe->getFrameCount() + owners[g]->getSobID().getNumberPartOfID()) % 10 != 0)
      universe->incrementFrameCount();
    guns[g]->resetTarget();
    return *guns[g];
  }
  WeaponStatic& type;
  std::vector<Weapon*> guns;
  std::vector<BenchSob*> owners;
  Selection list;
  size_t next = 0;
};

void BM_LookAmongABattleList(benchmark::State& state) {
  WeaponsWorld world(true);
  BattleList battle(world);
  for (auto _ : state) {
    state.PauseTiming();
    Weapon& gun = battle.NextGun();
    state.ResumeTiming();
    benchmark::DoNotOptimize(gun.target(WeaponTargetInfo::zero, battle.list));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookAmongABattleList)->Unit(benchmark::kMicrosecond);

void BM_LookAmongABattleListPlainWalk(benchmark::State& state) {
  WeaponsWorld world(true);
  BattleList battle(world);
  for (auto _ : state) {
    state.PauseTiming();
    Weapon& gun = battle.NextGun();
    state.ResumeTiming();
    const float range = gun.getStatic()->fireParameters.weaponFireRange;
    bool skipFar = false, boundIncluded = false;
    vector3 mount;
    Sob* found = nullptr;
    for (Sob* sob : battle.list) {
      const vector3& at = sob->getPosition();
      if (skipFar && !Weapon::inRange(at, mount, range, boundIncluded)) continue;
      const WeaponTargetInfo record(sob, vector3::zero, vector3::zero, at);
      if (gun.canReachTarget(record)) {
        found = sob;
        break;
      }
      if (!skipFar && gun.refusesOutOfRange(record, boundIncluded)) {
        skipFar = true;
        mount = gun.getWSPosition();
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookAmongABattleListPlainWalk)->Unit(benchmark::kMicrosecond);

// The weapon pass: every gun of 500 ships locks on its ship's target and shoots, once per step.
void BM_WeaponPass(benchmark::State& state) {
  WeaponsWorld world;
  WeaponStatic* types[4] = {&world.Type(WK_AnimatedTurret), &world.Type(WK_Fixed), &world.Type(WK_Gimble),
                            &world.Type(WK_AnimatedTurret)};
  types[1]->burstFireTime = 1.0f;
  types[1]->burstWaitTime = 2.0f;
  constexpr int kShips = 500;
  std::vector<BenchSob*> ships, targets;
  for (int i = 0; i < kShips; ++i) {
    const float f = static_cast<float>(i);
    ships.push_back(&world.Add({f * 50.0f, 0.0f, 0.0f}, {}));
    targets.push_back(&world.Add({f * 50.0f + 300.0f, std::sin(f) * 500.0f, 1500.0f}, {-40.0f, 10.0f, 5.0f}));
    for (WeaponStatic* type : types) world.Gun(*ships.back(), *type);
  }
  const Selection none(2);
  for (auto _ : state) {
    universe->incrementFrameCount();
    for (size_t w = 0; w < world.weapons.size(); ++w) {
      BenchSob& target = *targets[w / 4];
      world.weapons[w]->lockOn(WeaponTargetInfo(&target, {}, {}, target.getPosition()), none);
    }
    for (auto& weapon : world.weapons) benchmark::DoNotOptimize(weapon->shoot(0.1f));
    for (BenchSob* target : targets) target->m_position += target->m_velocity * 0.1f;
  }
  state.SetItemsProcessed(state.iterations() * kShips * 4);
}
BENCHMARK(BM_WeaponPass)->Unit(benchmark::kMillisecond);

}  // namespace
