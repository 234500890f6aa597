// The weapons of subsystems: they follow their ship's weapons on weapon hardpoints only, fall
// silent while their subsystem's health fraction is 0 and count as their ship's in the line of
// fire; and a ship's subsystems by hardpoint name and type.

#include <gtest/gtest.h>

#include "game/ships/shipsubsystems.h"
#include "game/world/universe.h"
#include "lua/sct.h"
#include "tests/game/ships/hardpoint_fixture.h"
#include "tests/game/weapons/gunship_fixture.h"

namespace {

using gunshiptest::Shots;
using gunshiptest::WeaponWorld;

class SubSystemWeaponsTest : public shiptest::HardPointTestOn<WeaponWorld> {
 protected:
  void SetUp() override {
    HardPointTestOn<WeaponWorld>::SetUp();
    // The gunships' definitions made the object scripts' state before the hardpoints were
    // installed: their function goes into it now.
    sctSetState(1);
    sctRegister("StartShipHardPointConfig", &solStartShipHardPointConfig);
    sctResetState();
    DefineSubSystem("TURRET", "t.maxhealth = 100");
    SubSystemStatic* turret = SubType("TURRET");
    ASSERT_NE(turret, nullptr);
    turret->m_localBox = Collision::OBB({-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f});
    turret->m_bounds.radius = 18.0f;
    // W: a weapon hardpoint 60 units ahead of the bow's opposite end; S: a system hardpoint 60
    // units to the left. Both take turrets and take damage.
    std::vector<VodJoint> joints{Joint("Root", "")};
    AddFrame(joints, "W", {0, 0, -60});
    AddFrame(joints, "S", {-60, 0, 0});
    models()["CARRIER"] = joints;
    DefineShip("CARRIER", "LoadModel(s)\ns.maxhealth = 1000\n"
                          "StartShipHardPointConfig(s, 'W', 'W', 'Weapon', 'Generic', 'Damageable', '', 'TURRET')\n"
                          "StartShipHardPointConfig(s, 'S', 'S', 'System', 'Generic', 'Damageable', '', 'TURRET')\n");
    ShipStatic* type = Type("CARRIER");
    ASSERT_NE(type, nullptr) << solLoadFailure();
    type->m_attackFamily = 0;
    type->m_localBox = Collision::OBB({-20.0f, -20.0f, -20.0f}, {20.0f, 20.0f, 20.0f});
    type->m_bounds.radius = 35.0f;
  }

  /// A carrier of the player at the position with turrets on both hardpoints.
  Ship& ArmedCarrier(Player* owner, const vector3& at) {
    Ship& ship = WorldShip("CARRIER", owner);
    ship.setPosition(at);
    ship.changedPosition();
    ship.setAbilityActive(AB_Targeting, true);
    HardPointManager& manager = ship.getHardPointManager();
    EXPECT_NE(manager.buildSubSystem(Id("TURRET")), nullptr);
    EXPECT_NE(manager.buildSubSystem(Id("TURRET")), nullptr);
    manager.update(0.1f);
    return ship;
  }
  SubSystem& On(Ship& ship, const char* hardPoint) { return *shipGetSubSystem(ship, hardPoint); }

