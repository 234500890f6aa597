// A ship's derived statistics: multipliers on speeds, sensors, resources and hyperspace.

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/ships/ship_fixture.h"

namespace {

using shiptest::ShipTest;

// The three top speeds come first, then accelerations and brakes; the i < 3 test in the next test
// relies on this order.
void Speeds(const Ship& s, std::vector<float>& out) {
  out = {s.getThrusterMaxSpeed(), s.getMainEngineMaxSpeed(), s.getRotationMaxSpeed(), s.getThrusterAccel(),
         s.getMainEngineAccel(),  s.getRotationAccel(),      s.getThrusterBrake(),    s.getMainEngineBrake(),
         s.getRotationBrake()};
}

TEST_F(ShipTest, SpeedScalesEverythingAndMaxSpeedOnlyTheTopSpeeds) {
  DefineShip("Scout", "");
  Ship& ship = NewShip("Scout");
  std::vector<float> base, scaled;
  Speeds(ship, base);
  ASSERT_EQ(base.size(), 9u);

  // Halving a float is exact, so the comparisons below can ask for equality instead of a
  // tolerance.
  ship.getMultipliers().setBaseMultiplier(MT_Speed, 0.5f);
  Speeds(ship, scaled);
  for (size_t i = 0; i < base.size(); ++i) EXPECT_EQ(scaled[i], base[i] * 0.5f) << i;

  // Speed goes back to 1 first, or its factor would mix with that of MaxSpeed.
  ship.getMultipliers().setBaseMultiplier(MT_Speed, 1.0f);
  ship.getMultipliers().setBaseMultiplier(MT_MaxSpeed, 0.5f);
  Speeds(ship, scaled);
  for (size_t i = 0; i < base.size(); ++i) EXPECT_EQ(scaled[i], i < 3 ? base[i] * 0.5f : base[i]) << i;
  // 0.5 (the formation's speed tuning) x 0.5 x the main engine's speed.
  EXPECT_EQ(ship.getMaxSpeedWithFormation(), 0.25f * Type("Scout")->m_mainEngineMaxSpeed);
}

// Records each switch of the effect in order, so a repeated "on" would show up as an extra entry.
// It outlives the test, which therefore clears it first.
std::vector<bool> g_fullEffect;

TEST_F(ShipTest, CrossingEightyPercentSwitchesTheFullEffectOnce) {
  g_fullEffect.clear();
  ShipsUpCalls hooks;
  hooks.effect = [](Ship&, Ship::Effect e, bool on) {
    if (e == Ship::Effect::FullResources) g_fullEffect.push_back(on);
  };
  setShipsUpCalls(hooks);
  DefineShip("Collector", "addAbility(s, 'Harvest', 1, 100, 4, 0)");
  Ship& ship = NewShip("Collector");
  // The ability's capacity of 100 becomes 150 here, while the collection rate of 4 is left alone.
  ship.getMultipliers().setBaseMultiplier(MT_ResourceCapacity, 1.5f);
  EXPECT_EQ(ship.getResourceCapacity(), 150);
  EXPECT_EQ(ship.getResourceCollectionRate(), 4.0f);

  // The threshold is 80 percent of the ability's own 100, not of the multiplied 150, which would
  // put it at 120. So 81 switches the effect on, and 111 does not repeat it.
  ship.increaseResources(Ship::RU::fromInt(80), PRT_Harvest);  // exactly 80 is not above it
  EXPECT_TRUE(g_fullEffect.empty());
  ship.increaseResources(Ship::RU::fromInt(1), PRT_Harvest);
  ship.increaseResources(Ship::RU::fromInt(30), PRT_Harvest);
  EXPECT_EQ(g_fullEffect, std::vector<bool>{true});
  // 111 - 40 = 71 falls back below the threshold and gives the single "off".
  ship.decreaseResources(Ship::RU::fromInt(40));
  EXPECT_EQ(g_fullEffect, (std::vector<bool>{true, false}));
  EXPECT_EQ(ship.getResources().whole(), 71);
  EXPECT_EQ(ship.getLastResourceTypeCollected(), PRT_Harvest);
}

TEST_F(ShipTest, HyperspaceCostsClampAndAMinimumAboveTheMaximumIsPaid) {
  DefineShip("Plain", "");
  EXPECT_EQ(NewShip("Plain").getHyperspaceCost(1000.0f), 0.0f);  // no hyperspace data
  EXPECT_EQ(NewShip("Plain").getResourceCapacity(), 0);
  // Cost factor 2, maximum 300, minimum 50, recovery 4 s, transit 6 s.
  DefineShip("Jumper", "addAbility(s, 'HyperSpaceCommand', 1, 2, 300, 50, 4, 6)");
  DefineShip("Dear", "addAbility(s, 'HyperSpaceCommand', 1, 2, 300, 400, 4, 6)");
  Ship& ship = NewShip("Jumper");
  // Distance 1000 costs 200, inside the bounds; 100 would cost less than the minimum and is raised
  // to 50; 5000 is cut to the maximum of 300.
  struct Case {
    float distance, cost;
  } cases[] = {{100.0f, 50.0f}, {1000.0f, 200.0f}, {5000.0f, 300.0f}};
  for (const Case& c : cases) EXPECT_EQ(ship.getHyperspaceCost(c.distance), c.cost) << c.distance;
  ship.getMultipliers().setBaseMultiplier(MT_HyperspaceCost, 0.5f);
  EXPECT_EQ(ship.getHyperspaceCost(1000.0f), 100.0f);
  // The time multiplier stretches the transit, 6 x 2 = 12, but not the recovery.
  ship.getMultipliers().setBaseMultiplier(MT_HyperspaceTime, 2.0f);
  EXPECT_EQ(ship.getHyperspaceTransitTime(), 12.0f);
  EXPECT_EQ(ship.getHyperspaceRecoveryTime(), 4.0f);

  Ship& dear = NewShip("Dear");
  // The minimum has the last word: even a distance whose cost is cut to 300 is raised to 400
  // again.
  EXPECT_EQ(dear.getHyperspaceCost(10.0f), 400.0f);
  EXPECT_EQ(dear.getHyperspaceCost(100000.0f), 400.0f);
}

TEST_F(ShipTest, AGateAbortDamagesByTheMaximumHealth) {
  // Transit 3 s, abort damage a quarter of the maximum health.
  DefineShip("Gated", "s.maxhealth = 400\naddAbility(s, 'HyperSpaceViaGateCommand', 1, 3, 0.25, 0)");
  Ship& ship = NewShip("Gated");
  ship.getMultipliers().setBaseMultiplier(MT_MaxHealth, 2.0f);
  // The current health is lifted to the doubled maximum, 400 x 2. The abort then takes 0.25 x 800
  // = 200, leaving 600; a quarter of the unmultiplied 400 would leave 700.
  ship.forceCurrentHealthTo(800.0f);
  EXPECT_EQ(ship.getMaxHealth(), 800.0f);
  EXPECT_EQ(ship.getGateTransitTime(), 3.0f);
  ship.takeDamageFromGateAbort();
  EXPECT_EQ(ship.getCurrentHealth(), 600.0f);
}

}  // namespace
