/*
 * Checks how a base world object takes its health and flags from static data, how damage and death
 * run, and how its drawn place blends between steps. A test sets s_values before it builds an
 * object, because ShipCreate copies them when the static is looked up. RecordingVis and the
 * zombie-list hook put health changes and deaths into two file-level vectors, which SetUp empties.
 * Tests that need other answers from the world copy the up-calls, change some and set them again.
 */
#include "game/world/sob/sob.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/world/sob/sobstatic.h"
#include "game/world/upcalls.h"
#include "support/report_capture.h"
#include "tests/game/world/test_sob.h"
#include "tests/game/world/static_creators.h"

namespace {

// Ship statics with the values a test puts in s_values.
SobStatic s_values("", SobType::Ship);
// A static passed as reuse is refilled in place, so objects already holding it see the new values.
// A new one is of type Ship even for SubSystem and Asteroid, since s_values gives the type.
SobStatic* ShipCreate(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, s_values.getType());
  s->m_maxHealth = s_values.m_maxHealth;
  s->m_regenTime = s_values.m_regenTime;
  s->m_minRegenTime = s_values.m_minRegenTime;
  s->m_selectionPriority = s_values.m_selectionPriority;
  return s;
}

std::vector<float> s_healthChanges;
std::vector<Sob*> s_dying;

// A visual companion that records what its object tells it.
class RecordingVis : public SobVis {
 public:
  void init() override { ++inits; }
  void onHealthChange(float delta) override { s_healthChanges.push_back(delta); }
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  void postRestore() override {}
  int inits = 0;
};

class SobTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    for (SobType t : {SobType::Ship, SobType::SubSystem, SobType::Asteroid}) vr2test::setStaticCreate(t, &ShipCreate);
    s_values.m_maxHealth = 500;
    s_values.m_regenTime = 0;
    s_values.m_minRegenTime = 0;
    s_values.m_selectionPriority = 50;
    s_healthChanges.clear();
    s_dying.clear();
    WorldUpCalls hooks = worldUpCalls();
    hooks.createSobVis = [](Sob*, SaveGameData*) -> SobVis* { return new RecordingVis; };
    setWorldUpCalls(hooks);
    Sob::setZombieListForTests([](Sob* sob) { s_dying.push_back(sob); });
  }
  void TearDown() override {
    Sob::setZombieListForTests(nullptr);
    setWorldUpCalls({});
    SobIDGame::TearDown();
  }
};

// A regenerating object with a multiplier.
class RegenSob : public vr2test::TestSob {
 public:
  float multiplier = 1.0f;
  float getHealthRegenMultiplier() const override { return multiplier; }
};

TEST_F(SobTest, StartsAtItsStaticsMaximumHealth) {
  vr2test::TestSob ship;
  EXPECT_EQ(ship.getCurrentHealth(), 500.0f);
  // A change of 400 up to 500 means the object stood at 100 before it took its static's maximum.
  EXPECT_EQ(s_healthChanges, (std::vector<float>{400.0f}));
  EXPECT_FALSE(ship.isLocalFlagSet(Sob::LocalNotSelectable));
  s_values.m_selectionPriority = 0;
  vr2test::TestSob other(SobType::SubSystem);
  EXPECT_TRUE(other.isLocalFlagSet(Sob::LocalNotSelectable));
}

TEST_F(SobTest, DamageAndDeath) {
  vr2test::TestSob ship;
  ship.setInvincible(true);
  ship.takeDamage(1e38f, nullptr, 0, Sob::ByWeapon);
  EXPECT_EQ(ship.getCurrentHealth(), 500.0f);
  EXPECT_FALSE(ship.isDead());
  // Invincibility stops 1e38 but not the largest float, which kills and leaves health at exactly
  // 0, not 500 minus the damage.
  ship.takeDamage(3.4028235e38f, nullptr, 2, Sob::ByWeapon);
  EXPECT_EQ(ship.getCurrentHealth(), 0.0f);
  EXPECT_TRUE(ship.isDead());
  EXPECT_EQ(s_dying, (std::vector<Sob*>{&ship}));
  ship.kill();  // never twice
  // Damage still reaches the dead ship, 0 - 10 = -10, but does not list it as dying again.
  ship.setInvincible(false);
  ship.takeDamage(10, nullptr, 0, Sob::Ordinary);
  EXPECT_EQ(s_dying.size(), 1u);
  EXPECT_EQ(ship.getCurrentHealth(), -10.0f);  // no clamping in damage

  vr2test::TestSob subsystem(SobType::SubSystem);
  s_healthChanges.clear();
  // 600 exceeds its 500 of health, yet a subsystem neither dies nor reports a change.
  subsystem.takeDamage(600, nullptr, 0, Sob::Ordinary);
  EXPECT_FALSE(subsystem.isDead());
  EXPECT_TRUE(s_healthChanges.empty());

  vr2test::TestSob rock(SobType::Asteroid);
  rock.takeDamage(600, nullptr, 0, Sob::Ordinary);
  EXPECT_EQ(rock.getCurrentHealth(), 500.0f);

  vr2test::TestSob zombie;
  // Copied first: once the object is a zombie the handle gives null, though the object still
  // exists.
  const SobID id = zombie.getSobID();
  zombie.kill();
  zombie.makeZombie();
  EXPECT_TRUE(zombie.isZombie());
  EXPECT_EQ(id.getSobPtr(), nullptr);
}