  /// A gun of the type on the subsystem, on a mount at its centre pointing along +Z.
  Weapon& MountOn(SubSystem& sub, WeaponStatic& type) {
    mounts.push_back(std::make_unique<WeaponClassSpecificInfo>(type.getName(), "Mount", "Fire"));
    Weapon* weapon = type.CreateAndBindWeapon(&sub, static_cast<int32_t>(sub.getWeapons().size()));
    sub.getWeapons().push_back(weapon);
    weapon->bindData(&type, mounts.back().get());
    return *weapon;
  }
};

TEST_F(SubSystemWeaponsTest, WeaponHardpointsFireWithTheShipAndDamageableOnesFallSilentAtNoHealth) {
  Player us(0, 1), them(1, 1);
  Ship& ship = ArmedCarrier(&us, {});
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  WeaponStatic& far = NewType(WK_Fixed);
  far.fireParameters.weaponFireRange = 7000.0f;
  Weapon& onWeapon = MountOn(On(ship, "W"), far);
  Weapon& onSystem = MountOn(On(ship, "S"), NewType(WK_Fixed));
  EXPECT_EQ(onWeapon.getOwnerShip(), &ship);

  // Only the weapon hardpoint's guns count as the ship's.
  EXPECT_EQ(shipGetNumberOfWeaponsWithActivation(ship, WA_Normal), 1);
  EXPECT_EQ(shipGetMaxActiveWeaponRange(ship), 7000.0f);
  EXPECT_EQ(shipGetMinActiveWeaponRange(ship), 7000.0f);
  EXPECT_EQ(shipGetPerSecondDamageRating(ship), onWeapon.getPerSecondDamageRating());

  bool fired = false;
  for (int step = 0; step < 40 && !fired; ++step) {
    shipFireWeaponsAtTarget(ship, At(enemy), Selection());
    shipWeaponUpdate(ship, 0.1f);
    fired = ship.m_weaponsFiredLastTurn;
  }
  EXPECT_TRUE(fired);
  EXPECT_EQ(onWeapon.m_ActualTarget.getTarget(), &enemy);
  EXPECT_EQ(onSystem.m_ActualTarget.getTarget(), nullptr);
  EXPECT_TRUE(ship.isAttacking());
  ASSERT_FALSE(Shots().empty());
  EXPECT_EQ(Shots().back().target, enemy.getSobID().getID());

  // The flush reaches the subsystem's guns.
  shipFlushWeaponTargets(ship);
  EXPECT_EQ(onWeapon.m_ActualTarget.getTarget(), nullptr);

  // At no health the damageable subsystem neither locks, shoots nor drops anything.
  On(ship, "W").forceCurrentHealthTo(0.0f);
  Shots().clear();
  for (int step = 0; step < 40; ++step) {
    shipFireWeaponsAtTarget(ship, At(enemy), Selection());
    shipWeaponUpdate(ship, 0.1f);
    EXPECT_FALSE(ship.m_weaponsFiredLastTurn) << step;
  }
  EXPECT_EQ(onWeapon.m_ActualTarget.getTarget(), nullptr);
  far.activation = WA_Dropped;
  std::vector<Sob*> dropped;
  shipFireDroppables(ship, {0.0f, 0.0f, 100.0f}, dropped);
  EXPECT_TRUE(Shots().empty());
}

// The ship's flag of a shot in the last pass, over steps in which its own gun, its weapon
// hardpoint's gun, both or neither fire (cadences of 10 and 7 steps, the subsystem silenced at
// no health, then the ship's own gun switched off): each step it says whether a shot was made.
TEST_F(SubSystemWeaponsTest, TheFiredFlagSaysWhetherTheShipOrItsWeaponSubsystemShotThisPass) {
  Player us(0, 1), them(1, 1);
  Ship& ship = ArmedCarrier(&us, {});
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  Weapon& own = Mount(ship, NewType(WK_Fixed));
  WeaponStatic& quick = NewType(WK_Fixed);
  quick.fireTime = 0.7f;
  MountOn(On(ship, "W"), quick);
  int ownOnly = 0, subOnly = 0, both = 0, none = 0;
  for (int step = 0; step < 90; ++step) {
    if (step == 50) On(ship, "W").forceCurrentHealthTo(0.0f);
    if (step == 70) own.m_enabled = false;
    const float ownBefore = own.m_timeTillNextFire;
    const size_t before = Shots().size();
    shipFireWeaponsAtTarget(ship, At(enemy), Selection());
    shipWeaponUpdate(ship, 0.1f);
    const size_t made = Shots().size() - before;
    EXPECT_EQ(ship.m_weaponsFiredLastTurn, made > 0) << "step " << step;
    const bool ownFired = own.m_timeTillNextFire > ownBefore;
    ownOnly += ownFired && made == 1;
    subOnly += !ownFired && made == 1;
    both += made == 2;
    none += made == 0;
  }
  EXPECT_GT(ownOnly, 0);
  EXPECT_GT(subOnly, 0);
  EXPECT_GT(both, 0);
  EXPECT_GT(none, 0);
}

// A ship finds a hardpoint's subsystem by the hardpoint's name in any case, counts a type
// already fitted as built, and its weapons' switch leaves its subsystems' guns alone.
TEST_F(SubSystemWeaponsTest, AShipsSubsystemsByHardpointNameAndType) {
  Player us(0, 1);
  Ship& empty = WorldShip("CARRIER", &us);
  Ship& armed = ArmedCarrier(&us, {500.0f, 0.0f, 0.0f});
  EXPECT_EQ(shipGetSubSystem(empty, "w"), nullptr);
  EXPECT_EQ(shipGetSubSystem(armed, "w"), &On(armed, "W"));
  EXPECT_NE(shipGetSubSystem(armed, "S"), shipGetSubSystem(armed, "W"));
  EXPECT_EQ(shipGetSubSystem(armed, "Nowhere"), nullptr);
  // Id 0 builds nothing; a type fitted already counts as built; without a build queue nothing
  // is built.
  EXPECT_FALSE(shipInstantlyBuildSubSystem(armed, 0));
  EXPECT_TRUE(shipInstantlyBuildSubSystem(armed, Id("TURRET")));
  EXPECT_FALSE(shipInstantlyBuildSubSystem(empty, Id("TURRET")));
  Weapon& own = Mount(armed, NewType(WK_Fixed));
  Weapon& turret = MountOn(On(armed, "W"), NewType(WK_Fixed));
  shipSetEnableDisableWeapon(armed, "MOUNT", false);
  EXPECT_FALSE(own.m_enabled);
  EXPECT_TRUE(turret.m_enabled);
}

// A subsystem of the target ship is part of the target: it never blocks the shot at its ship,
// while an allied ship's subsystem in the way does.
TEST_F(SubSystemWeaponsTest, TheTargetShipsOwnSubsystemDoesNotBlockTheLineOfFire) {
  Player us(0, 1), ally(1, 1);
  us.setAllies(0x3);
  ally.setAllies(0x3);
  WeaponStatic& type = NewType(WK_Fixed);
  type.doLineOfFireCheck = true;
  const struct {
    const char* what;
    bool otherInTheWay;
    bool fires;
  } kCases[] = {{"own subsystem in front of the target", false, true},
                {"another ship's subsystem in the way", true, false}};
  float x = 0.0f;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Ship& shooter = Gunship(&us, {x, 0.0f, 0.0f});
    // The target's W turret stands at z 1940, on the line from the shooter.
    Ship& target = ArmedCarrier(&ally, {x, 0.0f, 2000.0f});
    // The other carrier's S turret stands at (x, 0, 1000), its hull 60 units aside.
    if (c.otherInTheWay) ArmedCarrier(&ally, {x + 60.0f, 0.0f, 1000.0f});
    x += 10000.0f;
    Weapon& gun = Mount(shooter, type);
    ASSERT_TRUE(gun.lockOn(At(target), Selection()));
    EXPECT_EQ(gun.shoot(0.1f), c.fires);
    EXPECT_EQ(shooter.m_numberOfBlockedShots, c.fires ? 0u : 1u);
  }
}

}  // namespace
