// Weapon results on ships, dust clouds and nothing: armour facing, shields, friendly fire,
// penetration and the multiplier, push, disable; and a gunship shooting an enemy to death.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/weapons/projectiles.h"
#include "game/weapons/weaponresult.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/worldmodules.h"
#include "tests/game/weapons/gunship_fixture.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"
#include "game/world/upcalls.h"
#include "tests/game/world/static_creators.h"

namespace {

using weapontest::RecordingServices;
using weapontest::TestFire;

// Applies weapon results to ships, a dust cloud or no victim at all, and checks the damage
// returned against the health, shields, speed, disabled time, recorded calls and spawned fire that
// follow. The direct tests build a shot with Shot and pass it to ApplyWeaponResult, so no flight
// or collision is involved. The gunfight tests swap the recording makers for real projectiles and
// run whole world steps instead. Shots, upcalls, the charger and the random stream are global, so
// each fixture sets its base up first and tears it down last.
constexpr float kFront = 0.7853982f;  // 45 degrees
// Both limits belong to the facing nearer the nose: exactly 45 degrees is still front and exactly
// 135 still side. The cases 1e-3 radians past each limit pin that down.
constexpr float kSide = 2.3561945f;   // 135 degrees

// The charger lambda captures nothing, so it reports through this static list. The list outlives a
// single test, which is why SetUp empties it.
std::vector<float>& Charges() {
  static std::vector<float> s_charges;
  return s_charges;
}

// The meaning of the two parameters depends on the type: a push takes them as force and speed
// limit, while damage and disable results get an amount in each.
WeaponResult Result(int32_t type, float p1, float p2) {
  WeaponResult r;
  r.type = type;
  r.parameter1 = p1;
  r.parameter2 = p2;
  return r;
}
// Giving both parameters the same amount lets the tests expect exact figures, although a damage
// result draws from the weapons' random stream.
WeaponResult Damage(float amount) { return Result(WRT_DamageHealth, amount, amount); }

class DamageTest : public gunshiptest::WeaponWorld {
 protected:
  // With a ratio of 0.25, a 100-point hit on a friend deals 25. The values are round so that each
  // expected figure can be worked out by hand.
  std::string tuning() const override {
    return "WeaponFire = { FriendlyFireRatio = 0.25 }\nDustCloud = { damageToChargeFactor = 3 }\n";
  }
  // The base must run first because it defines the Gunship type changed below. Ships are created
  // later, in the tests, so they see the armour and mass set here.
  void SetUp() override {
    WeaponWorld::SetUp();
    weapontest::recordWeaponsUpCalls(&m_services);
    vr2test::setStaticCreate(SobType::DustCloud, weapontest::DustStatic);
    weaponStaticInstall();  // further fire finds its weapon type by name
    // After the install, which sets the game's own charger.
    Charges().clear();
    weaponSetDustCloudCharger([](Sob&, float amount) { Charges().push_back(amount); });
    ShipStatic* type = Type("Gunship");
    type->m_sideArmourDamage = 0.5f;
    type->m_rearArmourDamage = 0.25f;
    type->m_mass = 10.0f;
    // The type is owned by the fixture's list of unique pointers, so this pointer stays valid when
    // a test adds more types with NewType.
    m_weapon = &NewType(WK_Fixed);
  }
  // Undoes the hooks while the fixture's members still exist; the base then clears the recorded
  // shots and, at the end, the weapon types they were made from.
  void TearDown() override {
    WeaponStatic::Clear();
    weaponStaticUninstall();
    weaponSetDustCloudCharger(nullptr);
    // The recorder points at m_services, a member of this fixture, so it has to be dropped before
    // the fixture is destroyed.
    weapontest::recordWeaponsUpCalls(nullptr);
    WeaponWorld::TearDown();
  }

  /// A shot of the test weapon fired by owner (null: by no one).
  TestFire& Shot(Sob* owner, float multiplier = 1.0f) {
    // The shared list owns the shot through a unique pointer, so the returned reference survives
    // later growth of the list and ends when the base's TearDown clears it.
    weapontest::testFires().push_back(std::make_unique<TestFire>("Shell", owner));
    TestFire& fire = *weapontest::testFires().back();
    fire.initialize(m_weapon);
    fire.m_globalDamageMultiplier = multiplier;
    return fire;
  }
  // The hit point is the origin, and the default normal +z matches the heading of a fresh Gunship,
  // so a plain call strikes the front armour at factor 1.
  static float Apply(TestFire& fire, Sob* victim, const WeaponResult& result, const vector3& normal = {0, 0, 1},
                     bool scale = false) {
    return ApplyWeaponResult(fire, victim, vector3::zero, normal, result, scale);
  }

