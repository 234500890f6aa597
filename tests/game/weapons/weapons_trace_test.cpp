// Trace fixture "weapons": twenty gunships of two players crossing each other for 500 steps,
// each with a turret, a fixed gun and a gimbal that choose among the enemies, turn, pause,
// fire in bursts and check their line of fire; every gun's state and every shot is traced.

#include <gtest/gtest.h>

#include <cmath>

#include "support/dettrace.h"
#include "tests/game/weapons/gunship_fixture.h"

namespace {

using gunshiptest::kDegrees;
using gunshiptest::Shots;
using gunshiptest::WeaponWorld;

// Players alternate by index: even ships belong to one side and odd ships to the other, ten each.
// The start positions and the enemy loop both rely on this parity.
constexpr int kShips = 20;
constexpr int kSteps = 500;

class WeaponsTrace : public WeaponWorld {};

// Each step runs in a fixed order: move every ship, give every ship its targets, run the weapon
// stage, then record. Guns therefore decide from the same positions in every run.
TEST_F(WeaponsTrace, TraceShipsFiringAtMovingTargets) {
  Player a(0, 1), b(1, 1);
  WeaponStatic& turretType = NewType(WK_AnimatedTurret);
  turretType.fireTime = 0.7f;
  turretType.useVelocityPred = true;
  turretType.shootAtSecondaries = true;
  turretType.MinDeclination = -30.0f * kDegrees;
  turretType.MaxDeclination = 60.0f * kDegrees;
  turretType.AzimuthPerStep = 6.0f * kDegrees;
  // The sides start 3000 apart in x, so the turrets begin out of range and the run also covers
  // targets coming into reach.
  turretType.fireParameters.weaponFireRange = 2500.0f;
  WeaponStatic& fixedType = NewType(WK_Fixed);
  fixedType.fireTime = 0.25f;
  // Four shot intervals of 0.25 fit into a burst of 1.0, followed by a wait of 1.5.
  fixedType.burstFireTime = 1.0f;
  fixedType.burstWaitTime = 1.5f;
  fixedType.doLineOfFireCheck = true;
  WeaponStatic& gimbalType = NewType(WK_Gimble);
  gimbalType.fireTime = 2.0f;
  gimbalType.weaponFireType = WeaponFireType::InstantHit;
  gimbalType.cosMaxAngleFromNorm = std::cos(60.0f * kDegrees);

  std::vector<Ship*> ships;
  std::vector<vector3> velocity;
  for (int i = 0; i < kShips; ++i) {
    const bool west = i % 2 == 0;
    const float f = static_cast<float>(i);
    Ship& ship = Gunship(west ? &a : &b, {west ? -1500.0f : 1500.0f, f * 60.0f - 600.0f, f * 40.0f});
    Mount(ship, turretType);
    Mount(ship, fixedType);
    Mount(ship, gimbalType);
    ships.push_back(&ship);
    velocity.push_back({(west ? 1.0f : -1.0f) * (20.0f + f), std::sin(f) * 15.0f, std::cos(f * 0.5f) * 25.0f});
  }

  vr2test::DetTrace trace("weapons", "c222cad44dc7fd467f95f2531470f673");
  size_t shots = 0;
  for (int step = 0; step < kSteps; ++step) {
    universe->incrementFrameCount();
    trace.Step(static_cast<uint32_t>(step));
    // All ships move before any ship picks a target. In a single loop, ship 0 would measure
    // distances to enemies still at their previous positions.
    for (int i = 0; i < kShips; ++i) {
      Ship& ship = *ships[static_cast<size_t>(i)];
      ship.setPosition(ship.getPosition() + velocity[static_cast<size_t>(i)] * 0.1f);
      ship.setVelocity(velocity[static_cast<size_t>(i)]);
      ship.changedPosition();
    }
    // Every ship attacks the nearest enemy, with the other enemies as secondary targets.
    for (int i = 0; i < kShips; ++i) {
      Ship& ship = *ships[static_cast<size_t>(i)];
      Selection enemies;
      Ship* nearest = nullptr;
      float best = 0.0f;
      // Starts at 1 for an even ship and at 0 for an odd one, so steps of two visit only the other
      // side.
      for (int j = (i + 1) % 2; j < kShips; j += 2) {
        Ship* other = ships[static_cast<size_t>(j)];
        enemies.push_back(other);
        const float d = (other->getPosition() - ship.getPosition()).lengthSquared();
        // The null test lets the first enemy in, since no distance is below the initial 0. The
        // strict comparison keeps the lower index on a tie.
        if (nearest == nullptr || d < best) {
          nearest = other;
          best = d;
        }
      }
      shipFireWeaponsAtTarget(ship, WeaponTargetInfo(nearest, {0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                                     nearest->getPosition()),
                              enemies);
    }
    // Emptied each step; otherwise the running total and the trace would count earlier shots
    // again.
    Shots().clear();
    Ship::weaponStage(*universe);
    for (Ship* ship : ships) {
      for (Weapon* gun : ship->m_weapons) {
        trace.Add(gun->getAzimuthOffset());
        trace.Add(gun->getDeclinationOffset());
        trace.Add(gun->m_timeTillNextFire);
        trace.Add(gun->m_pauseBeforeFiring);
        // Two small states share one word, the burst state above the low eight bits: targeted 1
        // with burst state 2 gives 513.
        trace.Add(static_cast<uint32_t>(gun->m_isTargeted) | static_cast<uint32_t>(gun->m_burstState) << 8);
        trace.Add(gun->m_ActualTarget.m_sobID.getID());
      }
      trace.Add(ship->m_numberOfBlockedShots);
    }
    shots += Shots().size();
    for (const auto& shot : Shots()) {
      trace.Add(shot.target);
      trace.Add(shot.position);
    }
  }
  // Guards against a run in which the guns hardly fire and the trace covers little more than
  // movement.
  EXPECT_GT(shots, 100u);
}

}  // namespace
