/*
 * Exercises the formation flight controller by attaching it to a rigid body, giving it a goal and
 * advancing the body in steps of a tenth of a second. The controller runs inside the body's
 * simulation step, so a test sets the controller's fields and goal first, steps, then reads the
 * wish speeds and the body state left behind. The fixture's speeds and accelerations are round
 * numbers from which the expected values are worked out by hand. The later comparison test instead
 * runs a second body and controller alongside and demands identical results.
 */
#include "game/squadrons/formationcontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/math/quat.h"
#include "game/world/physics/rigidbody.h"

namespace {

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class FormationControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Top speed and brake together fix the 250 unit stopping distance that several goals are
    // placed around, so changing either one moves the border between close and far.
    c.m_mainEngineMaxSpeed = 100.0f;
    c.m_mainEngineAccel = 10.0f;
    c.m_mainEngineBrake = 20.0f;
    c.m_thrusterMaxSpeed = 30.0f;
    c.m_thrusterAccel = 5.0f;
    c.m_thrusterBrake = 5.0f;
    c.m_rotationMaxSpeed = 1.0f;
    c.m_rotationAccel = 0.5f;
    c.m_rotationBrake = 0.5f;
    c.m_thrusterUsage = 1.0f;
    body.addController(&c);
  }
  // The body was given the address of c, and c is declared after body and so destroyed first.
  // Detaching here keeps the body from holding a pointer to a dead controller.
  void TearDown() override { body.removeController(&c); }
  void goal(const vector3& position) {
    DynamicPoint point;
    point.UseVector(position);
    c.setGoal(point);
  }
  // A failed ASSERT returns from this helper only, so the calling test carries on with its own
  // checks.
  void step() {
    body.simulateTimeStep(0.1f);
    const BodyState& s = body.getCurrentState();
    ASSERT_TRUE(finite(s.force) && finite(s.torque) && finite(s.position) && finite(s.velocity) &&
                finite(s.angularVelocity));
  }
  // Absolute values keep opposite wishes from cancelling, so the sum is zero only when all six are
  // zero. A NaN in any of them carries through to the sum.
  float wishes() const {
    return std::fabs(c.m_wishForwardBackwardSpeed) + std::fabs(c.m_wishLeftRightSpeed) +
           std::fabs(c.m_wishUpDownSpeed) + std::fabs(c.m_wishRotationSpeed[0]) +
           std::fabs(c.m_wishRotationSpeed[1]) + std::fabs(c.m_wishRotationSpeed[2]);
  }

  RigidBody body{"formation", true};
  FormationController c;
};

TEST_F(FormationControllerTest, AGoalOnTheBodyGivesNoNaN) {
  for (int behaviour : {FB_ByDistance, FB_Close, FB_Far}) {
    for (bool facingFlight : {true, false}) {
      c.m_forceBehaviour = behaviour;
      c.m_neverReturnFinished = true;
      c.m_pointInDirectionFlying = facingFlight;
      // The position is read again on each pass because the body keeps its state between
      // combinations. Target and goal both coincide with it, which leaves a direction of zero
      // length.
      c.m_target.UseVector(body.getCurrentState().position);
      goal(body.getCurrentState().position);
      for (int i = 0; i < 3; ++i) step();
      EXPECT_TRUE(std::isfinite(wishes())) << behaviour << facingFlight;
    }
  }
}

TEST_F(FormationControllerTest, AnAccelerationAngleOfZeroThrottlesFullyOnTheHeading) {
  // This is the cosine of the angle, so 1 means zero degrees.
  c.m_cosAccelerationAngle = 1.0f;
  c.m_forceBehaviour = FB_Far;
  goal({0.0f, 0.0f, 5000.0f});
  step();
  EXPECT_FLOAT_EQ(c.m_wishForwardBackwardSpeed, 100.0f);
  // Off the heading there is no cone to accelerate in.
  goal({5000.0f, 0.0f, 5000.0f});
  step();
  EXPECT_EQ(c.m_wishForwardBackwardSpeed, 0.0f);
  EXPECT_TRUE(std::isfinite(wishes()));
}

TEST_F(FormationControllerTest, AnUnknownBehaviourDoesNotSteer) {
  c.m_forceBehaviour = 3;
  goal({400.0f, 300.0f, -2000.0f});
  step();
  EXPECT_EQ(wishes(), 0.0f);
  EXPECT_EQ(body.getCurrentState().force, vector3::zero);
  EXPECT_EQ(body.getCurrentState().torque, vector3::zero);
  EXPECT_TRUE(c.m_newGoal);
}