  RecordingServices m_services;
  WeaponStatic* m_weapon = nullptr;
};

TEST_F(DamageTest, ArmourFacingTakesTheFrontWithin45DegreesAndTheSideUpTo135) {
  Player us(0, 1), them(1, 1);
  Ship& shooter = Gunship(&us, {0, 0, -1000});
  Ship& victim = Gunship(&them, {});  // heading +z
  struct Case {
    const char* what;
    vector3 normal;
    float factor;
  };
  // Turns the normal away from the heading +z in the y-z plane: angle 0 gives (0, 0, 1) and 90
  // degrees gives (0, 1, 0). A zero normal has no angle, and its case expects the side factor.
  const auto at = [](float angle) { return vector3(0.0f, std::sin(angle), std::cos(angle)); };
  const Case cases[] = {
      {"nose", at(0.0f), 1.0f},
      {"30 degrees", at(0.5235988f), 1.0f},
      {"exactly 45 degrees", at(kFront), 1.0f},
      {"just past 45 degrees", at(kFront + 1e-3f), 0.5f},
      {"exactly 135 degrees", at(kSide), 0.5f},
      {"just past 135 degrees", at(kSide + 1e-3f), 0.25f},
      {"tail", at(3.14159265f), 0.25f},
      {"a burst's zero normal", vector3::zero, 0.5f},
  };
  for (const Case& c : cases) {
    // Health is restored for each case because the check below expects the loss of one hit;
    // otherwise the second case would start from 900.
    victim.setCurrentHealth(1000.0f);
    EXPECT_FLOAT_EQ(Apply(Shot(&shooter), &victim, Damage(100.0f), c.normal), 100.0f * c.factor) << c.what;
    EXPECT_FLOAT_EQ(victim.getCurrentHealth(), 1000.0f - 100.0f * c.factor) << c.what;
  }
}

TEST_F(DamageTest, TheBulletShieldStopsWhatItHoldsAndThePenetrationFactorSetsItsWear) {
  // Set before any ship is created, since a new ship starts with its type's full shield, as the
  // assertion in the loop confirms.
  Type("Gunship")->m_shieldMax[static_cast<int>(ShieldType::Bullet)] = 30.0f;
  Player us(0, 1), them(1, 1);
  Ship& shooter = Gunship(&us, {0, 0, -1000});
  struct Case {
    float factor;
    float damage;
    float dealt;
    float shieldLeft;
  };
  // The shield absorbs up to what it holds and loses the absorbed amount times the factor. With 30
  // held, 100 damage lets 70 through, and the wear is 30 at factor 1 but nothing at factor 0. At
  // factor 2, 10 damage is fully absorbed and costs 20, leaving 10.
  const Case cases[] = {
      {1.0f, 100.0f, 70.0f, 0.0f},
      {0.0f, 100.0f, 70.0f, 30.0f},
      {2.0f, 10.0f, 0.0f, 10.0f},
      {-1.0f, 100.0f, 100.0f, 30.0f},  // shots that ignore shields
  };
  for (const Case& c : cases) {
    // Each case needs a new ship because the previous one's shield and health are already worn.
    Ship& victim = Gunship(&them, {});
    ASSERT_FLOAT_EQ(victim.getShield(ShieldType::Bullet), 30.0f);
    m_weapon->shieldPenetration = c.factor;
    // The check below compares the whole list, so earlier calls must go. The entry carries the
    // damage dealt, for example "hitEffect 0.000000" for a fully absorbed shot.
    m_services.calls.clear();
    EXPECT_FLOAT_EQ(Apply(Shot(&shooter), &victim, Damage(c.damage)), c.dealt) << c.factor;
    EXPECT_FLOAT_EQ(victim.getShield(ShieldType::Bullet), c.shieldLeft) << c.factor;
    EXPECT_FLOAT_EQ(victim.getCurrentHealth(), 1000.0f - c.dealt) << c.factor;
    // A fully absorbed shot still shows its (no-penetration) hit effect.
    EXPECT_EQ(m_services.calls, std::vector<std::string>{"hitEffect " + std::to_string(c.dealt)}) << c.factor;
  }
}

TEST_F(DamageTest, FriendlyFireIsReducedForTheShootersOwnAndAlliedObjectsOnly) {
  // Allies are the world's players whose masks each hold the other's bit.
  WorldUpCalls world = worldUpCalls();
  // Players made by the universe come from this hook and are released by the one below, so new and
  // delete have to stay paired.
  world.createPlayer = [](int index, int race, const char*) { return new Player(index, static_cast<uint32_t>(race)); };
  world.destroyPlayer = [](Player* player) { delete player; };
  setWorldUpCalls(world);
  ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(3)));
  Player& us = *universe->getPlayer(0);
  Player& ally = *universe->getPlayer(1);
  Player& them = *universe->getPlayer(2);
  // Bit n of a mask stands for player n: player 0 holds bit 1 and player 1 holds bit 0, which
  // makes the alliance mutual.
  us.setAllies(1u << 1);
  ally.setAllies(1u << 0);
  them.setAllies(0);
  Ship& shooter = Gunship(&us, {0, 0, -1000});
  struct Case {
    Player* owner;
    float dealt;
  };
  // Own and allied ships take 100 x 0.25 = 25. A ship without an owner is nobody's friend and
  // takes the full 100, like an enemy.
  for (const Case& c : {Case{&us, 25.0f}, Case{&ally, 25.0f}, Case{&them, 100.0f}, Case{nullptr, 100.0f}}) {
    Ship& victim = Gunship(c.owner, {});
    EXPECT_FLOAT_EQ(Apply(Shot(&shooter), &victim, Damage(100.0f)), c.dealt)
        << (c.owner != nullptr ? c.owner->getPlayerIndex() : -1);
  }
}

