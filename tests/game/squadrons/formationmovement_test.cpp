// A formation's movement goals: planned paths round obstacles, arrival, the speed cap and the
// turn manoeuvres, flown by squadrons whose ships steer to their slots.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/defs/familylistmgr.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/shipsteering.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcontroller.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/world/physics/physicsengine.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

constexpr float kDt = 0.1f;

// The manoeuvres started, in order: ship and delay.
struct ManeuverStart {
  const Ship* ship;
  uint32_t id;
  float delay;
};
std::vector<ManeuverStart> g_starts;

class FormationMovementTest : public FlyingSquadronTest {
 protected:
  void SetUp() override {
    FlyingSquadronTest::SetUp();
    g_starts.clear();
    static const Formation::SteeringForTests steering{
        &FlyToSlot, [](Ship& ship, uint32_t id, float delay) { g_starts.push_back({&ship, id, delay}); }};
    Formation::setSteeringForTests(&steering);
    DefinePathFindingShip("Mover");
  }
  void TearDown() override {
    AvoidanceBoxes::shutdown();
    FamilyListMgr::shutdown();
    FlyingSquadronTest::TearDown();
  }
  Squadron* Wing() {
    Squadron* squadron = NewSquadron("Mover");
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    return squadron;
  }
  static void Step(Squadron* squadron) {
    PhysicsEngine::i().solve(kDt);
    universe->incrementFrameCount();
    squadron->update(kDt);
  }
};

TEST_F(FormationMovementTest, APlannedPathGoesRoundABoxAndArrives) {
  // A box across the straight line, 400 wide and high.
  AvoidanceBoxes::instance().AddAvoidanceBox(Collision::OBB(vector3(900, -200, -200), vector3(1100, 200, 200)));
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  const vector3 goal(2000, 0, 0);
  FlyToPoint target(goal);
  target.setDoPathFinding(true);
  f.flyTo(target);

  // Intermediate path points do not ask for the goal's heading; the last is the goal itself.
  const auto& queue = f.getFormationGoals();
  ASSERT_GT(queue.size(), 1u);
  for (auto it = queue.begin(); std::next(it) != queue.end(); ++it) EXPECT_FALSE(it->getMatchGoalHeading());
  const vector3 last = queue.back().getDynamicPoint().getPosition();
  EXPECT_EQ(goal.x, last.x);
  EXPECT_EQ(goal.z, last.z);

  // The last goal leaves the queue within the path-follow radius (50).
  for (int step = 0; step < 3000 && !queue.empty(); ++step) {
    Step(squadron);
    const vector3 p = f.getPosition();
    ASSERT_FALSE(std::fabs(p.x - 1000) < 100 && std::fabs(p.y) < 200 && std::fabs(p.z) < 200) << "step " << step;
  }
  ASSERT_TRUE(queue.empty());
  // Dropping the last goal is news until the next step.
  EXPECT_FALSE(f.finishedMovementGoals(false, 50.0f * 50.0f, false));
  Step(squadron);
  EXPECT_TRUE(f.finishedMovementGoals(false, 50.0f * 50.0f, false));
  EXPECT_TRUE(f.finishedPathAsFarAsItGoes(1.0f));
  // The path ended on the goal itself, so it did not stop short of it.
  EXPECT_FALSE(f.finishedPathShortOfGoal(1.0e12f));
}

