// The aiming kinds: the turret's turning, wrapping, limits and return home; the cones of
// fixed and gimballed guns.

#include <gtest/gtest.h>

#include "tests/game/weapons/gunship_fixture.h"

namespace {

using gunshiptest::kDegrees;
using gunshiptest::WeaponWorld;

class WeaponKindsTest : public WeaponWorld {};

TEST_F(WeaponKindsTest, AFullTurnTurretTurnsTheShortWayThroughTheBack) {
  auto& turret = Mount<WeaponAnimatedTurret>(Gunship(nullptr, {}), NewType(WK_AnimatedTurret));
  ASSERT_TRUE(turret.m_bThreeSixty);
  turret.m_azimuthOffset = 170.0f * kDegrees;
  int steps = 0;
  while (!turret.moveAzimuthTo(-170.0f * kDegrees, 6.0f * kDegrees)) {
    ++steps;
    EXPECT_GT(std::fabs(turret.m_azimuthOffset), 169.0f * kDegrees) << "never through the front";
    ASSERT_LT(steps, 10);
  }
  EXPECT_EQ(steps, 3);  // 176, -178, -172, then -170
  EXPECT_NEAR(turret.m_azimuthOffset, -170.0f * kDegrees, 1e-5f);
}

TEST_F(WeaponKindsTest, ALimitedTurretStopsAtItsLimitAndRejectsTargetsBeyond) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  WeaponStatic& type = NewType(WK_AnimatedTurret);
  type.MinAzimuth = -90.0f * kDegrees;
  type.MaxAzimuth = 90.0f * kDegrees;
  type.AzimuthPerStep = 40.0f * kDegrees;
  auto& turret = Mount<WeaponAnimatedTurret>(ship, type);
  ASSERT_FALSE(turret.m_bThreeSixty);
  turret.m_azimuthOffset = 60.0f * kDegrees;
  EXPECT_FALSE(turret.moveAzimuthTo(120.0f * kDegrees, type.AzimuthPerStep));
  EXPECT_NEAR(turret.m_azimuthOffset, 90.0f * kDegrees, 1e-5f);
  // Within one step of 120 degrees before the step: arrival, and the clamp holds it at 90.
  EXPECT_TRUE(turret.moveAzimuthTo(120.0f * kDegrees, type.AzimuthPerStep));
  EXPECT_NEAR(turret.m_azimuthOffset, 90.0f * kDegrees, 1e-5f);

  // A target 120 degrees round (azimuth is minus the angle from +Z towards +X).
  Ship& target = Gunship(&them, {-1000.0f * std::sin(120.0f * kDegrees), 0.0f, 1000.0f * std::cos(120.0f * kDegrees)});
  float azimuth = 0.0f, declination = 0.0f;
  turret.getAnglesToTarget(At(target), azimuth, declination);
  EXPECT_NEAR(azimuth, 120.0f * kDegrees, 1e-4f);
  EXPECT_NEAR(declination, 0.0f, 1e-3f);
  EXPECT_FALSE(turret.canReachTarget(At(target)));
  type.trackOutOfArc = false;
  EXPECT_FALSE(turret.lockOn(At(target), Selection()));
  type.trackOutOfArc = true;
  EXPECT_TRUE(turret.lockOn(At(target), Selection())) << "tracking out of arc keeps it";
}

TEST_F(WeaponKindsTest, ATurretAimsItsMuzzleAtTheTarget) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& target = Gunship(&them, {300.0f, 400.0f, 0.0f});
  WeaponStatic& type = NewType(WK_AnimatedTurret);
  type.AzimuthPerStep = type.DeclinationPerStep = 180.0f * kDegrees;
  auto& turret = Mount<WeaponAnimatedTurret>(ship, type);
  turret.m_ActualTarget = At(target);
  turret.aimAtCurrentTarget();
  EXPECT_EQ(turret.m_isTargeted, 1);
  vector3 muzzle, direction;
  turret.getWorldSpaceMuzzle(muzzle, direction);
  EXPECT_NEAR(direction.x, 0.6f, 1e-5f);
  EXPECT_NEAR(direction.y, 0.8f, 1e-5f);
  EXPECT_NEAR(direction.z, 0.0f, 1e-5f);

  // Reaching the azimuth but not yet the declination is not on target.
  type.DeclinationPerStep = 1.0f * kDegrees;
  turret.m_azimuthOffset = turret.m_declinationOffset = 0.0f;
  turret.aimAtCurrentTarget();
  EXPECT_EQ(turret.m_isTargeted, 0);
}

TEST_F(WeaponKindsTest, AnIdleTurretReturnsHomeAtHalfSpeed) {
  auto& turret = Mount<WeaponAnimatedTurret>(Gunship(nullptr, {}), NewType(WK_AnimatedTurret));
  turret.m_azimuthOffset = 30.0f * kDegrees;
  turret.m_declinationOffset = -4.0f * kDegrees;
  turret.MoveToHomePosition();
  EXPECT_NEAR(turret.m_azimuthOffset, 25.0f * kDegrees, 1e-5f);
  EXPECT_NEAR(turret.m_declinationOffset, 0.0f, 1e-6f);
  for (int i = 0; i < 5; ++i) turret.MoveToHomePosition();
  EXPECT_NEAR(turret.m_azimuthOffset, 0.0f, 1e-6f);
}

TEST_F(WeaponKindsTest, FixedAndGimballedGunsFireInsideTheirCone) {
  Player us(0, 1), them(1, 1);
  Ship& ship = Gunship(&us, {});
  Ship& inside = Gunship(&them, {100.0f, 0.0f, 1000.0f});   // about 6 degrees off
  Ship& outside = Gunship(&them, {1000.0f, 0.0f, 1000.0f});  // 45 degrees off
  for (WeaponKind kind : {WK_Fixed, WK_Gimble}) {
    WeaponStatic& type = NewType(kind);
    type.weaponFireType = WeaponFireType::InstantHit;
    Weapon& gun = Mount(ship, type);
    EXPECT_TRUE(gun.canReachTarget(At(inside))) << kind;
    EXPECT_FALSE(gun.canReachTarget(At(outside))) << kind;
    // A loading projectile gun accepts any target.
    type.weaponFireType = WeaponFireType::Bullet;
    gun.m_timeTillNextFire = 0.5f;
    EXPECT_TRUE(gun.canReachTarget(At(outside))) << kind;
  }
  // The gimbal keeps pointing where it was last on target.
  WeaponStatic& type = NewType(WK_Gimble);
  type.weaponFireType = WeaponFireType::InstantHit;
  auto& gimbal = Mount<WeaponGimble>(ship, type);
  gimbal.m_ActualTarget = At(inside);
  gimbal.aimAtCurrentTarget();
  EXPECT_EQ(gimbal.m_isTargeted, 1);
  const vector3 aim = gimbal.m_cachedAim;
  EXPECT_GT(aim.x, 0.09f);
  gimbal.m_ActualTarget = At(outside);
  gimbal.aimAtCurrentTarget();
  EXPECT_EQ(gimbal.m_isTargeted, 0);
  EXPECT_EQ(gimbal.m_cachedAim, aim);
  vector3 muzzle, direction, up;
  gimbal.getWorldSpaceMuzzle(muzzle, direction, up);
  EXPECT_NEAR(direction.x, aim.x, 1e-6f);
  EXPECT_NEAR(dot(up, direction), 0.0f, 1e-5f);
}

}  // namespace
