#include "game/ships/advrigidbodycontroller.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

// A controller whose behaviour is a function the test sets.
class ScriptedController : public AdvRigidBodyController {
 public:
  std::function<void(ScriptedController&)> behaviour = [](ScriptedController&) {};
  int cleanups = 0;

 protected:
  void doBehaviour(float) override { behaviour(*this); }
  void doFrameCleanup() override { ++cleanups; }
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { body.addController(&controller); }
  void TearDown() override { body.removeController(&controller); }
  // Runs one step of the controller alone and returns the force the body would receive.
  vector3 ForceOfOneStep(float dt = 0.1f) {
    body.simulateTimeStep(dt);
    return body.getCurrentState().force;
  }

  RigidBody body{"ship", true};
  ScriptedController controller;
};

TEST_F(ControllerTest, BrakingIsLimitedByTheBrake) {
  controller.m_mainEngineMaxSpeed = 100.0f;
  controller.m_mainEngineBrake = 20.0f;
  controller.m_mainEngineAccel = 5.0f;
  body.setVelocity({0.0f, 0.0f, 50.0f});
  EXPECT_EQ(ForceOfOneStep(), vector3(0.0f, 0.0f, -20.0f));
  EXPECT_EQ(controller.m_mainEngineUsage, -1.0f);
}