TEST_F(FormationMovementTest, AGoalInsideABoxIsReachedAsNearAsThePathGoes) {
  // The goal lies 100 inside the box's near face; the planner moves it out through that face.
  const vector3 low(1900, -300, -300);
  AvoidanceBoxes::instance().AddAvoidanceBox(Collision::OBB(low, vector3(2500, 300, 300)));
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  const vector3 goal(2000, 0, 0);
  FlyToPoint target(goal);
  target.setDoPathFinding(true);
  f.flyTo(target);
  const auto& queue = f.getFormationGoals();
  ASSERT_FALSE(queue.empty());
  const vector3 end = queue.back().getDynamicPoint().getPosition();
  EXPECT_LT(end.x, low.x);
  EXPECT_EQ(0.0f, end.y);
  EXPECT_EQ(0.0f, end.z);

  int step = 0;
  for (; step < 3000 && !f.finishedPathShortOfGoal(100.0f); ++step) Step(squadron);
  // Flown as far as it goes (the last path point within the path-follow radius) in about the
  // time the trip of 1,700 takes.
  EXPECT_GT(step, 20);
  ASSERT_LT(step, 200);
  EXPECT_TRUE(queue.empty());
  EXPECT_LE((f.getPosition() - end).lengthSquared(), 50.0f * 50.0f);
  // The goal itself is out of reach: arrival there never comes, which is why the path's end
  // has to count as arrival.
  EXPECT_FALSE(f.finishedMovementGoals(false, 50.0f * 50.0f, false));
  // Re-planning every two seconds keeps the same end, so arrival holds.
  for (int more = 0; more < 60; ++more) {
    Step(squadron);
    if (!f.m_newGoal) {
      EXPECT_TRUE(f.finishedPathShortOfGoal(100.0f)) << more;
    }
  }
  // Without path finding nothing is planned, so nothing stops short.
  FlyToPoint straight(goal);
  straight.setDoPathFinding(false);
  f.flyTo(straight);
  Step(squadron);
  EXPECT_FALSE(f.finishedPathShortOfGoal(1.0e12f));
}

TEST_F(FormationMovementTest, WithoutShipsAPlannedGoalQueuesNothing) {
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  f.removeShips(Selection(f.getShips()));
  FlyToPoint target(vector3(500, 0, 0));
  target.setDoPathFinding(true);
  f.m_newGoal = false;
  f.flyTo(target);
  EXPECT_TRUE(f.getFormationGoals().empty());
  EXPECT_FALSE(f.m_newGoal);
  // An emptied planned queue counts as the path flown as far as it goes.
  EXPECT_TRUE(f.finishedPathAsFarAsItGoes(1.0f));
}

TEST_F(FormationMovementTest, TheSpeedCapIsAFractionOfTheLeadShipsTopSpeed) {
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  FormationController& c = *f.getController();
  f.setMaxSpeed(0.5f);
  // The tuning's velocity multiplier is 0.5 here: 0.5 × 0.5 × the top speed.
  EXPECT_TRUE(c.m_useMaxSpeed);
  EXPECT_FLOAT_EQ(0.25f * f.getLeadShip()->getMainEngineMaxSpeed(), c.m_maxSpeed);
  f.setMaxSpeed(0.0f);
  EXPECT_FALSE(c.m_useMaxSpeed);
}

TEST_F(FormationMovementTest, AGoalBehindMirrorsTheFrameAndStartsTheShipsInTurn) {
  ShipStatic& type = *Type("Mover");
  type.m_mirrorAngle = 0.5f;
  type.m_maneuvers[ShipStaticBase::MirrorAbove] = {7};
  type.m_maneuvers[ShipStaticBase::MirrorBelow] = {0};
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  Step(squadron);
  const vector3 heading = f.getCoordSys().GetRow(2);
  const vector3 behind = f.getPosition() - heading * 3000.0f;

  struct Case {
    vector3 goal;
    bool inverted;
    size_t starts;
  };
  // Behind and a little above: a manoeuvre and a half turn; behind and below: the list's entry
  // 0 starts none but the frame still turns back; ahead: nothing.
  const vector3 up = f.getCoordSys().GetRow(1);
  for (const Case& c : {Case{behind + up * 10.0f, true, 3u}, Case{f.getPosition() - (behind - f.getPosition()) - up * 10.0f, false, 3u}}) {
    f.flyTo(FlyToPoint(c.goal));
    Step(squadron);
    EXPECT_EQ(c.inverted, f.m_inverted);
    EXPECT_EQ(c.starts, g_starts.size());
  }
  ASSERT_EQ(3u, g_starts.size());
  for (size_t i = 0; i < g_starts.size(); ++i) {
    EXPECT_EQ(7u, g_starts[i].id);
    EXPECT_NEAR(0.11f * static_cast<float>(i), g_starts[i].delay, 1e-6f);
  }
  EXPECT_TRUE(f.m_flightManeuverInProgress);
}

