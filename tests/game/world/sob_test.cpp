/*
 * Tests the basics of a space object: health, damage and death, regeneration, hot key groups and
 * life without static data. Objects take their limits from a static made on demand by ShipCreate,
 * which copies s_values, so a test must set those values before it creates the first object of a
 * type. Hooks installed by the fixture record health changes and dying objects in two global
 * lists, which the tests compare with what they expect.
 */
#include "game/world/sob/sob.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/world/sob/sobstatic.h"
#include "support/report_capture.h"
#include "test_sob.h"

namespace {

// Ship statics with the values a test puts in s_values.
SobStatic s_values("", SobType::Ship);
// Fills the static it is handed, or makes a new one if there is none. The values are copied, so a
// later change to s_values does not reach a static that already exists.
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

class SobTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    // Missile is left without a creator, and the last test depends on that.
    for (SobType t : {SobType::Ship, SobType::SubSystem, SobType::Asteroid}) staticSetCreate(t, &ShipCreate);
    s_values.m_maxHealth = 500;
    s_values.m_regenTime = 0;
    s_values.m_minRegenTime = 0;
    s_values.m_selectionPriority = 50;
    s_healthChanges.clear();
    s_dying.clear();
    Sob::Hooks hooks;
    hooks.healthChanged = [](Sob*, float delta) { s_healthChanges.push_back(delta); };
    hooks.addToZombieList = [](Sob* sob) { s_dying.push_back(sob); };
    Sob::setHooks(hooks);
  }
  // The hooks go first, then the statics, then their creators, so that nothing made for one test
  // is left for the next.
  void TearDown() override {
    Sob::setHooks({});
    staticClose();
    for (SobType t : {SobType::Ship, SobType::SubSystem, SobType::Asteroid}) staticSetCreate(t, nullptr);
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
  // An object begins at 100 and is raised to its static's 500, which the hook sees as a change of
  // 400.
  EXPECT_EQ(s_healthChanges, (std::vector<float>{400.0f}));
  EXPECT_FALSE(ship.isLocalFlagSet(Sob::LocalNotSelectable));
  s_values.m_selectionPriority = 0;
  // A different type is needed here: the ship static was already made with priority 50, while the
  // subsystem's is made now and picks up the 0.
  vr2test::TestSob other(SobType::SubSystem);
  EXPECT_TRUE(other.isLocalFlagSet(Sob::LocalNotSelectable));
}

TEST_F(SobTest, DamageAndDeath) {
  vr2test::TestSob ship;
  ship.setInvincible(true);
  ship.takeDamage(1e38f, nullptr, 0, Sob::ByWeapon);
  EXPECT_EQ(ship.getCurrentHealth(), 500.0f);
  EXPECT_FALSE(ship.isDead());
  // The largest finite float gets past invincibility and sets health to exactly 0, whereas the
  // 1e38 above did nothing.
  ship.takeDamage(3.4028235e38f, nullptr, 2, Sob::ByWeapon);
  EXPECT_EQ(ship.getCurrentHealth(), 0.0f);
  EXPECT_TRUE(ship.isDead());
  EXPECT_EQ(s_dying, (std::vector<Sob*>{&ship}));
  ship.kill();  // never twice
  ship.setInvincible(false);
  ship.takeDamage(10, nullptr, 0, Sob::Ordinary);
  EXPECT_EQ(s_dying.size(), 1u);
  EXPECT_EQ(ship.getCurrentHealth(), -10.0f);  // no clamping in damage

  vr2test::TestSob subsystem(SobType::SubSystem);
  // Drops the change recorded at construction, so the list shows only what the damage causes.
  s_healthChanges.clear();
  subsystem.takeDamage(600, nullptr, 0, Sob::Ordinary);
  EXPECT_FALSE(subsystem.isDead());
  EXPECT_TRUE(s_healthChanges.empty());

  // Asteroids ignore ordinary damage altogether, even 600 against a health of 500.
  vr2test::TestSob rock(SobType::Asteroid);
  rock.takeDamage(600, nullptr, 0, Sob::Ordinary);
  EXPECT_EQ(rock.getCurrentHealth(), 500.0f);

  vr2test::TestSob zombie;
  const SobID id = zombie.getSobID();
  zombie.kill();
  // Once the object is a zombie its id no longer resolves, although the object itself still
  // exists.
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
  // Health stops at the maximum of 100, but the hook is told the full 50 that was asked for, not
  // the 10 that fitted.
  EXPECT_EQ(ship.increaseHealth(50), 100.0f);
  EXPECT_EQ(s_healthChanges, (std::vector<float>{50.0f}));

  RegenSob regen;
  // A multiplier of 3 on 100 health in 10 seconds would give 30 a second, but the minimum time of
  // 20 seconds caps it at 5. An update of 0.1 seconds therefore adds 0.5.
  regen.multiplier = 3;
  regen.forceCurrentHealthTo(50);
  regen.update(0.1f);
  EXPECT_FLOAT_EQ(regen.getCurrentHealth(), 50.5f);
  // At zero health nothing grows back.
  regen.forceCurrentHealthTo(0);
  regen.update(0.1f);
  EXPECT_EQ(regen.getCurrentHealth(), 0.0f);
}

// Group n uses bit n + 2: group 20 is 0x400000 and group 1 is 0x8. Group 21 is out of range and
// leaves the flags as they were.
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

TEST_F(SobTest, MissingStaticIsReportedNotDereferenced) {
  vr2test::ReportCapture capture;
  vr2test::TestSob volume(SobType::Missile);
  EXPECT_EQ(volume.getStatic(), nullptr);
  EXPECT_TRUE(capture.contains("No static data for"));
  // Without a static the object keeps its starting health of 100, and the calls below must cope
  // with the null.
  EXPECT_EQ(volume.getCurrentHealth(), 100.0f);
  volume.update(0.1f);
  volume.reloadStats();
  EXPECT_EQ(volume.getSobDieTime(), 0.0f);
}

}  // namespace