TEST_F(SobTest, HealthBoundsAndRegeneration) {
  // Objects of one type share one static.
  s_values.m_maxHealth = 100;
  s_values.m_regenTime = 10;
  s_values.m_minRegenTime = 20;
  vr2test::TestSob ship;
  ship.forceCurrentHealthTo(90);
  s_healthChanges.clear();
  // 90 + 50 stops at 100, but the companion hears of the 50 asked for, not the 10 gained.
  EXPECT_EQ(ship.increaseHealth(50), 100.0f);
  EXPECT_EQ(s_healthChanges, (std::vector<float>{50.0f}));

  RegenSob regen;
  regen.multiplier = 3;
  regen.forceCurrentHealthTo(50);
  // The multiplier would give 100 / 10 × 3 = 30 a second; the minimum time of 20 caps it at 100 /
  // 20 = 5, so 0.1 seconds add 0.5.
  regen.update(0.1f);
  EXPECT_FLOAT_EQ(regen.getCurrentHealth(), 50.5f);
  regen.forceCurrentHealthTo(0);
  regen.update(0.1f);
  EXPECT_EQ(regen.getCurrentHealth(), 0.0f);
}

// Group n is bit n + 2: group 20 is 0x400000 and group 1 is 0x8. Group 21 is out of range and
// leaves the flags unchanged.
TEST_F(SobTest, HotKeyGroupsAreLocalBits) {
  vr2test::TestSob ship;
  ship.setInGroup(20, true);
  EXPECT_EQ(ship.getLocalFlags(), 0x400000u);
  ship.setInGroup(1, true);
  EXPECT_TRUE(ship.isLocalFlagSet(0x8));
  EXPECT_TRUE(ship.isInGroup(20));
  ship.setInGroup(21, true);
  EXPECT_EQ(ship.getLocalFlags(), 0x400008u);
}

// A failed look-up returns null with a report, but building the object ends the program, so that
// part runs in the child process of EXPECT_DEATH.
TEST_F(SobTest, NoObjectIsBuiltWithoutStaticData) {
  vr2test::setStaticCreate(SobType::Missile, nullptr);
  vr2test::ReportCapture capture;
  EXPECT_EQ(Sob::staticFor(SobType::Missile, "Torpedo"), nullptr);
  EXPECT_TRUE(capture.contains("No static data for Missile 'Torpedo'"));
  EXPECT_DEATH(vr2test::TestSob{SobType::Missile}, "Missile 'TestSob' built without static data");
}

// An object that keeps a transform, as the moving layers do.
class PlacedSob : public vr2test::TestSob {
 public:
  void setTransform(const vector3& pos, const matrix3& m) override {
    setPosition(pos);
    coordSys = m;
  }
  const matrix3& getCoordSys() const override { return coordSys; }
  bool isMoving() const override { return true; }
  matrix3 coordSys;
};

TEST_F(SobTest, ResetTransformLeavesNothingToBlend) {
  PlacedSob sob;
  EXPECT_TRUE(sob.getInterpolData().isBrandNew());
  // A quarter turn about z: element (0, 1) is 1 where the identity has 0, so a blend with the old
  // orientation would show.
  const matrix3 turned(0, 1, 0, -1, 0, 0, 0, 0, 1);
  sob.resetTransform(vector3(10, 20, 30), turned);
  EXPECT_EQ(sob.getPosition(), vector3(10, 20, 30));
  for (float fraction : {0.0f, 0.5f, 1.0f}) {
    Interpolator::m_simulationFraction = fraction;
    sob.getInterpolData().update(true, 1.0f);
    EXPECT_EQ(sob.getInterpolData().getInterpolPosition(), vector3(10, 20, 30));
    EXPECT_NEAR(sob.getInterpolData().getInterpolCoordSys()(0, 1), 1.0f, 1e-6f);
  }
  EXPECT_TRUE(sob.getInterpolData().isBrandNew()) << "no step has passed";
  // After a step the record blends from the old place to the new one, within 15000 only.
  Interpolator::m_totalTime += 0.1f;
  sob.setPosition(vector3(20, 20, 30));
  // Set by hand at the new place; the interpolated centre follows the blended position back to x =
  // 15, halfway from 10 to 20.
  sob.SetBoundingSphere(Collision::Sphere(vector3(20, 20, 30), 5));
  Interpolator::m_simulationFraction = 0.5f;
  // The distance is passed squared. At 14999 the record blends; at 15001 it gives the current
  // place.
  sob.getInterpolData().update(true, 14999.0f * 14999.0f);
  EXPECT_FALSE(sob.getInterpolData().isBrandNew());
  EXPECT_EQ(sob.getInterpolData().getInterpolPosition(), vector3(15, 20, 30));
  EXPECT_EQ(sob.getInterpolatedGeometricCenter(), vector3(15, 20, 30));
  sob.getInterpolData().update(true, 15001.0f * 15001.0f);
  EXPECT_EQ(sob.getInterpolData().getInterpolPosition(), vector3(20, 20, 30));
  // Both are static and would carry over into later tests.
  Interpolator::m_totalTime = 0.0f;
  Interpolator::m_simulationFraction = 0.0f;
}

