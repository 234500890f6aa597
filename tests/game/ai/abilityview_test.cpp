// The computer player's view of ships' subsystems and production hardpoints reads the ships'
// hardpoints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/cpuhelper.h"
#include "game/players/player.h"
#include "tests/game/ships/hardpoint_fixture.h"

namespace {

// Adds nothing to the hardpoint fixture; it gives these tests a suite name of their own.
class AbilityViewTest : public shiptest::HardPointTest {};

TEST_F(AbilityViewTest, SubsystemsAndProductionHardpointsComeFromTheHardpoints) {
  std::vector<VodJoint> joints{Joint("Root", "")};
  // The frame names must match those the ship's hardpoints are configured with below.
  for (const char* name : {"F0", "F1", "S0"}) AddFrame(joints, name, {0, 10, 5});
  models()["BUILDER"] = joints;
  DefineSubSystem("Factory", "t.maxhealth = 100");
  DefineSubSystem("Scanner", "t.maxhealth = 100");
  // F0 and F1 start empty and accept a Factory, while S0 has the Scanner as its default, so a new
  // ship carries one subsystem.
  DefineShip("BUILDER", "LoadModel(s)\n"
                        "StartShipHardPointConfig(s, 'F0', 'F0', 'System', 'Production', 'Damageable', '', 'Factory')\n"
                        "StartShipHardPointConfig(s, 'F1', 'F1', 'System', 'Production', 'Damageable', '', 'Factory')\n"
                        "StartShipHardPointConfig(s, 'S0', 'S0', 'System', 'Sensors', 'Damageable', 'Scanner')\n");
  ASSERT_NE(Type("BUILDER"), nullptr) << solLoadFailure();
  Player owner(0, 1);
  Ship& ship = NewShip("BUILDER", &owner);
  // Fills one of the two production hardpoints; the order checked below shows it is F0.
  ASSERT_NE(ship.getHardPointManager().buildSubSystem(Id("Factory")), nullptr);
  const CpuAbilityView& view = cpuAbilityView();
  // Hardpoints are counted, not what is mounted: F1 is still empty and counts.
  EXPECT_EQ(view.productionHardpoints(ship), 2);
  Selection mounted;
  view.subSystemsOf(ship, mounted);
  // Stops the test here on a wrong size, before mounted[0] and mounted[1] are read.
  ASSERT_EQ(mounted.size(), 2u) << "the factory and the default scanner";
  // Hardpoint order: the factory on F0, then the scanner on S0.
  EXPECT_STREQ(view.subSystemTypeName(*mounted[0]), "FACTORY");
  EXPECT_TRUE(view.onProductionHardpoint(*mounted[0]));
  EXPECT_STREQ(view.subSystemTypeName(*mounted[1]), "SCANNER");
  // The scanner sits on a Sensors hardpoint, so being mounted isn't enough.
  EXPECT_FALSE(view.onProductionHardpoint(*mounted[1]));
  // A ship is no subsystem.
  EXPECT_STREQ(view.subSystemTypeName(ship), "");
  EXPECT_FALSE(view.onProductionHardpoint(ship));
  // A ship without hardpoints.
  DefineShip("PLAIN", "");
  Ship& plain = NewShip("PLAIN", &owner);
  Selection none;
  view.subSystemsOf(plain, none);
  EXPECT_EQ(view.productionHardpoints(plain), 0);
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
