// Projectiles: a bullet's flight, its miss rule at the closest approach, its life running out,
// and its pool; a beam's warm-up, per-step share and where it stops; a
// sphere burst's one hit per object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/players/gamerandom.h"
#include "game/weapons/bullet.h"
#include "game/weapons/instanthit.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/sphereburst.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "tests/game/weapons/weapon_fakes.h"
#include "tests/game/weapons/weapon_fixture.h"
#include "game/world/upcalls.h"
#include "tests/game/world/static_creators.h"

namespace {

using weapontest::RecordingServices;

// Something to fly past: a ship at a fixed place and speed.
class Mark : public Sob {
 public:
  Mark(const vector3& position, const vector3& velocity) : Sob(SobType::Ship, "MARK"), m_position(position), m_velocity(velocity) {}
  const vector3& getPosition() const override { return m_position; }
  const vector3& getVelocity() const override { return m_velocity; }

 private:
  vector3 m_position;
  vector3 m_velocity;
};

SobStatic* MarkStatic(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new SobWithMeshStatic(name, SobType::Ship);
  s->m_mainEngineMaxSpeed = 100.0f;
  return s;
}

struct Applied {
  bool hasVictim;
  vector3 point;
};
std::vector<Applied> s_applied;
float Record(WeaponFire&, Sob* victim, const vector3& point, const vector3&, const WeaponResult&, bool) {
  s_applied.push_back({victim != nullptr, point});
  return 0.0f;
}

class ProjectileTest : public weapontest::WeaponDefsTest {
 protected:
  void SetUp() override {
    PhysicsEngine::startup();
    WeaponDefsTest::SetUp();
    initAllRandomStreams();
    weapontest::recordWeaponsUpCalls(&m_services);
    projectilesInstall();
    WorldUpCalls world = worldUpCalls();
    weaponFireFillUpCalls(world);
    projectilesFillUpCalls(world);
    setWorldUpCalls(world);
    wfSetResultApplierForTests(Record);
    vr2test::setStaticCreate(SobType::Ship, MarkStatic);
    vr2test::setStaticCreate(SobType::DustCloud, weapontest::DustStatic);
    m_dir.write("scripts/WeaponFire/Shell/Shell.wf", "firefx = 'Flash'\n");
    DefineWeapon("Flak", Gun(), "AddWeaponResult(NewWeaponType, 'Miss', 'DamageHealth', 'Target', 10, 20)");
    DefineWeapon("Plain", Gun());
    ASSERT_NE(Weapon("Flak"), nullptr) << solLoadFailure();
    s_applied.clear();
  }

  void TearDown() override {
    m_marks.clear();
    wfSetResultApplierForTests(nullptr);
    projectilesUninstall();
    setWorldUpCalls({});
    weapontest::recordWeaponsUpCalls(nullptr);
    shutdownAllRandomStreams();
    WeaponDefsTest::TearDown();
    PhysicsEngine::shutdown();
  }

  Mark* AddMark(const vector3& position, const vector3& velocity = vector3::zero) {
    m_marks.push_back(std::make_unique<Mark>(position, velocity));
    return m_marks.back().get();
  }
  // A bullet at the origin flying along +z at speed, inaccurate so it keeps its course.
  Bullet* Fire(const char* weapon, Sob* target, float speed, float life) {
    const WeaponTargetInfo aim(target, vector3::zero, vector3::zero, vector3::zero);
    auto* bullet = static_cast<Bullet*>(createBullet("Shell", nullptr, aim, vector3::zero, matrix3::ident));
    EXPECT_NE(bullet, nullptr);
    if (bullet == nullptr) return nullptr;
    bullet->initialize(Weapon(weapon));
    bullet->setAccurate(false);
    bullet->setVelocity({0, 0, speed});
    bullet->m_expireTime = life;
    return bullet;
  }
  // World steps (motion, then the update) until the bullet deletes itself; the steps it took.
  static int Fly(Bullet* bullet, int limit) {
    for (int step = 1; step <= limit; ++step) {
      PhysicsEngine::instance().solve(0.1f);
      if (bullet->update(0.1f) != 0) return step;
    }
    delete bullet;
    return limit + 1;
  }