TEST_F(SobTest, ViewLimitsAndBaseAnswers) {
  vr2test::TestSob ship;
  ship.SetBoundingSphere(Collision::Sphere({}, 100.0f));
  const_cast<SobStatic*>(ship.getStatic())->m_minimumZoomFactor = 2.0f;
  WorldUpCalls hooks = worldUpCalls();
  // A 120 degree view narrowed by its aspect factor 0.5 to 60: sin 30 = 0.5.
  hooks.viewField = [](float* fov, float* aspect) {
    *fov = 120.0f;
    *aspect = 0.5f;
  };
  hooks.fogColour = [](float, vector4* out) { *out = vector4(0.1f, 0.2f, 0.3f, 0.8f); };
  setWorldUpCalls(hooks);
  // The least distance is radius × zoom factor / sin 30 = 100 × 2 / 0.5 = 400: 100 is raised to
  // it, 500 stays.
  float d = 100.0f;
  ship.validateZoomDistance(d);
  EXPECT_NEAR(d, 400.0f, 1e-3f);
  d = 500.0f;
  ship.validateZoomDistance(d);
  EXPECT_EQ(d, 500.0f);

  vector4 fog;
  EXPECT_TRUE(ship.computeFogColour(fog));
  EXPECT_EQ(fog.w, 0.8f);
  const_cast<SobStatic*>(ship.getStatic())->m_canHaveFog = false;
  // Without fog the output is not cleared: x keeps the 0.1 of the call before.
  EXPECT_FALSE(ship.computeFogColour(fog));
  EXPECT_EQ(fog.x, 0.1f);

  vector3 point(5, 5, 5), direction;
  ship.getTargetOnSob(vector3(1, 2, 3), point, direction, 0.0f);
  EXPECT_EQ(point, vector3(0, 0, 0));
  EXPECT_EQ(direction, vector3(0, 1, 0));
  EXPECT_EQ(ship.getCoordSysQuat(), quat::identity);
  EXPECT_EQ(ship.getOldCoordSysQuat(), quat::identity);
  EXPECT_EQ(ship.getUp(), vector3::zero);
  EXPECT_EQ(ship.getSobRigidBodyPtr(), nullptr);
  EXPECT_EQ(ship.getMeshInstance(), nullptr) << "the static has no model";
  matrix4 world;
  ship.render(world);  // nothing to draw
  // The fixture's createSobVis is among the copied hooks, so the cast below holds; a count of 1
  // shows that building the ship did not call init.
  ship.sobVisInit();
  EXPECT_EQ(static_cast<RecordingVis*>(ship.getSobVis())->inits, 1);
}

TEST_F(SobTest, WeaponDamageNamesItsOwnerAndEffect) {
  // Static, since the captureless lambdas and the local class cannot use the test's ordinary
  // locals.
  static unsigned s_player = 0;
  static const char* s_effect = nullptr;
  WorldUpCalls hooks = worldUpCalls();
  hooks.missilePlayer = [](const Missile*) { return 4u; };
  hooks.weaponFirePlayer = [](const WeaponFire*) { return 6u; };
  hooks.weaponFireDeathEffect = [](const WeaponFire*) { return "burst"; };
  hooks.deathEffect = [](Sob*, const char* effect) { s_effect = effect; };
  setWorldUpCalls(hooks);

  // A dying ship reports the player that killed it through its own makeDead.
  class Target : public vr2test::TestSob {
   public:
    void makeDead(ReasonDied reason, unsigned player) override {
      s_player = player;
      lastReason = reason;
      TestSob::makeDead(reason, player);
    }
    ReasonDied lastReason = Ordinary;
  };
  Target byMissile;
  // The hooks ignore their argument, so the target's own address serves as a non-null missile. The
  // missile case runs first, while s_effect is still null, to show that it plays no effect.
  byMissile.takeDamage(1000.0f, reinterpret_cast<Missile*>(&byMissile));
  EXPECT_EQ(s_player, 4u);
  EXPECT_EQ(byMissile.lastReason, Sob::ByWeapon);
  EXPECT_EQ(s_effect, nullptr);
  Target byFire;
  byFire.takeDamage(1000.0f, reinterpret_cast<WeaponFire*>(&byFire));
  EXPECT_EQ(s_player, 6u);
  EXPECT_STREQ(s_effect, "burst");
  Target bySomething;
  // The cast picks the overload; a null weapon gives player 0 and the reason Ordinary.
  bySomething.takeDamage(1000.0f, static_cast<WeaponFire*>(nullptr));
  EXPECT_EQ(s_player, 0u);
  EXPECT_EQ(bySomething.lastReason, Sob::Ordinary);
}

}  // namespace