TEST_F(DamageTest, AOneSidedAllianceIsNoShieldFromFire) {
  WorldUpCalls world = worldUpCalls();
  world.createPlayer = [](int index, int race, const char*) { return new Player(index, static_cast<uint32_t>(race)); };
  world.destroyPlayer = [](Player* player) { delete player; };
  setWorldUpCalls(world);
  ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2)));
  Player& us = *universe->getPlayer(0);
  Player& offering = *universe->getPlayer(1);
  us.setAllies(0);
  // Only the victim's mask names the shooter. Since the shooter's mask is empty, the ratio does
  // not apply and the full 100 lands.
  offering.setAllies(1u << 0);  // offered, never accepted
  Ship& shooter = Gunship(&us, {0, 0, -1000});
  Ship& victim = Gunship(&offering, {});
  EXPECT_FLOAT_EQ(Apply(Shot(&shooter), &victim, Damage(100.0f)), 100.0f);
}

TEST_F(DamageTest, PenetrationAndTheMultiplierScaleTheDamageAndAShipBroughtToZeroDies) {
  Player us(0, 1), them(1, 1);
  Type("Gunship")->m_armourFamily = 0;
  // The table is indexed by the victim's armour family, so family 0 needs one entry. The damage
  // becomes 100 x 0.5 x multiplier 3 = 150.
  m_weapon->armourPenetration.assign(1, 0.5f);
  Ship& shooter = Gunship(&us, {0, 0, -1000});
  Ship& victim = Gunship(&them, {});
  EXPECT_FLOAT_EQ(Apply(Shot(&shooter, 3.0f), &victim, Damage(100.0f)), 150.0f);
  EXPECT_FLOAT_EQ(shooter.m_damageDone, 150.0f);
  EXPECT_FALSE(victim.isDead());
  // Deals 600 x 0.5 x 3 = 900 against the 850 health left, enough to kill. The check accepts zero
  // or less, so it does not depend on whether health stops at zero.
  Apply(Shot(&shooter, 3.0f), &victim, Damage(600.0f));
  EXPECT_LE(victim.getCurrentHealth(), 0.0f);
  EXPECT_TRUE(victim.isDead());
  EXPECT_EQ(Apply(Shot(&shooter), nullptr, Damage(100.0f)), 0.0f);  // a miss has no victim
}

