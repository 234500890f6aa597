// The hyperspace manager: jumps on and off the map, their stops at inhibitors (ships and map
// volumes), their arrivals, the inhibitor set, the jump price and the effects.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ships/hyperspaceinhibitor.h"
#include "game/world/sob/volume.h"
#include "tests/game/commands/hyperspace_fixture.h"

namespace squadtest {
namespace {

using HyperspaceManagerTest = HyperspaceTest;

// Both squadrons have no time to spend in transit, so a single update must end both jumps without
// applying any travel.
TEST_F(HyperspaceManagerTest, ATransitTimeOfZeroComesOutAtTheNextStepUnmoved) {
  StatusLog log;
  // The squadron's own idle command is no hyperspace command: transit time 0.
  Squadron* idle = Jumper(0, vector3(0.0f, 0.0f, 0.0f), "idle");
  // A hyperspace command of transit 0 towards a far point: its speed is never used.
  Squadron* quick = Jumper(0, vector3(5000.0f, 0.0f, 0.0f), "quick");
  // The destination lies 85000 units beyond the start along z, so even one step of movement would
  // show in the exact position check below.
  FakeJump* jump = Order(quick, vector3(5000.0f, 0.0f, 90000.0f), 0.0f);
  ASSERT_NE(jump, nullptr);
  for (Squadron* squadron : {idle, quick}) ASSERT_TRUE(manager()->hyperspaceSquadron(squadron));
  EXPECT_TRUE(idle->isInHyperspace());
  EXPECT_TRUE(idle->isSleeping());
  // Each squadron gets a group of its own, even when two enter in the same step.
  EXPECT_EQ(manager()->groups().size(), 2u);
  manager()->update(0.1f);
  EXPECT_TRUE(manager()->groups().empty());
  EXPECT_EQ(idle->getPositionDtrm(), vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(quick->getPositionDtrm(), vector3(5000.0f, 0.0f, 0.0f));
  for (Squadron* squadron : {idle, quick}) {
    EXPECT_FALSE(squadron->isInHyperspace());
    EXPECT_FALSE(squadron->isSleeping());
  }
  // Only the second squadron carries a FakeJump, so its counter sees one exit, while the log holds
  // kind 2 once for each squadron that came out.
  EXPECT_EQ(jump->m_exits, 1u);
  EXPECT_EQ(log.kinds, (std::vector<int32_t>{2, 2}));
}

// The group moves by a fixed velocity per update until the transit time is used up. Coming out
// takes one update more than the travel itself.
TEST_F(HyperspaceManagerTest, AJumpTravelsItsDistanceInItsTransitTime) {
  Squadron* squadron = Jumper(0, vector3(0.0f, 0.0f, 0.0f));
  FakeJump* jump = Order(squadron, vector3(1000.0f, 0.0f, 0.0f), 10.0f);
  ASSERT_NE(jump, nullptr);
  manager()->hyperspaceSquadron(squadron);
  ASSERT_EQ(manager()->groups().size(), 1u);
  // The velocity is the distance covered in one step of 0.1 s, not in a second: 1000 units over 10
  // s is 100 steps, so 10 units a step.
  EXPECT_EQ(manager()->groups().front()->velocity, vector3(10.0f, 0.0f, 0.0f));
  for (int step = 1; step <= 5; ++step) {
    manager()->update(0.1f);
    // The squadron's own position follows the group while it is in transit: x is 10 after the
    // first update and 50 after the fifth.
    EXPECT_NEAR(squadron->getPositionDtrm().x, 10.0f * static_cast<float>(step), 1e-3f);
  }
  EXPECT_TRUE(squadron->isInHyperspace());
  // 100 steps of 0.1 s use up 10 s; the next step brings the squadron out at the destination.
  for (int step = 6; step <= 101; ++step) manager()->update(0.1f);
  EXPECT_FALSE(squadron->isInHyperspace());
  // The update that ends the jump adds no further travel, or x would be near 1010. The tolerance
  // leaves room for rounding summed over a hundred additions.
  EXPECT_NEAR(squadron->getPositionDtrm().x, 1000.0f, 0.05f);
  EXPECT_EQ(jump->m_exits, 1u);
}

// The transit time is not zero here, but the distance is. Finding a direction by dividing by that
// length would give NaN, which would then spread into the positions, so the velocity has to be
// exactly zero.
TEST_F(HyperspaceManagerTest, ADestinationWhereTheSquadronStandsGivesNoVelocity) {
  Squadron* squadron = Jumper(0, vector3(7.0f, 8.0f, 9.0f));
  ASSERT_NE(Order(squadron, vector3(7.0f, 8.0f, 9.0f), 3.0f), nullptr);
  manager()->hyperspaceSquadron(squadron);
  const vector3 velocity = manager()->groups().front()->velocity;
  EXPECT_EQ(velocity, vector3::zero);
  // Tests for NaN directly, so the result does not hang on how vector3 compares such values.
  EXPECT_FALSE(std::isnan(velocity.x));
}

// An inhibitor in the way ends the jump early, at the edge of its sphere. The command is told of a
// drop instead of an exit, and the whole squadron is set down with its shape kept.
TEST_F(HyperspaceManagerTest, AJumpThroughAnEnemyInhibitorStopsAtItsSphere) {
  StatusLog log;
  Ship& inhibitor = InhibitorShip(1, vector3(500.0f, 0.0f, 0.0f));
  // The ship is already in the manager's set when the fixture returns it. Its sphere has a radius
  // of 100, so with the centre at 500 the jump meets it at 400.
  EXPECT_EQ(manager()->getInhibitors().count(inhibitor.getSobID()), 1u);
  Squadron* squadron = Jumper(0, vector3(0.0f, 0.0f, 0.0f));
  // More formations: the others keep their offsets from the first where the jump stops.
  squadron->FormFormations(2);
  ASSERT_GE(squadron->getFormations().size(), 2u);
  std::vector<vector3> offsets;
  // Starts at 1 because the first formation is the reference. The offsets are taken before the
  // jump so they can be compared after the stop.
  for (size_t f = 1; f < squadron->getFormations().size(); ++f) {
    Formation* other = squadron->getFormations()[f];
    other->setPosition(vector3(0.0f, 50.0f * static_cast<float>(f), 0.0f));
    other->setShipsToInitialPositions();
    offsets.push_back(other->getPosition() - squadron->getMainFormation()->getPosition());
  }
  FakeJump* jump = Order(squadron, vector3(1000.0f, 0.0f, 0.0f), 1.0f);
  ASSERT_NE(jump, nullptr);
  manager()->hyperspaceSquadron(squadron);
  // 100 units a step: the fourth step (300 to 400) reaches the sphere at 400.
  for (int step = 0; step < 4; ++step) manager()->update(0.1f);
  EXPECT_TRUE(manager()->groups().empty());
  EXPECT_FALSE(squadron->isInHyperspace());
  EXPECT_NEAR(squadron->getMainFormation()->getPosition().x, 400.0f, 1e-2f);
  for (size_t f = 1; f < squadron->getFormations().size(); ++f) {
    const vector3 kept = squadron->getFormations()[f]->getPosition() - squadron->getMainFormation()->getPosition();
    EXPECT_NEAR(kept.x, offsets[f - 1].x, 1e-3f);
    EXPECT_NEAR(kept.y, offsets[f - 1].y, 1e-3f);
  }
  // A stop and a normal arrival reach the command by different calls, and just one of them is made
  // for a jump.
  EXPECT_EQ(jump->m_drops, 1u);
  EXPECT_EQ(jump->m_exits, 0u);
  for (Sob* ship : squadron->getShips()) EXPECT_FLOAT_EQ(ship->getShipPtr()->getCurrentHealth(), 300.0f);
  // Kind 3 reports a stop at an inhibitor, where a normal arrival reports kind 2. It comes once
  // for the squadron, not once per formation.
  EXPECT_EQ(log.kinds, (std::vector<int32_t>{3}));
  EXPECT_EQ(log.squadrons, (std::vector<Squadron*>{squadron}));
}

// Which inhibitors stop a jump of the first player from the origin along +x by 1000.
TEST_F(HyperspaceManagerTest, WhatBlocksAJumpAndWhere) {
  // One row sets up a single inhibitor of radius 100. At 600 on the path it stops the jump at 600
  // - 100 = 500; 150 to the side it misses; at 50 it already encloses the origin, so the stop is
  // the start itself, 0.
  struct Case {
    const char* what;
    int owner;          // of the inhibitor ship
    const char* type;   // ship type, or null for none
    vector3 at;         // where the inhibitor stands
    bool blocked;
    // Read only when blocked is true; the other rows hold 0 as a filler.
    float stopX;
  } cases[] = {
      {"an enemy on the path", 1, "Inhibitor", vector3(600.0f, 0.0f, 0.0f), true, 500.0f},
      {"an enemy beside the path", 1, "Inhibitor", vector3(600.0f, 150.0f, 0.0f), false, 0.0f},
      {"an enemy around the start", 1, "Inhibitor", vector3(50.0f, 0.0f, 0.0f), true, 0.0f},
      {"the player's own", 0, "Inhibitor", vector3(600.0f, 0.0f, 0.0f), false, 0.0f},
      {"an ally's", 2, "Inhibitor", vector3(600.0f, 0.0f, 0.0f), false, 0.0f},
      {"an enemy whose ability is off", 1, "Dormant", vector3(600.0f, 0.0f, 0.0f), false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ship& ship = InhibitorShip(c.owner, c.at, c.type);
    // Starts at a value no row expects, so a blocked test that failed to write the stop would be
    // noticed.
    vector3 stop(-1.0f, -1.0f, -1.0f);
    const bool can = manager()->canHyperspace(vector3::zero, vector3(1000.0f, 0.0f, 0.0f), stop, PlayerAt(0));
    EXPECT_EQ(can, !c.blocked);
    if (c.blocked) {
      EXPECT_NEAR(stop.x, c.stopX, 1e-2f);
    }
    // The ship stays in the world, so its entry has to go before the next row. Otherwise the first
    // row's enemy would go on blocking the rows that expect a free path.
    manager()->removeInhibitor(ship.getSobID());
  }
}

// With several inhibitors on the path, the crossing nearest the start counts: 800 - 100 = 700 for
// the ship, 400 - 50 = 350 for the volume. Volumes enter and leave the same set as ships through
// setHyperspaceable.
TEST_F(HyperspaceManagerTest, TheNearerOfTwoCrossingsDecidesAndVolumesBlockOnlyWhenSwitchedOff) {
  InhibitorShip(1, vector3(800.0f, 0.0f, 0.0f));
  auto* field = new Sphere("Field", vector3(400.0f, 0.0f, 0.0f), 50.0f, false);
  universe->addAwakeSob(field);
  vector3 stop;
  // The volume lets jumps pass: the ship's sphere at 700 stops it.
  EXPECT_FALSE(manager()->canHyperspace(vector3::zero, vector3(1000.0f, 0.0f, 0.0f), stop, PlayerAt(0)));
  EXPECT_NEAR(stop.x, 700.0f, 1e-2f);
  // Switched off, the nearer volume decides, whoever jumps.
  field->setHyperspaceable(false);
  EXPECT_EQ(manager()->getInhibitors().count(field->getSobID()), 1u);
  // Player 1 owns the inhibitor ship, which therefore lets that player pass. The volume has no
  // such exception and stops both at 350.
  for (int player : {0, 1}) {
    EXPECT_FALSE(manager()->canHyperspace(vector3::zero, vector3(1000.0f, 0.0f, 0.0f), stop, PlayerAt(player)));
    EXPECT_NEAR(stop.x, 350.0f, 1e-2f);
  }
  field->setHyperspaceable(true);
  // Switching the volume back on takes it out of the set at once, so the ship's crossing at 700
  // decides again.
  EXPECT_EQ(manager()->getInhibitors().count(field->getSobID()), 0u);
  EXPECT_FALSE(manager()->canHyperspace(vector3::zero, vector3(1000.0f, 0.0f, 0.0f), stop, PlayerAt(0)));
  EXPECT_NEAR(stop.x, 700.0f, 1e-2f);
}

// The set holds ids, not pointers, so an entry can outlive its ship. Deleting the ship does not
// shrink the set; the next path test finds the dead id, ignores it and erases it.
TEST_F(HyperspaceManagerTest, ADeadInhibitorLeavesTheSetDuringTheNextTest) {
  Ship* ship = &InhibitorShip(1, vector3(500.0f, 0.0f, 0.0f));
  const SobID id = ship->getSobID();
  // Adding again keeps one entry.
  manager()->addInhibitor(id);
  EXPECT_EQ(manager()->getInhibitors().size(), 1u);
  ship->makeZombie();
  delete ship;
  EXPECT_EQ(manager()->getInhibitors().size(), 1u);
  vector3 stop;
  // This query changes the set, so a loop over getInhibitors() must not call it and go on with the
  // same iterator.
  EXPECT_TRUE(manager()->canHyperspace(vector3::zero, vector3(1000.0f, 0.0f, 0.0f), stop, PlayerAt(0)));
  EXPECT_TRUE(manager()->getInhibitors().empty());
}

// The overload that takes a squadron asks only whether it may leave from where it stands, not
// whether a path is free. The owner's hyperspace switch counts as well as the enemy spheres.
TEST_F(HyperspaceManagerTest, ASquadronMayJumpOnlyOutsideEnemyRangesAndWithHyperspaceOn) {
  Squadron* squadron = Jumper(0, vector3(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(manager()->canHyperspace(*squadron));
  // An enemy inhibitor elsewhere on the map leaves the start free.
  Ship& far = InhibitorShip(1, vector3(5000.0f, 0.0f, 5000.0f));
  EXPECT_TRUE(manager()->canHyperspace(*squadron));
  manager()->removeInhibitor(far.getSobID());
  // A jump that starts inside an enemy inhibitor's sphere is refused at its start.
  Ship& enemy = InhibitorShip(1, vector3(60.0f, 0.0f, 0.0f));
  EXPECT_FALSE(manager()->canHyperspace(*squadron));
  manager()->removeInhibitor(enemy.getSobID());
  EXPECT_TRUE(manager()->canHyperspace(*squadron));
  // Switched off for the owner: refused without any test.
  PlayerAt(0)->setHyperspacing(false);
  // The same call succeeded just before with no inhibitor left, so the refusal comes from the
  // owner's switch alone.
  EXPECT_FALSE(manager()->canHyperspace(*squadron));
  // The squadrons ask the manager through their tier's call.
  EXPECT_FALSE(squadronsUpCalls().canHyperspace(*squadron));
  PlayerAt(0)->setHyperspacing(true);
  EXPECT_TRUE(squadronsUpCalls().canHyperspace(*squadron));
}

// Off the map a group has no velocity and no time limit, although its command names a destination
// and a transit time. Only hyperspaceOnMap ends the wait, and it does so at once, without an
// update.
TEST_F(HyperspaceManagerTest, AnOffMapGroupWaitsUntilBroughtBack) {
  StatusLog log;
  Squadron* squadron = Jumper(0, vector3(100.0f, 0.0f, 0.0f));
  FakeJump* jump = Order(squadron, vector3(9000.0f, 0.0f, 0.0f), 2.0f);
  ASSERT_NE(jump, nullptr);
  manager()->hyperspaceOffMap(squadron);
  ASSERT_EQ(manager()->groups().size(), 1u);
  EXPECT_EQ(manager()->groups().front()->velocity, vector3::zero);
  // 200 steps of 0.1 s are 20 s, ten times the command's transit time, so a group that counted
  // down would have come out by now.
  for (int step = 0; step < 200; ++step) manager()->update(0.1f);
  EXPECT_EQ(manager()->groups().size(), 1u);
  EXPECT_TRUE(squadron->isInHyperspace());
  EXPECT_TRUE(log.kinds.empty());
  manager()->hyperspaceOnMap(squadron);
  EXPECT_TRUE(manager()->groups().empty());
  EXPECT_FALSE(squadron->isInHyperspace());
  EXPECT_EQ(squadron->getPositionDtrm(), vector3(100.0f, 0.0f, 0.0f));
  EXPECT_EQ(jump->m_exits, 1u);
  EXPECT_EQ(log.kinds, (std::vector<int32_t>{2}));
}

// When its last ship dies the group stays listed with a null squadron until the next update
// removes it. Code that walks groups() between updates has to allow for that null.
TEST_F(HyperspaceManagerTest, LosingTheLastShipDropsTheGroupWithoutEvents) {
  StatusLog log;
  Squadron* squadron = Jumper(0, vector3(0.0f, 0.0f, 0.0f));
  ASSERT_NE(Order(squadron, vector3(1000.0f, 0.0f, 0.0f), 5.0f), nullptr);
  manager()->hyperspaceSquadron(squadron);
  // A copy is needed because each dying ship leaves the squadron and so changes the list being
  // walked. It also keeps the pointers for the deletes at the end.
  std::vector<Sob*> ships(squadron->getShips().begin(), squadron->getShips().end());
  // The ships die: each leaves its squadron.
  for (Sob* ship : ships) ship->makeZombie();
  ASSERT_EQ(manager()->groups().size(), 1u);
  EXPECT_EQ(manager()->groups().front()->squadron, nullptr);
  manager()->update(0.1f);
  EXPECT_TRUE(manager()->groups().empty());
  EXPECT_TRUE(log.kinds.empty());
  for (Sob* ship : ships) delete ship;
}

// The distance is the length of (0, 600, 800), which is 1000. Objects that are not ships may be in
// the selection and add nothing to the price.
TEST_F(HyperspaceManagerTest, TheCostOfAJumpSumsTheShipsOnly) {
  Squadron* squadron = Jumper(0, vector3(0.0f, 0.0f, 0.0f));
  const vector3 from(0.0f, 0.0f, 0.0f), to(0.0f, 600.0f, 800.0f);
  Selection none;
  EXPECT_EQ(HyperspaceManager::costOfHyperspacingShips(none, from, to), 0.0f);
  Selection others;
  auto* field = new Sphere("Field", vector3(0.0f, 0.0f, 0.0f), 5.0f, false);
  universe->addAwakeSob(field);
  others.push_back(field);
  EXPECT_EQ(HyperspaceManager::costOfHyperspacingShips(others, from, to), 0.0f);
  // A ship's cost over 1000: cost factor 2 → 2000 × costPerMetre, clamped to 50 .. 300.
  const float each = squadron->getFirstShip()->getHyperspaceCost(1000.0f);
  others.push_back(squadron->getShips()[0]);
  others.push_back(squadron->getShips()[1]);
  // The volume is still in the selection, so the sum of exactly two ships shows that it is skipped
  // in a mixed selection too.
  EXPECT_FLOAT_EQ(HyperspaceManager::costOfHyperspacingShips(others, from, to), 2.0f * each);
}

// Of the two ships only the inhibitor enters the set and gets a companion. Adding its id a second
// time leaves one entry.
TEST_F(HyperspaceManagerTest, AnInhibitorShipRegistersOnceAndKeepsItsCompanion) {
  Ship& ship = InhibitorShip(1, vector3(0.0f, 0.0f, 0.0f));
  Ship& plain = WorldShip("Jumper", PlayerAt(1));
  EXPECT_EQ(manager()->getInhibitors().size(), 1u);
  manager()->addInhibitor(ship.getSobID());
  EXPECT_EQ(manager()->getInhibitors().size(), 1u);
  auto* companion =
      dynamic_cast<HyperspaceInhibitorManager*>(ship.getCompanion(ShipCompanionKind::HyperspaceInhibitorManager));
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion->getOwner().getSobPtr(), &ship);
  EXPECT_TRUE(ship.isCurrentlyAble(AB_HyperspaceInhibitor));
  EXPECT_EQ(plain.getCompanion(ShipCompanionKind::HyperspaceInhibitorManager), nullptr);
}

// The effects reach the view through the tier's calls: one window per ship, sized by the ship's
// box and its enlargement near the camera.
TEST_F(HyperspaceManagerTest, EffectsStartAWindowPerShipAndStopThem) {
  struct Started {
    Ship* ship;
    std::string effect, sound;
    vector3 halfSizes;
  };
  // Static, so that the lambdas below can reach the lists without capturing anything. Static lists
  // also outlive the test body, hence the clearing before use.
  static std::vector<Started> s_started;
  static std::vector<Ship*> s_stopped;
  s_started.clear();
  s_stopped.clear();
  // Works on a copy of the current calls and replaces two of them, so the rest of the tier's calls
  // stay as they were.
  SquadronsUpCalls calls = squadronsUpCalls();
  calls.startHyperspaceEffect = [](Ship& ship, const char* effect, const char* sound, const vector3& halfSizes) {
    s_started.push_back({&ship, effect, sound, halfSizes});
  };
  calls.stopHyperspaceEffect = [](Ship& ship) { s_stopped.push_back(&ship); };
  setSquadronsUpCalls(calls);
  Squadron* squadron = Jumper(0, vector3(0.0f, 0.0f, 0.0f));
  Ship* first = squadron->getFirstShip();
  first->setCurrentNlips(1.0f);
  // Set to a value other than 0 so that the reset made by starting the effects can be seen.
  squadron->setHyperspaceProgress(1.0f);
  HyperspaceManager::playHyperspaceEffectsFor(squadron, false);
  EXPECT_EQ(squadron->getHyperspaceProgress(), 0.0f);
  // The flag passed to playHyperspaceEffectsFor ends up in the squadron, and stopping the effects
  // sets it back to true.
  EXPECT_FALSE(squadron->isHyperspaceEntering());
  ASSERT_EQ(s_started.size(), 3u);
  EXPECT_EQ(s_started[0].ship, first);
  const vector3 extents = first->getWorldOBB().extents;
  // The first ship's enlargement of 1 doubles its window in each direction; the second ship, with
  // none set here, gets its plain box extents.
  EXPECT_EQ(s_started[0].halfSizes, extents * 2.0f);
  EXPECT_EQ(s_started[1].halfSizes, squadron->getShips()[1]->getWorldOBB().extents);
  HyperspaceManager::stopHyperspaceEffectsFor(squadron);
  EXPECT_TRUE(squadron->isHyperspaceEntering());
  EXPECT_EQ(s_stopped.size(), 3u);
}

}  // namespace
}  // namespace squadtest