TEST_F(FormationControllerTest, StraightUpGetsADefinedBankingFrame) {
  // A course straight up has no horizontal part, so the up axis and the course alone give no
  // sideways direction for banking.
  c.m_forceBehaviour = FB_Far;
  c.m_maxBankingAmount = 0.5f;
  goal({0.0f, 3000.0f, 0.0f});
  step();
  EXPECT_TRUE(std::isfinite(wishes()));
  // The body pitches up toward the goal.
  EXPECT_LT(c.m_wishRotationSpeed[0], 0.0f);
}

TEST_F(FormationControllerTest, SteepCoursesFlyTheVerticalPartAtFullSpeed) {
  c.m_forceBehaviour = FB_Far;
  c.m_descendPitch = 0.3f;
  c.m_cosAccelerationAngle = 0.5f;
  // The expected climb is about 0.981 * 100 = 98.1, above the fixture's thruster limit of 30, so
  // the limit is raised out of the way.
  c.m_thrusterMaxSpeed = 200.0f;
  // The goal lies steeply above and behind: the horizontal heading error stops the engine.
  goal({0.0f, 1000.0f, -200.0f});
  step();
  EXPECT_EQ(c.m_wishForwardBackwardSpeed, 0.0f);
  const vector3 dir = vector3(0.0f, 1000.0f, -200.0f) * (1.0f / std::sqrt(1000.0f * 1000.0f + 200.0f * 200.0f));
  EXPECT_FLOAT_EQ(c.m_wishUpDownSpeed, dir.y * 100.0f);
}

TEST_F(FormationControllerTest, CloseInTheSpeedFallsToTheGoalsOwnVelocity) {
  c.m_forceBehaviour = FB_Close;
  c.m_matchGoalHeading = false;
  // Stop distance 0.5 * 100² / 20 = 250; at 125 units the speed is half the top speed.
  DynamicPoint point;
  point.UseVector({0.0f, 0.0f, 125.0f});
  point.setVelocity({0.0f, 0.0f, 10.0f});
  c.setGoal(point);
  step();
  // Half the top speed plus 0.3 of the goal's own 10 along the same axis gives 53.
  EXPECT_FLOAT_EQ(c.m_wishForwardBackwardSpeed, 50.0f + 10.0f * 0.3f);
  EXPECT_EQ(c.m_wishRotationSpeed[1], 0.0f);
}

TEST_F(FormationControllerTest, AHeadingBehindYawsAtFullRateWithoutPitching) {
  c.m_enforceMaximumAngles = true;
  c.m_forceBehaviour = FB_Far;
  goal({0.0f, 0.0f, -5000.0f});
  step();
  EXPECT_EQ(c.m_wishRotationSpeed[0], 0.0f);
  // With the goal exactly behind, left and right turns are equally long, so only the size of the
  // yaw rate is checked.
  EXPECT_EQ(std::fabs(c.m_wishRotationSpeed[1]), 1.0f);
}

TEST_F(FormationControllerTest, WithoutAGoalTheBodyLevelsItself) {
  body.setOrientation(quat(0.3f, vector3(0.0f, 0.0f, 1.0f)));
  c.stop();
  step();
  EXPECT_FALSE(c.m_newGoal);
  EXPECT_EQ(c.m_wishForwardBackwardSpeed, 0.0f);
  EXPECT_NE(c.m_wishRotationSpeed[2], 0.0f);
  // A reached goal is steered at once more, then let go.
  goal(body.getCurrentState().position + vector3(1.0f, 0.0f, 0.0f));
  step();
  EXPECT_FALSE(c.m_newGoal);
  EXPECT_TRUE(c.reachedGoal(false, 0.0f));
  // The goal is about one unit away: it counts as reached with a second argument of 0, but not
  // with 0.5.
  EXPECT_FALSE(c.reachedGoal(false, 0.5f));
}

}  // namespace

