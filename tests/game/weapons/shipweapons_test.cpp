// The ship's side of its weapons: the attack road's lock, the weapon pass and the queries of a
// ship's guns.

#include <gtest/gtest.h>

#include "game/world/sob/madstate.h"
#include "model/anim/animators.h"
#include "model/hierarchy/hierarchy_fixture.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "tests/game/weapons/gunship_fixture.h"

namespace {

using gunshiptest::Shots;
using gunshiptest::WeaponWorld;

class ShipWeaponsTest : public WeaponWorld {};

TEST_F(ShipWeaponsTest, ADisabledShipLocksNothingAndMarksNoBattle) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  Weapon& gun = Mount(ship, NewType(WK_Fixed));
  ship.m_disabledTime = 5.0f;
  ship.applyMultipliersAndAbilities();
  shipFireWeaponsAtTarget(ship, At(enemy), Selection());
  EXPECT_FALSE(gun.m_bLockedOn);
  EXPECT_FALSE(ship.isAttacking());

  ship.removeTemporaryAbilities();
  ship.m_disabledTime = 0.0f;
  shipFireWeaponsAtTarget(ship, At(enemy), Selection());
  EXPECT_TRUE(gun.m_bLockedOn);
  EXPECT_TRUE(ship.isAttacking());
}

// A code-red weapon locks on only while its ship is in battle: a calm ship goes to battle on
// the attack road; a ship in neither pose stays as it is and its code-red guns stay quiet.
TEST_F(ShipWeaponsTest, ACalmShipGoesToBattleAndItsCodeRedWeaponsLockOn) {
  Player us(0, 1), them(1, 1);
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  const struct {
    const char* what;
    int32_t pose;  // set before the attack, or −1
    bool battle;
  } cases[] = {{"calm", MADS_CodeGreen, true}, {"no pose", -1, false}, {"in battle", MADS_CodeRed, true}};
  for (const auto& c : cases) {
    Ship& ship = Gunship(&us, {});
    WeaponStatic& type = NewType(WK_Fixed);
    type.useCodeRed = true;
    Weapon& codeRed = Mount(ship, type);
    Weapon& plain = Mount(ship, NewType(WK_Fixed));
    if (c.pose >= 0) ship.getMadState()->setState(c.pose);
    shipFireWeaponsAtTarget(ship, At(enemy), Selection());
    EXPECT_EQ(ship.getMadState()->getState(MADS_CodeRed), c.battle) << c.what;
    EXPECT_EQ(codeRed.m_bLockedOn, c.battle) << c.what;
    EXPECT_TRUE(plain.m_bLockedOn) << c.what;
  }
}

// Each gun binding of the type gets a turret animator reading its weapon; the animators go
// before their weapons do.
TEST_F(ShipWeaponsTest, GunBindingsGetTurretAnimatorsThatLeaveWithTheirWeapons) {
  Ship& ship = Gunship(nullptr, {});
  Weapon& gun = Mount(ship, NewType(WK_Fixed));
  ImportedTree tree = ImportTree({Joint("Root", ""), Joint("Barrel", "Root")});
  WeaponStaticInfo* info = weaponStaticInfoOf(const_cast<SobStatic&>(*ship.Sob::getStatic()), true);
  GunBinding binding;
  binding.joint = tree.hierarchy->getJoint("Barrel");
  binding.weaponIndex = 0;
  binding.kind = GunBinding::Recoil;
  info->gunBindings = {binding, binding};
  binding.weaponIndex = 5;  // names no weapon of the ship
  info->gunBindings.push_back(binding);
  auto guns = [&ship] {
    std::vector<const GunSource*> weapons;
    for (MeshAnimator* animator : ship.getHierarchy()->getAnimators())
      if (auto* gun = dynamic_cast<AnimatorGun*>(animator)) weapons.push_back(gun->getWeapon());
    return weapons;
  };
  shipCreateGunAnimators(ship, nullptr);
  EXPECT_EQ(guns(), (std::vector<const GunSource*>{&gun, &gun}));
  shipRemoveWeapons(ship);
  EXPECT_TRUE(guns().empty());
  info->gunBindings.clear();
}