TEST_F(ControllerTest, ThrusterLimitsAndDeadZones) {
  struct Case {
    float current, wished, accel, brake;
    float force;   // along the axis
    float usage;   // 7 when it keeps its previous value
  };
  for (const Case& c : {Case{-10.0f, -30.0f, 4.0f, 50.0f, -4.0f, -1.0f},      // speeding up backwards accelerates
                        Case{10.0f, 30.0f, 4.0f, 50.0f, 4.0f, 1.0f},
                        Case{10.0f, 10.5f, 40.0f, 50.0f, 5.0f, 0.125f},      // reaches the wish in one step
                        Case{10.0f, 10.0005f, 40.0f, 50.0f, 0.0f, 0.0f},     // within the dead zone
                        Case{10.0f, 10.0f, 40.0f, 50.0f, 0.0f, 7.0f},        // equal: usage kept
                        Case{10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}) {        // no limits
    RigidBody target("t", true);
    controller.setRigidBody(&target);
    float usage = 7.0f;
    // Outside a step the force lands in the next step's sum.
    controller.doThruster(0.1f, {1.0f, 0.0f, 0.0f}, c.current, c.wished, c.accel, c.brake, &usage);
    target.simulateTimeStep(0.1f);
    EXPECT_FLOAT_EQ(target.getCurrentState().force.x, c.force) << c.current << " -> " << c.wished;
    EXPECT_FLOAT_EQ(usage, c.usage) << c.current << " -> " << c.wished;
  }
  controller.setRigidBody(&body);
}

TEST_F(ControllerTest, WishesAreClampedUnlessTheBehaviourSaysOtherwise) {
  controller.m_mainEngineMaxSpeed = 100.0f;
  controller.m_mainEngineAccel = 1000.0f;
  for (bool ignore : {false, true}) {
    controller.behaviour = [ignore](ScriptedController& c) {
      c.m_wishForwardBackwardSpeed = 200.0f;
      c.m_ignoreMaximumSpeeds = ignore;
    };
    body.setVelocity(vector3::zero);
    ForceOfOneStep(1.0f);
    EXPECT_EQ(controller.m_wishForwardBackwardSpeed, ignore ? 200.0f : 100.0f);
  }
}

// A behaviour sets the speed switch and the multipliers for its own step only: the next step's
// behaviour finds them false and exactly 1 whatever the last one left (NaN, signed zeros,
// negative, 1), and its thrust is scaled by what it set, not by what the last one left.
TEST_F(ControllerTest, EachStepStartsWithTheSpeedSwitchOffAndTheMultipliersAtOne) {
  controller.m_mainEngineMaxSpeed = 100.0f;
  controller.m_mainEngineAccel = 10.0f;
  controller.m_thrusterMaxSpeed = 100.0f;
  controller.m_thrusterAccel = 10.0f;
  controller.m_rotationMaxSpeed = 100.0f;
  controller.m_rotationAccel = 10.0f;
  const float nan = std::nanf("");
  struct Left {
    bool ignore;
    float engine, thruster, rotation;
  };
  const Left lefts[] = {{true, 2.0f, 3.0f, 4.0f},   {false, nan, nan, nan},    {true, -0.0f, 0.0f, -1.0f},
                        {false, 1.0f, 1.0f, 1.0f},  {true, 1.0f, 0.5f, 1.0f},  {false, 1.0f, 1.0f, nan}};
  for (const Left& left : lefts) {
    for (float scale : {1.0f, 0.25f}) {
      bool ignoreSeen = true;
      float seen[3] = {};
      controller.behaviour = [&](ScriptedController& c) {
        c.m_ignoreMaximumSpeeds = left.ignore;
        c.m_mainEngineAccelMultiplier = left.engine;
        c.m_thrusterAccelMultiplier = left.thruster;
        c.m_rotationAccelMultiplier = left.rotation;
      };
      body.setVelocity(vector3::zero);
      body.setAngularVelocity(vector3::zero);
      ForceOfOneStep(1.0f);
      controller.behaviour = [&](ScriptedController& c) {
        ignoreSeen = c.m_ignoreMaximumSpeeds;
        seen[0] = c.m_mainEngineAccelMultiplier;
        seen[1] = c.m_thrusterAccelMultiplier;
        seen[2] = c.m_rotationAccelMultiplier;
        if (scale != 1.0f) c.m_mainEngineAccelMultiplier = c.m_thrusterAccelMultiplier = c.m_rotationAccelMultiplier = scale;
        c.m_wishForwardBackwardSpeed = c.m_wishLeftRightSpeed = 50.0f;
        c.m_wishRotationSpeed[0] = 50.0f;
      };
      body.setVelocity(vector3::zero);
      body.setAngularVelocity(vector3::zero);
      body.setOrientation(quat::identity);
      const vector3 force = ForceOfOneStep(1.0f);
      EXPECT_FALSE(ignoreSeen);
      for (float m : seen) EXPECT_EQ(std::bit_cast<uint32_t>(m), std::bit_cast<uint32_t>(1.0f));
      EXPECT_EQ(force, vector3(10.0f * scale, 0.0f, 10.0f * scale));
      EXPECT_EQ(body.getCurrentState().torque, vector3(10.0f * scale, 0.0f, 0.0f));
    }
  }
}

TEST_F(ControllerTest, DisabledAddsNothingButCleansUp) {
  controller.m_enabled = false;
  controller.m_mainEngineAccel = 10.0f;
  controller.behaviour = [](ScriptedController& c) { c.m_wishForwardBackwardSpeed = 5.0f; };
  body.setVelocity({0.0f, 0.0f, 1.0f});
  EXPECT_EQ(ForceOfOneStep(), vector3::zero);
  EXPECT_EQ(controller.cleanups, 1);
}

TEST_F(ControllerTest, TurnAboutZUsesTheTuningMultiplier) {
  controller.m_rotationAccel = 1.0f;
  controller.behaviour = [](ScriptedController& c) { c.m_wishRotationSpeed[2] = 5.0f; };
  body.simulateTimeStep(0.1f);
  EXPECT_EQ(body.getCurrentState().torque, vector3(0.0f, 0.0f, 2.0f));
}

TEST_F(ControllerTest, StopDistance) {
  struct Case {
    float speed, brake, distance;
  };
  for (const Case& c : {Case{1.0f, 50.0f, 1.0f}, Case{100.0f, 50.0f, 100.0f}, Case{100.0f, 1.0f, 1.0f}}) {
    controller.m_mainEngineMaxSpeed = c.speed;
    controller.m_mainEngineBrake = c.brake;
    controller.recalcMaxStopDistance();
    EXPECT_EQ(controller.m_maxStopDistance, c.distance);
  }
}

TEST_F(ControllerTest, PitchAndBankLimits) {
  controller.m_descendPitch = 0.5f;
  controller.m_maxBankingAmount = 3.0f;
  vector3 heading{0.0f, 1.0f, 0.0f};
  vector3 up{0.0f, 0.0f, -1.0f};
  controller.adjustHeadingAndUpForMaximumAngles(heading, up);
  EXPECT_NEAR(heading.y, std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(heading.z, std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(heading.x, 0.0f, 1e-6f);

  controller.m_descendPitch = 1.0f;
  controller.m_maxBankingAmount = 0.3f;
  heading = {0.0f, 0.0f, 1.0f};
  up = {std::sin(1.0f), std::cos(1.0f), 0.0f};  // rolled 1 radian to the right (+x)
  controller.adjustHeadingAndUpForMaximumAngles(heading, up);
  EXPECT_EQ(heading, vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(up.x, std::sin(0.3f), 1e-6f);
  EXPECT_NEAR(up.y, std::cos(0.3f), 1e-6f);
}

}  // namespace