namespace {

// A step's new-goal flag and its choice by distance against reachedGoal and a forced close or
// far step of a twin beside it (wishes bit for bit): goals on, within, at and just past the
// reach and the stopping distance (250 here), and one at NaN, with and without the flag that
// never lets a goal be reached.
TEST_F(FormationControllerTest, TheStepsFlagAndChoiceAreThoseOfReachedGoalAndTheDistance) {
  const float reach = std::sqrt(c.m_positionEpsilonSqr);
  const float nan = std::nanf("");
  for (bool never : {false, true}) {
    // The border cases sit one float step apart. The oblique goal (120, 60, 200) is about 240.8
    // units away, just inside the stopping distance although no single axis shows it.
    for (const vector3& at : {vector3::zero, vector3(reach * 0.5f, 0.0f, 0.0f), vector3(reach, 0.0f, 0.0f),
                              vector3(0.0f, std::nextafter(reach, 1e9f), 0.0f), vector3(0.0f, 0.0f, 250.0f),
                              vector3(0.0f, 0.0f, std::nextafter(250.0f, 0.0f)), vector3(120.0f, 60.0f, 200.0f),
                              vector3(2000.0f, -30.0f, 5.0f), vector3(nan, 0.0f, 1.0f)}) {
      SCOPED_TRACE(testing::Message() << at.x << " " << at.y << " " << at.z << (never ? " never" : ""));
      RigidBody twinBody("twin", true);
      FormationController twin;
      twin.m_mainEngineMaxSpeed = c.m_mainEngineMaxSpeed, twin.m_mainEngineAccel = c.m_mainEngineAccel;
      twin.m_mainEngineBrake = c.m_mainEngineBrake, twin.m_thrusterMaxSpeed = c.m_thrusterMaxSpeed;
      twin.m_thrusterAccel = c.m_thrusterAccel, twin.m_thrusterBrake = c.m_thrusterBrake;
      twin.m_rotationMaxSpeed = c.m_rotationMaxSpeed, twin.m_rotationAccel = c.m_rotationAccel;
      twin.m_rotationBrake = c.m_rotationBrake, twin.m_thrusterUsage = c.m_thrusterUsage;
      twinBody.addController(&twin);
      // The twin is built afresh for every goal while body and c live on, so the body has to be
      // put back to the twin's starting state before the two can be compared.
      body.setPosition(vector3::zero);
      body.setVelocity(vector3::zero);
      body.setAngularVelocity(vector3::zero);
      body.setOrientation(quat::identity);
      goal(at);
      DynamicPoint point;
      point.UseVector(at);
      twin.setGoal(point);
      c.m_neverReturnFinished = twin.m_neverReturnFinished = never;
      // Taken before the step, since stepping moves the body and updates the flag being predicted.
      const bool newGoal = !c.reachedGoal(false, 0.0f) || never;
      c.recalcMaxStopDistance();
      // The stopping distance must be recalculated before it is read here. A goal at exactly 250
      // counts as far, and so does the NaN goal, because a comparison with NaN is false.
      twin.m_forceBehaviour = at.length() < c.m_maxStopDistance ? FB_Close : FB_Far;
      body.simulateTimeStep(0.1f);
      twinBody.simulateTimeStep(0.1f);
      EXPECT_EQ(c.m_newGoal, newGoal);
      // Compares raw bytes, which relies on the six wish floats lying next to each other from this
      // member on. Unlike a float comparison, it accepts NaNs with equal bits and tells 0 from -0.
      EXPECT_EQ(std::memcmp(&c.m_wishForwardBackwardSpeed, &twin.m_wishForwardBackwardSpeed, 6 * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&body.getCurrentState(), &twinBody.getCurrentState(), sizeof(BodyState)), 0);
      twinBody.removeController(&twin);
    }
  }
}

TEST_F(FormationControllerTest, ForceBehavioursOutsideTheThreeSteerNotAtAll) {
  for (int32_t behaviour : {3, -1}) {
    c.m_forceBehaviour = behaviour;
    goal({3000.0f, 500.0f, 200.0f});
    for (int i = 0; i < 5; ++i) step();
    EXPECT_TRUE(c.m_newGoal) << behaviour;
    EXPECT_EQ(wishes(), 0.0f) << behaviour;
    // The body is not reset between the two behaviours, so the second pass also depends on the
    // first having left it exactly at the origin.
    EXPECT_EQ(body.getCurrentState().position, vector3::zero) << behaviour;
    EXPECT_EQ(body.getCurrentState().angularVelocity, vector3::zero) << behaviour;
  }
}

}  // namespace