TEST_F(DamageTest, ADustCloudIsChargedNotDamaged) {
  Sob cloud(SobType::DustCloud, "Dust");
  const float health = cloud.getCurrentHealth();
  EXPECT_EQ(Apply(Shot(nullptr, 2.0f), &cloud, Damage(100.0f)), 0.0f);
  EXPECT_EQ(cloud.getCurrentHealth(), health);
  EXPECT_EQ(Charges(), std::vector<float>{600.0f});  // 100 x damageToChargeFactor 3 x multiplier 2
}

TEST_F(DamageTest, APushIsLimitedByTheSpeedItAddsAndAppliesNoForceWithZeroSums) {
  Player us(0, 1), them(1, 1);
  // The shooter stands on the -x side and the normal points along +x, so the push is expected in
  // v.x.
  Ship& shooter = Gunship(&us, {-100, 0, 0});
  struct Case {
    float force;
    float limit;
    float applied;  // an acceleration: one 0.1 s step adds a tenth of it to the speed
  };
  // Mass 10: a force of 50 adds 5 to the speed sum.
  const Case cases[] = {
      {50.0f, -1.0f, 50.0f},  // a negative limit with a positive sum leaves the force
      {50.0f, 10.0f, 25.0f},  // below the limit: scaled by (10 - 5) / 10
      {50.0f, 2.0f, 20.0f},   // above it: scaled by 2 / 5
      {0.0f, 0.0f, 0.0f},     // sum and limit both 0
  };
  for (const Case& c : cases) {
    Ship& victim = Gunship(&them, {});
    RigidBody* body = victim.getRigidBody();
    ASSERT_NE(body, nullptr);
    // Damping would take away part of the speed during the step and spoil the comparison with
    // force x time.
    body->setDamping(false, false);
    // The return value is the result's full force even when the limit cuts what is applied: the
    // second case returns 50 but accelerates by 25, giving a speed of 2.5 after 0.1 s.
    EXPECT_EQ(Apply(Shot(&shooter), &victim, Result(WRT_Push, c.force, c.limit), {1, 0, 0}), c.force);
    body->simulateTimeStep(0.1f);
    const vector3 v = victim.getVelocity();
    // With sum and limit both 0, dividing one by the other would give NaN, which would then spread
    // into the body's velocity.
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.force << " " << c.limit;
    EXPECT_NEAR(v.x, c.applied * 0.1f, 1e-5f) << c.force << " " << c.limit;
  }
  // A shot whose owner ship is gone pushes nothing.
  Ship& victim = Gunship(&them, {});
  EXPECT_EQ(Apply(Shot(nullptr), &victim, Result(WRT_Push, 50.0f, -1.0f)), 0.0f);
}

TEST_F(DamageTest, DisableWearsTheEmpShieldThenDisablesOnceUntilTheTimeRunsOut) {
  Player us(0, 1), them(1, 1);
  Ship& shooter = Gunship(&us, {0, 0, -1000});
  Ship& bare = Gunship(&them, {});
  Apply(Shot(&shooter), &bare, Result(WRT_Disable, 5.0f, 5.0f));
  EXPECT_FLOAT_EQ(bare.m_disabledTime, 5.0f);  // no EMP shield: the first result disables
  // A longer result on a ship already disabled neither extends nor replaces the running time.
  Apply(Shot(&shooter), &bare, Result(WRT_Disable, 9.0f, 9.0f));
  EXPECT_FLOAT_EQ(bare.m_disabledTime, 5.0f);  // already disabled

  // Raised after the first ship has been tested, so that one had no EMP shield and the next one
  // starts with 10.
  Type("Gunship")->m_shieldMax[static_cast<int>(ShieldType::EMP)] = 10.0f;
  Ship& shielded = Gunship(&them, {});
  Apply(Shot(&shooter), &shielded, Result(WRT_Disable, 4.0f, 4.0f));
  EXPECT_FLOAT_EQ(shielded.getShield(ShieldType::EMP), 6.0f);
  EXPECT_FLOAT_EQ(shielded.m_disabledTime, 0.0f);
  // The first result wore the shield from 10 to 6 without disabling. This 7 exceeds the remaining
  // 6, so the ship is disabled for the full 7, not for the difference.
  Apply(Shot(&shooter), &shielded, Result(WRT_Disable, 7.0f, 7.0f));
  EXPECT_FLOAT_EQ(shielded.m_disabledTime, 7.0f);
  EXPECT_FLOAT_EQ(shielded.getShield(ShieldType::EMP), 10.0f);  // refilled
}

