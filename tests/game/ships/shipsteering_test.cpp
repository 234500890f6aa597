// The ship's side of steering: the controller a type gets, limits that follow the speed
// multipliers, and the engine usages.

#include "game/ships/shipsteering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/players/gamerandom.h"
#include "game/ships/missilecontroller.h"
#include "game/world/physics/rigidbody.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

class ShipSteeringTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    Ship::setControllerForTests(nullptr);  // the ships' own steering
    DefineShip("Flyer", "s.controllerType = 'Ship'");
    ShipStatic* type = Type("Flyer");
    ASSERT_NE(type, nullptr);
    type->m_thrusterMaxSpeed = 10.0f;
    type->m_mainEngineMaxSpeed = 100.0f;
    type->m_rotationMaxSpeed = 1.0f;
    type->m_thrusterAccelTime = type->m_mainEngineAccelTime = type->m_rotationAccelTime = 2.0f;
    type->m_thrusterBrakeTime = type->m_mainEngineBrakeTime = type->m_rotationBrakeTime = 0.5f;
    type->m_goalReachEpsilon = 4.0f;
    type->m_thrusterUsage = 0.25f;
  }
};

TEST_F(ShipSteeringTest, ATypeFliesTheControllerItNamesWithLimitsThatFollowTheSpeedMultipliers) {
  DefineShip("Rock", "s.controllerType = 'Fighter'");
  DefineShip("Dart", "s.controllerType = 'Missile'");
  DefineShip("Buoy", "s.controllerType = 'Mine'");
  EXPECT_EQ(NewShip("Rock").getShipController(), nullptr);
  {
    // The missile kind's controller draws its sway from the missiles' stream.
    GameRandomStreams streams;
    randomStreams = &streams;
    EXPECT_NE(dynamic_cast<MissileController*>(ShipSteering::controller(NewShip("Dart"))), nullptr);
    EXPECT_NE(dynamic_cast<MineController*>(ShipSteering::controller(NewShip("Buoy"))), nullptr);
    randomStreams = nullptr;
  }
  EXPECT_EQ(ShipSteering::getMainEngineUsage(NewShip("Rock")), 0.0f);

  Ship& ship = NewShip("Flyer");
  ShipController* c = ShipSteering::controller(ship);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getRigidBody(), ship.getRigidBody());
  EXPECT_EQ(c->m_mainEngineAccel, 50.0f);
  EXPECT_EQ(c->m_mainEngineBrake, 200.0f);
  EXPECT_EQ(c->m_maxStopDistance, 25.0f);
  EXPECT_EQ(c->m_positionEpsilonSqr, 16.0f);
  EXPECT_EQ(c->m_thrusterUsage, 0.25f);

  // SPEED scales every acceleration, brake and top speed; MAXSPEED the top speeds only.
  ship.getMultipliers().setBaseMultiplier(MT_Speed, 2.0f);
  ship.getMultipliers().setBaseMultiplier(MT_MaxSpeed, 3.0f);
  ShipSteering::updateController(ship);
  EXPECT_EQ(c->m_thrusterAccel, 10.0f);
  EXPECT_EQ(c->m_mainEngineBrake, 400.0f);
  EXPECT_EQ(c->m_rotationBrake, 4.0f);
  EXPECT_EQ(c->m_mainEngineMaxSpeed, 600.0f);
  EXPECT_EQ(c->m_rotationMaxSpeed, 6.0f);
  EXPECT_EQ(c->m_maxStopDistance, 450.0f);
}

TEST_F(ShipSteeringTest, EngineUsagesCompareTheWishWithTheDefinitionsSpeed) {
  Ship& ship = NewShip("Flyer");
  ShipController& c = *ShipSteering::controller(ship);
  struct Case {
    float forwardWish, engineUsage, turnWish, turnUsage, rotationLimit, disabled;
    float main, turn;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& k : {
           Case{60.0f, 0.2f, 0.7f, 0.1f, 1.0f, 0.0f, 1.0f, 1.0f},      // the definition's speed is 1
           Case{30.0f, 0.8f, -0.35f, 0.1f, 1.0f, 0.0f, 0.8f, -0.5f},  // the larger of wish and usage
           Case{-60.0f, -0.5f, 0.0f, -0.9f, 1.0f, 0.0f, 0.0f, -0.9f}, // never a negative main usage
           Case{60.0f, 0.2f, 0.7f, 0.1f, 1.0f, 3.0f, 0.0f, 0.0f},      // disabled
           Case{60.0f, 0.2f, 0.0f, 0.4f, 0.0f, 0.0f, 1.0f, 0.0f},      // no rotation limit: no turn
           Case{60.0f, 0.2f, nan, 0.4f, 0.0f, 0.0f, 1.0f, 0.0f},
       }) {
    c.m_mainEngineMaxSpeed = 100.0f;
    c.m_wishForwardBackwardSpeed = k.forwardWish;
    c.m_mainEngineUsage = k.engineUsage;
    c.m_rotationMaxSpeed = k.rotationLimit;
    c.m_wishRotationSpeed[0] = c.m_wishRotationSpeed[1] = k.turnWish;
    c.m_horizontalRotationalThrusterUsage = c.m_verticalRotationalThrusterUsage = k.turnUsage;
    ship.m_disabledTime = k.disabled;
    EXPECT_FLOAT_EQ(ShipSteering::getMainEngineUsage(ship), k.main) << k.forwardWish;
    EXPECT_FLOAT_EQ(ShipSteering::getHorizontalRotationalThrusterUsage(ship), k.turn) << k.turnWish;
    EXPECT_FLOAT_EQ(ShipSteering::getVerticalRotationalThrusterUsage(ship), k.turn) << k.turnWish;
  }
}

