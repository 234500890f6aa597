// The aiming kinds: the turret's turning, wrapping, limits and return home; the cones of
// fixed and gimballed guns.

#include <gtest/gtest.h>

#include <random>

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

// The weapon's idle step turns a turret home, whether the turret was made for a ship or by a
// load (whose object is made before its chunk is read).
TEST_F(WeaponKindsTest, AnIdleStepTurnsATurretHomeHoweverItWasMade) {
  Ship& ship = Gunship(nullptr, {});
  WeaponStatic& type = NewType(WK_AnimatedTurret);
  auto& made = Mount<WeaponAnimatedTurret>(ship, type);
  WeaponAnimatedTurret loaded(static_cast<SaveGameData*>(nullptr));
  loaded.m_owner = &ship;
  loaded.bindStatics(&type, mounts.back().get());
  for (WeaponAnimatedTurret* turret : {&made, &loaded}) {
    turret->m_azimuthOffset = 30.0f * kDegrees;
    EXPECT_FALSE(turret->shoot(0.1f));
    EXPECT_NEAR(turret->m_azimuthOffset, 25.0f * kDegrees, 1e-5f) << (turret == &made ? "made" : "loaded");
  }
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

// The reach tests place the mount once and share it between the range test and the lead. The
// reference composes the weapon's own queries the way each test read before: the range from a
// freshly placed mount, the point in the rest frame from the record. Same answers, the same
// aimed directions and angles bit for bit, over a fixed-seed field of moving, rotated and dead
// targets aimed off centre and near the range's bound, from rotated owners on offset and turned
// mounts, with the lead on and off.
TEST_F(WeaponKindsTest, TheReachTestsAnswerAsTheirComposedQueries) {
  const struct {
    const char* name;
    WeaponKind kind;
    bool lead;
    bool offsetMount;
  } kCases[] = {
      {"fixed", WK_Fixed, false, false},       {"fixed leading", WK_Fixed, true, true},
      {"gimbal", WK_Gimble, false, true},      {"gimbal leading", WK_Gimble, true, true},
      {"turret", WK_AnimatedTurret, false, true}, {"turret leading", WK_AnimatedTurret, true, true},
      {"turret centred", WK_AnimatedTurret, true, false},
  };
  Player us(0, 1), them(1, 1);
  std::mt19937 random(6602);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  auto turn = [&] {
    matrix3 x, y, z;
    x.MakeRotateX(3.0f * unit(random));
    y.MakeRotateY(3.0f * unit(random));
    z.MakeRotateZ(3.0f * unit(random));
    return x * y * z;
  };
  std::vector<Ship*> field;
  for (int i = 0; i < 24; ++i) field.push_back(&Gunship(&them, {}));
  for (const auto& c : kCases) {
    Ship& ship = Gunship(&us, {100.0f * unit(random), 100.0f * unit(random), 100.0f * unit(random)});
    ship.setCoordSys(turn());
    WeaponStatic& type = NewType(c.kind);
    type.weaponFireType = WeaponFireType::InstantHit;  // no loading: every call tests
    type.useVelocityPred = c.lead;
    type.MinAzimuth = -100.0f * kDegrees;
    type.MaxAzimuth = 120.0f * kDegrees;
    type.MinDeclination = -20.0f * kDegrees;
    type.MaxDeclination = 60.0f * kDegrees;
    Weapon& gun = Mount(ship, type);
    ASSERT_EQ(gun.usesVelocityPrediction(), c.lead) << c.name;
    if (c.offsetMount) {
      mounts.back()->position = {12.0f, -7.0f, 30.0f};
      mounts.back()->restFrame = turn();
      mounts.back()->latitudePivot = {0.0f, 3.0f, 1.5f};
    }
    const float range = type.fireParameters.weaponFireRange;
    for (int round = 0; round < 200; ++round) {
      Ship& target = *field[static_cast<size_t>(round) % field.size()];
      const vector3 mount = gun.getWSPosition();
      vector3 at{unit(random), unit(random), unit(random)};
      at.Normalize();
      // Inside, on and just past the bound, or anywhere within twice the range.
      const float reach[] = {0.5f * range, range, std::nextafter(range, 2.0f * range), 2.0f * range * std::fabs(unit(random))};
      target.setPosition(mount + at * reach[round % 4]);
      target.setCoordSys(turn());
      target.setVelocity({300.0f * unit(random), 300.0f * unit(random), 300.0f * unit(random)});
      target.changedPosition();
      target.setDead(round % 13 == 5);
      const vector3 local = round % 3 == 0 ? vector3::zero : vector3{40.0f * unit(random), 40.0f * unit(random), 40.0f * unit(random)};
      const WeaponTargetInfo record(&target, local, vector3::zero, target.getPosition());

      const bool alive = !target.isDead();
      EXPECT_EQ(record.getWSTargetPosition(gun, gun.getWSPosition()), record.getWSTargetPosition(gun)) << c.name << " round " << round;
      const vector3 rest = gun.getTargetInGunRestCoords(record);
      EXPECT_EQ(gun.getPointInGunRestCoords(record.getWSTargetPosition(gun)), rest) << c.name << " round " << round;
      if (c.kind == WK_AnimatedTurret) {
        auto& turret = dynamic_cast<WeaponAnimatedTurret&>(gun);
        float azimuth = 0.0f, declination = 0.0f;
        turret.getAnglesToTarget(record, azimuth, declination);
        const bool expected = alive && Weapon::inRange(record.m_rangeTarget, gun.getWSPosition(), range, true) &&
                              azimuth >= type.MinAzimuth && azimuth <= type.MaxAzimuth &&
                              declination >= type.MinDeclination && declination <= type.MaxDeclination;
        EXPECT_EQ(turret.canReachTarget(record), expected) << c.name << " round " << round;
      } else {
        vector3 direction = rest;
        direction.Normalize();
        const bool inCone = Weapon::inRange(record.m_rangeTarget, gun.getWSPosition(), range, false) &&
                            direction.z >= type.cosMaxAngleFromNorm;
        EXPECT_EQ(gun.canReachTarget(record), alive && inCone) << c.name << " round " << round;
        auto& fixed = dynamic_cast<WeaponFixed&>(gun);
        fixed.m_ActualTarget = record;
        fixed.aimAtCurrentTarget();
        EXPECT_EQ(fixed.m_isTargeted, inCone ? 1 : 0) << c.name << " round " << round;
        if (c.kind == WK_Gimble && inCone) {
          EXPECT_EQ(dynamic_cast<WeaponGimble&>(gun).m_cachedAim, direction) << c.name << " round " << round;
        }
      }
      target.setDead(false);
    }
  }
}

}  // namespace