// Draws matter beyond the hit itself: the stream is shared, so an extra or missing draw would
// change every later number taken from it.
TEST_F(DamageTest, EachDamageAndDisableResultDrawsOneNumberAndOtherKindsNone) {
  Ship& victim = Gunship(nullptr, {});
  struct Case {
    int32_t kind;
    Sob* victim;
    bool draws;
  };
  for (const Case& c : {Case{WRT_DamageHealth, &victim, true}, Case{WRT_Disable, &victim, true},
                        Case{WRT_Push, &victim, false}, Case{WRT_LatchWithTarget, &victim, false},
                        Case{WRT_DamageHealth, nullptr, false}}) {
    // StreamState returns a copy of the state words, so the comparison after the hit shows whether
    // the stream moved.
    const auto before = StreamState();
    Apply(Shot(nullptr), c.victim, Result(c.kind, 1.0f, 2.0f));
    EXPECT_EQ(StreamState() != before, c.draws) << c.kind;
  }
}

TEST_F(DamageTest, FurtherFireLeavesTheHitPointAlongTheNormalForTheShootersPlayer) {
  // The type fires the "Shell" of kind Bullet, for which the fixture installed a recording maker,
  // so the spawned splinter turns up in the test fire list.
  Define(SobType::Weapon, "Splinter", "wepn",
         "StartWeaponConfig(NewWeaponType, \"Fixed\", \"Bullet\", \"Shell\", \"Normal\", 200, 1000, 0, 0, 0, 0, 1, "
         "1, 0, 1, 0, 0, 1, 0, 90, 60, 0.5, 1, 0, 0)\n");
  Player us(3, 1);
  Ship& shooter = Gunship(&us, {0, 0, -1000});
  WeaponResult spawn = Result(WRT_SpawnWeaponFire, 0.0f, 0.0f);
  spawn.spawnedWeaponName = "Splinter";
  TestFire& shot = Shot(&shooter);
  // Counted after the shot itself was added, so the difference is what the result spawned.
  const size_t before = weapontest::testFires().size();
  EXPECT_EQ(ApplyWeaponResult(shot, nullptr, {1, 2, 3}, {0, 1, 0}, spawn, false), 0.0f);  // a miss spawns too
  ASSERT_EQ(weapontest::testFires().size(), before + 1);
  const TestFire& splinter = *weapontest::testFires().back();
  EXPECT_EQ(splinter.getPosition(), vector3(1, 2, 3));
  EXPECT_EQ(splinter.getVelocity(), vector3(0, 200, 0));
  EXPECT_NEAR(splinter.getCoordSys().GetRow(2).y, 1.0f, 1e-6f);  // heading along the normal
  EXPECT_EQ(splinter.m_playerIndex, 3);
  // The splinter belongs to the shooter's player by index but has no owner object.
  EXPECT_EQ(splinter.getOwner(), nullptr);

  // No weapon type has this name, so nothing spawns. The count of before + 2 is made up of the
  // earlier splinter and the new shot.
  spawn.spawnedWeaponName = "Nothing";
  Apply(Shot(&shooter), nullptr, spawn);
  EXPECT_EQ(weapontest::testFires().size(), before + 2);  // only the shot itself
}

// A ship type whose hull is a 40-unit box the shots can strike.
class GunfightTest : public DamageTest {
 protected:
  // The base installs the recording makers, so restoring the real ones has to come after it or
  // they would be replaced again.
  void SetUp() override {
    DamageTest::SetUp();
    // Real shots: the projectiles' own makers in place of the fixture's recorded test fire.
    wfRestoreWeaponFireMakersForTests();
    projectilesInstall();
    WorldUpCalls world = worldUpCalls();
    projectilesFillUpCalls(world);
    // The world's step moves the bodies through the physics engine.
    worldModulesFillUpCalls(world);
    // The table was read as a copy and filled in, so the additions take effect only once it is
    // written back.
    setWorldUpCalls(world);
    auto model = std::make_shared<SobStatic::Model>();
    model->hierarchy = ImportTree({Joint("Root", "")}).hierarchy;
    // The root joint's box spans 20 units each way, the same as the type's local box from the base
    // fixture.
    model->hierarchy->getRoot()->setCollisionBox(Collision::OBB({-20, -20, -20}, {20, 20, 20}));
    Type("Gunship")->m_model = model;
  }
  void TearDown() override {
    projectilesUninstall();
    setWorldUpCalls({});
    DamageTest::TearDown();
  }
};