TEST_F(ShipSteeringTest, FormationsSteerThroughTheControllersSettings) {
  Ship& ship = NewShip("Flyer");
  ShipController& c = *ShipSteering::controller(ship);
  DynamicPoint goal;
  goal.UseVector({1.0f, 2.0f, 3.0f});
  ShipSteering::flyShipToDynamicPosition(ship, goal, 40.0f);
  EXPECT_TRUE(c.m_useMaxSpeed);
  ShipSteering::flyShipToDynamicPosition(ship, goal, 0.0f);  // a cap of 0 keeps the switch
  EXPECT_TRUE(c.m_useMaxSpeed);
  EXPECT_EQ(c.m_maxSpeed, 0.0f);
  EXPECT_EQ(c.m_finalGoal.getPosition(), vector3(1.0f, 2.0f, 3.0f));

  ShipSteering::setPointToBehaviour(ship, ShipController::PTB_FaceTarget);
  ShipSteering::setPointToBehaviour(ship, 3);
  EXPECT_EQ(c.m_pointToBehaviour, ShipController::PTB_FaceTarget);

  // Steering follows the Steering ability every step, whatever was switched before.
  ShipSteering::enableControllerSteering(ship, false);
  ShipSteering::updateShipControllerState(ship, 0.1f);
  EXPECT_TRUE(c.m_enabled);
  ship.setTemporaryAbility(AB_Steering, false);
  ShipSteering::updateShipControllerState(ship, 0.1f);
  EXPECT_FALSE(c.m_enabled);
}

}  // namespace

// A flight controller of another kind (as a load may bring back) is no ship controller: the
// steering operations leave it alone and ships are never told to avoid through it.
TEST_F(ShipSteeringTest, AControllerOfAnotherKindIsNoShipController) {
  struct Plain : AdvRigidBodyController {
    void doBehaviour(float) override {}
  };
  static const Ship::ControllerForTests plain{
      [](Ship&, Ship::ControllerKind) -> AdvRigidBodyController* { return new Plain; }, [](Ship&) {},
      [](Ship&, float) {}};
  Ship::setControllerForTests(&plain);
  Ship& ship = NewShip("Flyer");
  Ship::setControllerForTests(nullptr);
  ASSERT_NE(ship.getShipController(), nullptr);
  EXPECT_EQ(ShipSteering::controller(ship), nullptr);
  EXPECT_EQ(ship.getShipController()->asShipController(), nullptr);
  ShipSteering::enableControllerSteering(ship, false);
  EXPECT_TRUE(ship.getShipController()->m_enabled);  // not a ship controller's switch

  // Every kind of ship controller answers as itself.
  GameRandomStreams streams;
  randomStreams = &streams;
  DefineShip("Dart", "s.controllerType = 'Missile'");
  DefineShip("Buoy", "s.controllerType = 'Mine'");
  for (const char* name : {"Flyer", "Dart", "Buoy"}) {
    AdvRigidBodyController* c = NewShip(name).getShipController();
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->asShipController(), dynamic_cast<ShipController*>(c)) << name;
  }
  randomStreams = nullptr;
}


// A ship that loses its controller (a dying one) leaves the simulation after its body moved in
// that step's physics: its bounds must take that last place, as a loaded match computes them
// from the saved place, or path searches round the wreck differ after a load.
TEST_F(ShipSteeringTest, AShipLeavingTheSimulationKeepsBoundsAtItsLastPlace) {
  DefineShip("Wreck", "s.controllerType = 'Fighter'");
  ShipStatic* type = Type("Wreck");
  ASSERT_NE(type, nullptr);
  type->m_localBox.center = vector3(0.0f, 7.0f, 0.0f);  // off the body's centre, so turning moves it
  type->m_localBox.extents = vector3(10.0f, 8.5f, 25.0f);
  Ship& ship = NewShip("Wreck");
  RigidBody* body = ship.getRigidBody();
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(ShipSteering::controller(ship), nullptr);
  body->m_simulationEnabled = true;
  body->setAngularVelocity(vector3(0.0f, 0.0f, 2.0f));
  body->simulateTimeStep(0.1f);
  ASSERT_TRUE(body->hasMoved());

  ShipSteering::updateController(ship);
  EXPECT_FALSE(body->m_simulationEnabled);
  const vector3 centre = ship.getPositionOfBSPosition(type->m_localBox.center);
  const Collision::OBB& box = ship.getWorldOBB();
  EXPECT_EQ(box.center.x, centre.x);
  EXPECT_EQ(box.center.y, centre.y);
  EXPECT_EQ(box.center.z, centre.z);
  EXPECT_TRUE(box.axis[1] == ship.getCoordSys().GetRow(1));
  EXPECT_GT(std::fabs(centre.x), 0.1f);  // the turn moved the box's centre sideways
}