TEST_F(ShipWeaponsTest, ATargetBeyondTheLargestRangeIsLockedButMarksNoBattle) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 4000.0f});
  WeaponStatic& type = NewType(WK_Fixed);
  type.fireParameters.weaponFireRange = 3000.0f;
  type.trackOutOfArc = true;
  Weapon& gun = Mount(ship, type);
  shipFireWeaponsAtTarget(ship, At(enemy), Selection());
  EXPECT_TRUE(gun.m_bLockedOn);
  EXPECT_FALSE(ship.isAttacking());
}

TEST_F(ShipWeaponsTest, TheWorldsWeaponStageRunsEveryAwakeShipsGuns) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 1000.0f});
  Mount(ship, NewType(WK_Fixed));
  Mount(ship, NewType(WK_Gimble));
  shipFireWeaponsAtTarget(ship, At(enemy), Selection());
  universe->simulate();
  EXPECT_EQ(Shots().size(), 2u);
  EXPECT_TRUE(ship.m_weaponsFiredLastTurn);
  universe->simulate();
  EXPECT_FALSE(ship.m_weaponsFiredLastTurn) << "no lock in this step";
}

// The pass reaches ahead in the awake list: fleets shorter and longer than its reach, ships
// without guns among them, and every gun still moves on exactly once a pass.
TEST_F(ShipWeaponsTest, TheWeaponStageShootsEveryGunOnceAPassWhateverTheFleetsSize) {
  Player us(0, 1);
  const float dt = universe->getTimeDelta();
  ASSERT_GT(dt, 0.0f);
  std::vector<std::pair<Weapon*, float>> guns;  // each gun and its burst timer as the passes move it
  for (int n = 1; n <= 20; ++n) {
    Ship& ship = Gunship(&us, {static_cast<float>(n) * 100.0f, 0.0f, 0.0f});
    for (int g = 0; g < n % 4; ++g) guns.emplace_back(&Mount(ship, NewType(g == 1 ? WK_AnimatedTurret : WK_Fixed)), 0.0f);
    ASSERT_EQ(universe->getAwakeSobsOfType(SobType::Ship).size(), static_cast<uint32_t>(n));
    Ship::weaponStage(*universe);
    for (auto& [gun, timer] : guns) {
      timer += dt;
      EXPECT_EQ(gun->m_burstTimer, timer) << n << " ships, gun " << gun->m_weaponIndex;
    }
  }
}

TEST_F(ShipWeaponsTest, QueriesCountOnlyTheActiveEnabledGuns) {
  Ship& ship = Gunship(nullptr, {});
  WeaponStatic& near = NewType(WK_Fixed);
  near.fireParameters.weaponFireRange = 1000.0f;
  WeaponStatic& special = NewType(WK_Fixed);
  special.activation = WA_Special;
  special.fireParameters.weaponFireRange = 9000.0f;
  Weapon& first = Mount(ship, near);
  Mount(ship, special);
  Mount(ship, NewType(WK_AnimatedTurret));
  EXPECT_EQ(shipGetMinActiveWeaponRange(ship), 1000.0f);
  EXPECT_EQ(shipGetMaxActiveWeaponRange(ship), 5000.0f);
  EXPECT_EQ(shipGetNumberOfWeaponsWithActivation(ship, WA_Special), 1);
  EXPECT_EQ(shipGetNumberOfWeaponsWithActivation(ship, WA_Normal), 2);
  shipSetEnableDisableWeapon(ship, "MOUNT", false);
  EXPECT_FALSE(first.m_enabled);
  EXPECT_EQ(shipGetMaxActiveWeaponRange(ship), 0.0f);
  EXPECT_EQ(shipGetWeaponWithID(ship, 2), ship.m_weapons[2]);
  EXPECT_EQ(shipGetWeaponWithID(ship, 3), nullptr);
}

}  // namespace
