// Ship types: defaults, race hashes, docking by race, reloads and the death-spawn lists.

#include <gtest/gtest.h>

#include "game/ships/advrigidbodycontroller.h"
#include "support/report_capture.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

using shiptest::ShipTest;

// An empty doBehaviour is enough to make the abstract base usable, since the test only asks
// whether a controller was made, not how it steers.
class FakeController : public AdvRigidBodyController {
 protected:
  void doBehaviour(float) override {}
};

TEST_F(ShipTest, ControllerTypeDecidesTheController) {
  DefineShip("Plain", "s.buildCost = 3");
  DefineShip("Flyer", "s.controllerType = 'Ship'");
  DefineShip("Odd", "s.controllerType = 'Frigate'");
  static int made = 0;
  // The counter is a static local so that the captureless lambda below can reach it. It keeps its
  // value if the test runs again in the same process, hence the reset.
  made = 0;
  static const Ship::ControllerForTests steering{[](Ship&, Ship::ControllerKind) -> AdvRigidBodyController* {
                                                  ++made;
                                                  return new FakeController;
                                                },
                                                [](Ship&) {}, [](Ship&, float) {}};
  Ship::setControllerForTests(&steering);

  EXPECT_EQ(Type("Plain")->m_controllerType, "Fighter");
  EXPECT_EQ(NewShip("Plain").getShipController(), nullptr);
  // A type name the ship does not know is treated like the default one: no controller, and the
  // factory is not even called, so made is still 0 below.
  EXPECT_EQ(NewShip("Odd").getShipController(), nullptr);
  EXPECT_EQ(made, 0);
  Ship& flyer = NewShip("Flyer");
  ASSERT_NE(flyer.getShipController(), nullptr);
  EXPECT_EQ(made, 1);
  ships.clear();  // the controller leaves its body before both go
}

TEST_F(ShipTest, RaceHashTakesTheFirstFourCharactersUpperCased) {
  // The first character lands in the highest byte: "Ab1-zz" gives 41 42 31 2D. Fewer than four
  // characters give 0, not a partly filled hash.
  struct Case {
    const char* name;
    uint32_t hash;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"ABCD", 0x41424344u},
      {"abcd_x", 0x41424344u},
      {"Ab1-zz", 0x4142312Du},
      {"\xE9tre", 0xE9545245u},  // only the letters a to z change
  };
  for (const Case& c : cases) EXPECT_EQ(ShipStatic::GenerateRaceHash(c.name), c.hash) << c.name;
  EXPECT_EQ(ShipStatic::GenerateRaceHash(nullptr), 0u);

  DefineShip("abcd_x", "");
  DefineShip("ABCD_y", "");
  DefineShip("xyz", "");
  EXPECT_EQ(Type("abcd_x")->m_raceHash, Type("ABCD_y")->m_raceHash);
  EXPECT_EQ(Type("xyz")->m_raceHash, 0u);
}

TEST_F(ShipTest, DockingByRaceIsSymmetric) {
  DefineShip("Kush_a", "");
  DefineShip("KUSH_b", "");
  DefineShip("Taii_a", "");
  DefineShip("Taii_free", "s.ignoreRaceWhenDocking = 1");
  DefineShip("ab", "");
  DefineShip("cd", "");
  // Names shorter than four characters hash to 0, so "ab" and "cd" count as one race and dock,
  // while "ab" and "Kush_a" differ. One side ignoring race is enough, whichever side asks.
  struct Case {
    const char* a;
    const char* b;
    bool docks;
  } cases[] = {
      {"Kush_a", "KUSH_b", true},  {"Kush_a", "Taii_a", false}, {"Kush_a", "Taii_free", true},
      {"ab", "cd", true},          {"ab", "Kush_a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Type(c.a)->CanDockWith(Type(c.b)), c.docks) << c.a << " " << c.b;
    EXPECT_EQ(Type(c.b)->CanDockWith(Type(c.a)), c.docks) << c.b << " " << c.a;
  }
  EXPECT_FALSE(Type("ab")->CanDockWith(nullptr));
}

TEST_F(ShipTest, AFailedReloadKeepsThePreviousType) {
  DefineShip("Keeper", "s.buildCost = 5\ns.buildTime = 7");
  ShipStatic* before = Type("Keeper");
  ASSERT_NE(before, nullptr);
  Ship& ship = NewShip("Keeper");

  // The script sets a value and then fails: nothing of it may reach the type.
  DefineShip("Keeper", "s.buildCost = 9\ns.buildTime = 'slow'");
  vr2test::ReportCapture capture;
  // The third argument makes the lookup read the definition again. On failure the old pointer
  // comes back with both old values, although buildCost = 9 ran before the bad buildTime.
  EXPECT_EQ(staticGet(SobType::Ship, "Keeper", true), before);
  EXPECT_EQ(before->m_buildCost, 5);
  EXPECT_EQ(before->m_buildTime, 7);
  EXPECT_EQ(ship.getStatic(), before);

  // A reload that loads refills the same object (what the script leaves alone stays).
  DefineShip("Keeper", "s.buildCost = 11");
  // Ships hold the pointer to their type, so a reload has to fill the existing object. The second
  // script does not name buildTime, so the 7 from the first load survives.
  EXPECT_EQ(staticGet(SobType::Ship, "Keeper", true), before);
  EXPECT_EQ(before->m_buildCost, 11);
  EXPECT_EQ(before->m_buildTime, 7);
}

TEST_F(ShipTest, DeathSpawnsAppendAndAReloadStartsThemAnew) {
  DefineShip("Wreck", "");
  ShipStatic* type = Type("Wreck");
  ASSERT_NE(type, nullptr);
  ShipStatic::spawnSalvage piece;
  piece.typeName = "Slvg_Chunk";
  piece.number = 2;
  ShipStatic::spawnDustCloud cloud;
  cloud.typeName = "Dust";
  vr2test::ReportCapture capture;  // neither type has a definition
  type->addSalvageToSpawnWhenDying(piece);
  // The same piece again is a second entry, as nothing filters duplicates.
  type->addSalvageToSpawnWhenDying(piece);
  type->addDustCloudToSpawnWhenDying(cloud);
  EXPECT_EQ(type->m_salvageSpawns.size(), 2u);
  EXPECT_EQ(type->m_dustCloudSpawns.size(), 1u);

  // Because adding only appends, a reload that kept the old entries would make the lists grow with
  // each pass.
  EXPECT_EQ(staticGet(SobType::Ship, "Wreck", true), type);
  EXPECT_TRUE(type->m_salvageSpawns.empty());
  EXPECT_TRUE(type->m_dustCloudSpawns.empty());
}

TEST_F(ShipTest, AMissingDefinitionGivesNoType) {
  vr2test::ReportCapture capture;
  EXPECT_EQ(Type("Nowhere"), nullptr);
}

}  // namespace