  RecordingServices m_services;
  std::vector<std::unique_ptr<Mark>> m_marks;
};

TEST_F(ProjectileTest, ABulletPassingItsLivingTargetAppliesTheMissResultsOnceAtTheClosestApproach) {
  // The mark sits 30 units to the side of the line, 100 units along it; at 100 units per
  // second the bullet passes it in the step from 1.0 s to 1.1 s.
  Mark* mark = AddMark({30, 0, 100});
  const int before = Bullet::liveCount();
  Bullet* bullet = Fire("Flak", mark, 100.0f, 10.0f);
  EXPECT_EQ(Bullet::liveCount(), before + 1);
  const int steps = Fly(bullet, 50);
  EXPECT_LE(steps, 13);
  ASSERT_EQ(s_applied.size(), 1u);
  EXPECT_FALSE(s_applied[0].hasVictim);
  EXPECT_FLOAT_EQ(s_applied[0].point.x, 0.0f);
  EXPECT_FLOAT_EQ(s_applied[0].point.z, 100.0f);
  EXPECT_EQ(Bullet::liveCount(), before);
}

TEST_F(ProjectileTest, ABulletEndsWithoutMissResultsWhenItsLifeRunsOutOrItsTypeHasNone) {
  struct Case {
    const char* weapon;
    float life;
    bool targetAhead;
    size_t applied;
  };
  const Case cases[] = {
      {"Flak", 0.35f, true, 0},    // life over before passing the mark
      {"Plain", 10.0f, true, 0},   // passes the mark but has no miss results
      {"Flak", 10.0f, false, 1},   // no live target: applied at once where it is
  };
  for (const Case& c : cases) {
    s_applied.clear();
    Mark* mark = c.targetAhead ? AddMark({30, 0, 100}) : nullptr;
    Bullet* bullet = Fire(c.weapon, mark, 100.0f, c.life);
    Fly(bullet, 200);
    EXPECT_EQ(s_applied.size(), c.applied) << c.weapon << " life " << c.life;
  }
}

TEST_F(ProjectileTest, AnAccurateBulletLeadsAMovingTargetButNeverTurnsAbout) {
  Mark* ahead = AddMark({0, 0, 100}, {10, 0, 0});
  Bullet* bullet = Fire("Plain", ahead, 100.0f, 10.0f);
  bullet->setAccurate(true);
  bullet->update(0.1f);
  EXPECT_GT(bullet->getVelocity().x, 0.0f);  // turned towards where the mark will be
  EXPECT_NEAR(bullet->getVelocity().length(), bullet->m_speed, 1e-2f);  // at the weapon's shot speed
  delete bullet;

  Mark* behind = AddMark({0, 0, -100});
  bullet = Fire("Plain", behind, 100.0f, 10.0f);
  bullet->setAccurate(true);
  bullet->update(0.1f);
  EXPECT_FLOAT_EQ(bullet->getVelocity().z, 100.0f);  // a turn about is refused
  delete bullet;
}

// A beam of 2 s life of which 0.5 s warm-up, fired by owner.
InstantHit* Beam(WeaponStatic* w, Sob* owner) {
  w->fireParameters.weaponFireLifetime = 2.0f;
  w->fireParameters.weaponFireMisc1 = 0.5f;
  w->blowThroughHealth = 40.0f;
  auto* beam = static_cast<InstantHit*>(createInstantHit("Shell", owner, WeaponTargetInfo::zero, vector3::zero, matrix3::ident));
  EXPECT_NE(beam, nullptr);
  beam->initialize(w);
  beam->m_globalDamageMultiplier = 3.0f;
  beam->m_expireTime = 2.0f;
  return beam;
}

TEST_F(ProjectileTest, ABeamTouchesNothingDuringItsWarmUpThenDealsItsPerStepShare) {
  Mark* owner = AddMark(vector3::zero);
  Mark* victim = AddMark({0, 0, 50});
  InstantHit* beam = Beam(Weapon("Plain"), owner);
  struct Case {
    float lifeLeft;
    float multiplier;  // 3 x 0.1 s / 1.5 s after the warm-up
  };
  for (const Case& c : {Case{2.0f, 0.0f}, Case{1.6f, 0.0f}, Case{1.5f, 0.2f}, Case{0.1f, 0.2f}}) {
    beam->m_expireTime = c.lifeLeft;
    EXPECT_FLOAT_EQ(beam->getDamageMultiplier(), c.multiplier) << c.lifeLeft;
    EXPECT_EQ(beam->ShouldIgnore(victim), c.multiplier == 0.0f) << c.lifeLeft;
  }
  // Fifteen steps of the share add up to one full result.
  EXPECT_NEAR(15 * beam->getDamageMultiplier(), 3.0f, 1e-5f);
  delete beam;
}

TEST_F(ProjectileTest, ABeamNoLongerThanItsWarmUpDealsNothingAtAnyAge) {
  Mark* owner = AddMark(vector3::zero);
  WeaponStatic* w = Weapon("Plain");
  InstantHit* beam = Beam(w, owner);
  for (const float warmUp : {2.0f, 3.0f}) {  // life 2 s: equal to the warm-up, then shorter
    w->fireParameters.weaponFireMisc1 = warmUp;
    for (const float lifeLeft : {2.0f, 0.0f, -0.1f}) {
      beam->m_expireTime = lifeLeft;
      EXPECT_EQ(beam->getDamageMultiplier(), 0.0f) << warmUp << " " << lifeLeft;
    }
  }
  delete beam;
}

TEST_F(ProjectileTest, ABeamGoesOnPastDustAndWhatItLeavesLowAndStopsAtTheFirstHealthyObject) {
  Mark* owner = AddMark(vector3::zero);
  InstantHit* beam = Beam(Weapon("Plain"), owner);
  Sob cloud(SobType::DustCloud, "Dust");
  Mark* weak = AddMark({0, 0, 50});
  weak->setCurrentHealth(40.0f);
  Mark* strong = AddMark({0, 0, 60});
  EXPECT_TRUE(beam->hitsSob(&cloud, vector3::zero, vector3::zero));
  EXPECT_TRUE(beam->hitsSob(weak, vector3::zero, vector3::zero));     // at blowThroughHealth
  EXPECT_FALSE(beam->hitsSob(strong, vector3::zero, vector3::zero));  // keeps 100
  delete beam;
}

TEST_F(ProjectileTest, ABeamWithoutALivingOwnerEndsOnItsFirstUpdate) {
  InstantHit* beam = Beam(Weapon("Plain"), nullptr);
  const int before = InstantHit::liveCount();
  EXPECT_NE(beam->update(0.1f), 0);
  EXPECT_EQ(InstantHit::liveCount(), before - 1);
  EXPECT_TRUE(std::none_of(s_applied.begin(), s_applied.end(), [](const Applied& a) { return a.hasVictim; }));
}

TEST_F(ProjectileTest, AnInaccurateBeamDrawsItsAimingErrorOnce) {
  Mark* owner = AddMark(vector3::zero);
  InstantHit* beam = Beam(Weapon("Plain"), owner);
  beam->setAccurate(false);
  for (float c : {beam->m_inaccurateOffset.x, beam->m_inaccurateOffset.y, beam->m_inaccurateOffset.z}) {
    EXPECT_GE(std::fabs(c), 0.01f);
    EXPECT_LE(std::fabs(c), 0.02f);
  }
  beam->setAccurate(true);
  EXPECT_EQ(beam->m_inaccurateOffset, vector3::zero);
  delete beam;
}

TEST_F(ProjectileTest, ASphereBurstHitsEachObjectOnceAndRetriesOnlyWhatItMissed) {
  WeaponStatic* w = Weapon("Plain");
  w->fireParameters.weaponFireRadius = 250.0f;
  auto* burst = static_cast<SphereBurst*>(createSphereBurst("Shell", nullptr, vector3::zero, matrix3::ident));
  ASSERT_NE(burst, nullptr);
  EXPECT_FLOAT_EQ(burst->getCollisionSphereRadius(), 1.0f);
  burst->initialize(w);
  EXPECT_FLOAT_EQ(burst->getCollisionSphereRadius(), 250.0f);
  Mark* still = AddMark({10, 0, 0});
  Mark* fast = AddMark({0, 10, 0}, {100, 0, 0});  // at top speed: an inaccurate shot misses it

  EXPECT_FALSE(burst->hitsSob(still, vector3::zero, vector3::zero));  // false even on a hit
  EXPECT_TRUE(burst->ShouldIgnore(still));
  burst->setAccurate(false);
  EXPECT_FALSE(burst->hitsSob(fast, vector3::zero, vector3::zero));
  EXPECT_FALSE(burst->ShouldIgnore(fast));
  EXPECT_EQ(burst->m_hitSobs, std::vector<uint32_t>{still->getSobID().getID()});
  delete burst;
}

}  // namespace