// Ships that fly their own controllers: a manoeuvre that has no flight points to fly.
class FormationManeuverTest : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(initAllRandomStreams());
    Ship::setControllerForTests(nullptr);  // the ships' own steering
    DefineShip("Flyer", "s.SquadronSize = 3\ns.controllerType = 'Ship'\ns.formationSpacing = 40\n"
                        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                        "s.passiveFormation = 'delta'");
    ShipStatic* type = Type("Flyer");
    ASSERT_NE(type, nullptr);
    type->m_thrusterMaxSpeed = 40.0f;
    type->m_mainEngineMaxSpeed = 200.0f;
    type->m_rotationMaxSpeed = 1.5f;
    type->m_thrusterAccelTime = type->m_mainEngineAccelTime = type->m_rotationAccelTime = 2.0f;
    type->m_thrusterBrakeTime = type->m_mainEngineBrakeTime = type->m_rotationBrakeTime = 1.0f;
    type->m_goalReachEpsilon = 30.0f;
  }
  void TearDown() override {
    ShipSteering::setManeuverWatch(nullptr);
    SquadronTest::TearDown();
    shutdownAllRandomStreams();
  }
};

TEST_F(FormationManeuverTest, AManeuverWithoutFlightPointsEndsAndTheFormationFliesOn) {
  Squadron* squadron = NewSquadron("Flyer");
  squadron->ReformFormation(squadron->getFirstShip());
  squadron->rouse();
  Formation& f = *squadron->getMainFormation();
  const vector3 goal(0, 0, 800);
  FlyToPoint target(goal);
  target.setDoPathFinding(false);
  f.flyTo(target);
  const auto step = [&] {
    PhysicsEngine::i().solve(kDt);
    universe->incrementFrameCount();
    squadron->update(kDt);
  };
  for (int i = 0; i < 5; ++i) step();

  // Id 100 names no loaded manoeuvre: the ships start it in slot order, 0.11 s apart.
  f.performFlightManeuver(100);
  std::vector<ShipController*> controllers;
  for (uint32_t slot = 0; slot < f.getNumberOfShipPositions(); ++slot) {
    ShipController* c = ShipSteering::controller(*f.getShipAtPosition(slot));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ShipController::MS_FlightManeuver, c->m_movementState);
    EXPECT_NEAR(0.11f * static_cast<float>(slot), c->m_flightManeuverPreDelay, 1e-6f);
    controllers.push_back(c);
  }
  ASSERT_EQ(3u, controllers.size());
  // A second start while they are in it changes nothing.
  f.performFlightManeuver(101);
  EXPECT_EQ(100u, controllers[0]->m_flightManeuverID);

  // Each ship coasts through its delay and is back to normal steering after it, the lead ship
  // closing the formation's manoeuvre.
  for (int i = 0; i < 4; ++i) step();
  for (ShipController* c : controllers) {
    EXPECT_EQ(ShipController::MS_Normal, c->m_movementState);
    EXPECT_EQ(0u, c->m_flightManeuverID);
  }
  EXPECT_FALSE(f.m_flightManeuverInProgress);
  int steps = 0;
  while (!f.finishedMovementGoals(false, 0.0f, false) && steps < 2000) {
    step();
    ++steps;
  }
  EXPECT_LT(steps, 2000);
  for (Sob* ship : f.getShips()) EXPECT_LT((ship->getPosition() - goal).length(), 200.0f);
}

}  // namespace
}  // namespace squadtest
