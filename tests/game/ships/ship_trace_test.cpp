// Trace fixture "ships": 200 ships under overlapping modifiers for 300 steps. Each step runs the
// modifier phase in list order (every temporary factor reset, every ship's abilities cleared,
// then each ship applies its own work and an effect on the ships within a radius of it), moves
// the ships by their derived speeds and updates them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/dettrace.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

using shiptest::ShipTest;

constexpr int kShips = 200;
constexpr int kSteps = 300;
constexpr float kRadius = 600.0f;
constexpr float kDt = 0.1f;

// What ship i, as a source, does to each ship within the radius (itself included).
void ApplyEffect(int i, ModifierTarget& target) {
  MultiplierContainer& m = target.getMultipliers();
  if (i % 3 == 0) m.addTemporaryMultiplier(MT_MaxSpeed, 1.2f);
  if (i % 4 == 1) m.addTemporaryMultiplier(MT_Speed, 0.9f);
  if (i % 5 == 2) m.addTemporaryMultiplier(MT_ShieldRegenerationRate, 1.5f);
  if (i % 7 == 3) target.setTemporaryAbility(AB_Sensors, false);
  if (i % 11 == 4) target.setTemporaryAbility(AB_Harvest, true);
}

TEST_F(ShipTest, TraceShipsUnderModifiers) {
  DefineShip("Kush_Trace", "s.mainEngineMaxSpeed = 400\ns.visualRange = 3000");
  ShipStatic* type = Type("Kush_Trace");
  ASSERT_NE(type, nullptr);
  type->m_shieldMax[0] = 100.0f;
  type->m_shieldRechargeTime[0] = 20.0f;
  std::vector<Ship*> list;
  std::vector<vector3> direction;
  for (int i = 0; i < kShips; ++i) {
    Ship& ship = NewShip("Kush_Trace");
    const float f = static_cast<float>(i);
    ship.setPosition({static_cast<float>(i % 20) * 250.0f, static_cast<float>(i / 20) * 250.0f, 0.0f});
    vector3 d{std::cos(f * 0.7f), std::sin(f * 1.3f), std::cos(f * 0.3f) * 0.2f};
    d.Normalize();
    direction.push_back(d);
    if (i % 9 == 0) ship.takeDamageToShield(ShieldType::Bullet, 60.0f);
    if (i % 13 == 0) ship.m_disabledTime = 1.0f + 0.1f * f;
    list.push_back(&ship);
  }

  vr2test::DetTrace trace("ships");
  for (int step = 0; step < kSteps; ++step) {
    MultiplierContainer::cleanAllTemporaryMultipliers();
    for (Ship* ship : list) ship->removeTemporaryAbilities();
    for (int i = 0; i < kShips; ++i) {
      list[i]->applyMultipliersAndAbilities();
      const vector3 centre = list[i]->getPosition();
      for (Ship* other : list) {
        const vector3 d = other->getPosition() - centre;
        if (dot(d, d) < kRadius * kRadius) ApplyEffect(i, *other);
      }
    }
    trace.Step(static_cast<uint32_t>(step));
    for (int i = 0; i < kShips; ++i) {
      Ship& ship = *list[i];
      ship.setPosition(ship.getPosition() + direction[i] * (ship.getMainEngineMaxSpeed() * kDt));
      ship.update(kDt);
      uint32_t abilities = 0;
      for (int32_t a = 0; a < NUMBER_AbilityTypes; ++a)
        if (ship.isCurrentlyAble(static_cast<AbilityType>(a))) abilities |= 1u << a;
      trace.Add(ship.getPosition());
      trace.Add(ship.getMainEngineMaxSpeed());
      trace.Add(ship.getShield(ShieldType::Bullet));
      trace.Add(ship.getVisualRange());
      trace.Add(abilities);
    }
  }
  EXPECT_FALSE(trace.text().empty());
}

}  // namespace