TEST_F(GunfightTest, AGunshipShootsAnEnemyUntilItDies) {
  Player us(0, 1), them(1, 1);
  Ship& shooter = Gunship(&us, {});
  Ship& enemy = Gunship(&them, {0, 0, 800});
  // The third row is the heading, now -z towards the shooter. Flipping x as well keeps this a
  // proper rotation rather than a mirror image. Without the turn each hit would strike the tail
  // for 25.
  enemy.setCoordSys(matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1));  // nose to nose: every hit on the front
  enemy.changedPosition();
  // Four hits of 100 leave 50, so the fifth one kills.
  enemy.setCurrentHealth(450.0f);
  WeaponStatic& gun = NewType(WK_Fixed);
  gun.fireTime = 0.5f;
  gun.m_hitResults.push_back(Damage(100.0f));
  Mount(shooter, gun);
  int steps = 0;
  // The cap of 200 steps ends the loop if the enemy never dies, and the checks below then fail
  // instead of the test hanging.
  for (; steps < 200 && !enemy.isDead(); ++steps) {
    shipFireWeaponsAtTarget(shooter, At(enemy), Selection());
    universe->simulate();
  }
  EXPECT_TRUE(enemy.isDead());
  // Five hits of 100 from a gun firing twice a second, each shot flying 0.8 s.
  EXPECT_GE(steps, 28);
  // The fifth shot leaves about 4 x 5 = 20 steps after the first and flies about 8 more, which
  // gives the lower bound of 28; the upper bound leaves room for aiming and step order.
  EXPECT_LE(steps, 40);
  // The tally counts the full last hit, 500 in all, though the enemy had just 450 health.
  EXPECT_FLOAT_EQ(shooter.m_damageDone, 500.0f);
}

TEST_F(GunfightTest, ABeamStaysOnItsWeaponsMuzzleAndDealsItsShareEachStep) {
  Player us(0, 1), them(1, 1);
  Ship& shooter = Gunship(&us, {});
  Ship& enemy = Gunship(&them, {0, 0, 800});
  enemy.setCoordSys(matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
  enemy.changedPosition();
  WeaponStatic& gun = NewType(WK_Fixed);
  gun.weaponFireType = WeaponFireType::InstantHit;
  // Two seconds are 20 steps of 0.1 s, so each step deals 100 / 20 = 5.
  gun.fireParameters.weaponFireLifetime = 2.0f;
  // Longer than the whole test, at most 32 steps or 3.2 s, so a second beam cannot add to the
  // damage.
  gun.fireTime = 10.0f;
  gun.m_hitResults.push_back(Damage(100.0f));
  Mount(shooter, gun);
  shipFireWeaponsAtTarget(shooter, At(enemy), Selection());
  universe->simulate();
  // This is a reference to the world's live list, so the later size checks see the beam leave
  // without asking again.
  const Selection& fire = universe->getAwakeSobsOfType(SobType::WeaponFire);
  ASSERT_EQ(fire.size(), 1u);
  // The ship slides aside; the beam follows its muzzle (the ship's centre) in the next step.
  shooter.setPosition({5, 0, 0});
  shooter.changedPosition();
  universe->simulate();
  // A sideways move of 5 still keeps the beam on the enemy's box, which reaches 20 to each side,
  // so no step's share is lost.
  EXPECT_EQ(fire[0]->getPosition(), vector3(5, 0, 0));
  for (int step = 0; step < 30 && fire.size() > 0; ++step) universe->simulate();
  EXPECT_EQ(fire.size(), 0u);
  // Twenty steps of a 2 s beam, each a twentieth of the full result.
  EXPECT_NEAR(enemy.getCurrentHealth(), 1000.0f - 100.0f, 1e-2f);
}

}  // namespace
