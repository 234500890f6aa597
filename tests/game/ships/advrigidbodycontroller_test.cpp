/*
 * Checks how wished speeds turn into force and torque in a controller attached to a rigid body. A
 * test sets the limits, gives the controller a function that plays the behaviour, runs one step of
 * the body and reads back the force, torque, usages and wishes which that step leaves. The
 * behaviour runs inside the step, so wishes have to be set there and not beforehand. A second
 * controller builds the same step out of separate thruster calls and serves as the reference for a
 * bitwise comparison over random input. The z rotation multiplier is static and so shared by the
 * tests; the one that changes it puts it back.
 */
#include "game/ships/advrigidbodycontroller.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

#include "core/math/scalar.h"

namespace {

// A controller whose behaviour is a function the test sets.
class ScriptedController : public AdvRigidBodyController {
 public:
  // Starts as a function that does nothing, because calling an empty std::function would throw in
  // tests that set no behaviour.
  std::function<void(ScriptedController&)> behaviour = [](ScriptedController&) {};
  // Counts the calls of doFrameCleanup, so a test can tell that the cleanup ran even when no
  // thrust was added.
  int cleanups = 0;

 protected:
  void doBehaviour(float) override { behaviour(*this); }
  void doFrameCleanup() override { ++cleanups; }
};

// The body is handed a plain pointer to the controller, and both belong to the fixture. The
// controller is declared last and so destroyed first, which is why TearDown unhooks it while both
// still exist.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { body.addController(&controller); }
  void TearDown() override { body.removeController(&controller); }
  // Runs one step of the controller alone and returns the force the body would receive.
  vector3 ForceOfOneStep(float dt = 0.1f) {
    body.simulateTimeStep(dt);
    // The state still holds the step's summed force after the step has ended, so it can be read
    // here rather than from inside the step.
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
  // No behaviour is set, so the wish is 0. Stopping from 50 within 0.1 s would take 500; slowing
  // down is held to the brake, 20, and not to the acceleration, 5. The full brake against the
  // forward axis gives a usage of -1.
  EXPECT_EQ(ForceOfOneStep(), vector3(0.0f, 0.0f, -20.0f));
  EXPECT_EQ(controller.m_mainEngineUsage, -1.0f);
}

TEST_F(ControllerTest, ThrusterLimitsAndDeadZones) {
  struct Case {
    float current, wished, accel, brake;
    float force;   // along the axis
    // 7 lies outside the -1 to 1 that the other rows give, so finding it afterwards means that
    // doThruster never wrote the usage.
    float usage;   // 7 when it keeps its previous value
  };
  // The limit depends on whether the speed grows in size, not on the sign of the change: -10 to
  // -30 is held to the acceleration, 4, though the brake would allow 50. In the third row the wish
  // needs (10.5 - 10) / 0.1 = 5, which is below 40, so the usage is 5 / 40 = 0.125. The last row
  // has zero limits and must give a usage of 0, not the NaN of 0 / 0.
  for (const Case& c : {Case{-10.0f, -30.0f, 4.0f, 50.0f, -4.0f, -1.0f},      // speeding up backwards accelerates
                        Case{10.0f, 30.0f, 4.0f, 50.0f, 4.0f, 1.0f},
                        Case{10.0f, 10.5f, 40.0f, 50.0f, 5.0f, 0.125f},      // reaches the wish in one step
                        Case{10.0f, 10.0005f, 40.0f, 50.0f, 0.0f, 0.0f},     // within the dead zone
                        Case{10.0f, 10.0f, 40.0f, 50.0f, 0.0f, 7.0f},        // equal: usage kept
                        Case{10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}) {        // no limits
    // A new body for each row keeps one row's force out of the next row's sum. The controller is
    // only pointed at it, not added to it, so simulating the target runs no controller step on top
    // of the direct call.
    RigidBody target("t", true);
    controller.setRigidBody(&target);
    float usage = 7.0f;
    // Outside a step the force lands in the next step's sum.
    controller.doThruster(0.1f, {1.0f, 0.0f, 0.0f}, c.current, c.wished, c.accel, c.brake, &usage);
    target.simulateTimeStep(0.1f);
    EXPECT_FLOAT_EQ(target.getCurrentState().force.x, c.force) << c.current << " -> " << c.wished;
    EXPECT_FLOAT_EQ(usage, c.usage) << c.current << " -> " << c.wished;
  }
  // The last target is gone by now, so the controller must point at the fixture's body again
  // before TearDown.
  controller.setRigidBody(&body);
}

TEST_F(ControllerTest, WishesAreClampedUnlessTheBehaviourSaysOtherwise) {
  controller.m_mainEngineMaxSpeed = 100.0f;
  controller.m_mainEngineAccel = 1000.0f;
  for (bool ignore : {false, true}) {
    controller.behaviour = [ignore](ScriptedController& c) {
      c.m_wishForwardBackwardSpeed = 200.0f;
      c.setIgnoreMaximumSpeeds(ignore);
    };
    body.setVelocity(vector3::zero);
    ForceOfOneStep(1.0f);
    // The clamp writes back into the wish itself, and the wish keeps that value until the next
    // step resets it, so it can be read here: 200 becomes 100 unless the behaviour lifted the cap.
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
      // Starting from true and from zeros makes the checks below fail if the second behaviour
      // never runs.
      bool ignoreSeen = true;
      float seen[3] = {};
      // This first step only leaves values behind; the step after it, with a new behaviour, is the
      // one being checked.
      controller.behaviour = [&](ScriptedController& c) {
        c.setIgnoreMaximumSpeeds(left.ignore);
        c.setAccelMultipliers(left.engine, left.thruster, left.rotation);
      };
      body.setVelocity(vector3::zero);
      body.setAngularVelocity(vector3::zero);
      ForceOfOneStep(1.0f);
      controller.behaviour = [&](ScriptedController& c) {
        ignoreSeen = c.ignoresMaximumSpeeds();
        seen[0] = c.mainEngineAccelMultiplier();
        seen[1] = c.thrusterAccelMultiplier();
        seen[2] = c.rotationAccelMultiplier();
        // At scale 1 the multipliers are left untouched, so the expected thrust then rests on the
        // step's own reset to 1 and not on a value set here.
        if (scale != 1.0f) c.setAccelMultipliers(scale, scale, scale);
        c.m_wishForwardBackwardSpeed = c.m_wishLeftRightSpeed = 50.0f;
        c.m_wishRotationSpeed[0] = 50.0f;
      };
      body.setVelocity(vector3::zero);
      body.setAngularVelocity(vector3::zero);
      // With the identity orientation the body's right and forward axes are world x and z, so the
      // expected force can be written down directly.
      body.setOrientation(quat::identity);
      const vector3 force = ForceOfOneStep(1.0f);
      EXPECT_FALSE(ignoreSeen);
      for (float m : seen) EXPECT_EQ(std::bit_cast<uint32_t>(m), std::bit_cast<uint32_t>(1.0f));
      // From rest, a wish of 50 over 1 s would take 50, so the acceleration limit decides: 10 at
      // scale 1 and 2.5 at scale 0.25. Left-right thrust shows in x, forward thrust in z. The
      // wishes stay below the caps of 100, so the caps play no part.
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
  // The cleanup must not hang on m_enabled: the one step run here calls it once, although no force
  // is added.
  EXPECT_EQ(controller.cleanups, 1);
}

TEST_F(ControllerTest, TurnAboutZUsesTheTuningMultiplier) {
  controller.m_rotationAccel = 1.0f;
  controller.behaviour = [](ScriptedController& c) { c.m_wishRotationSpeed[2] = 5.0f; };
  body.simulateTimeStep(0.1f);
  // The acceleration limit of 1 is doubled by the static z multiplier, which this test expects to
  // stand at 2. Any test that changes it therefore has to restore it.
  EXPECT_EQ(body.getCurrentState().torque, vector3(0.0f, 0.0f, 2.0f));
}

TEST_F(ControllerTest, StopDistance) {
  struct Case {
    float speed, brake, distance;
  };
  // The middle row fits speed squared over twice the brake: 100 * 100 / (2 * 50) = 100. By the
  // same sum the first row would be 0.01, yet the result is 1; the last row, with a brake of 1,
  // also gives 1 and not 5000.
  for (const Case& c : {Case{1.0f, 50.0f, 1.0f}, Case{100.0f, 50.0f, 100.0f}, Case{100.0f, 1.0f, 1.0f}}) {
    controller.m_mainEngineMaxSpeed = c.speed;
    controller.m_mainEngineBrake = c.brake;
    controller.recalcMaxStopDistance();
    EXPECT_EQ(controller.m_maxStopDistance, c.distance);
  }
}

// The step's thrusters as six calls of doThruster and doTurnThruster, one after another: the
// reference for the step, which runs their sums in line.
class CallByCallController : public AdvRigidBodyController {
 public:
  std::function<void(AdvRigidBodyController&)> behaviour = [](AdvRigidBodyController&) {};

  // Replaces the whole step, so a change to the order of resets, behaviour, clamping and thrust in
  // the real step has to be repeated here, or the comparison fails.
  void applyForcesAndTorques(float dt) override {
    const BodyState& state = m_rigidBody->getCurrentState();
    if (!m_enabled) return;
    recalcMaxStopDistance();
    m_wishForwardBackwardSpeed = m_wishLeftRightSpeed = m_wishUpDownSpeed = 0.0f;
    m_wishRotationSpeed[0] = m_wishRotationSpeed[1] = m_wishRotationSpeed[2] = 0.0f;
    setIgnoreMaximumSpeeds(false);
    setAccelMultipliers(1.0f, 1.0f, 1.0f);
    doBehaviour(dt);
    // Clamping has to follow the behaviour, since the behaviour sets both the wishes and the
    // switch that skips the clamp.
    if (!ignoresMaximumSpeeds()) {
      m_wishForwardBackwardSpeed = clamp(m_wishForwardBackwardSpeed, -m_mainEngineMaxSpeed, m_mainEngineMaxSpeed);
      m_wishLeftRightSpeed = clamp(m_wishLeftRightSpeed, -m_thrusterMaxSpeed, m_thrusterMaxSpeed);
      m_wishUpDownSpeed = clamp(m_wishUpDownSpeed, -m_thrusterMaxSpeed, m_thrusterMaxSpeed);
      for (float& wish : m_wishRotationSpeed) wish = clamp(wish, -m_rotationMaxSpeed, m_rotationMaxSpeed);
    }
    const matrix3& axes = orientation();
    const vector3 right = axes.GetRow(0);
    const vector3 up = axes.GetRow(1);
    const vector3 forward = axes.GetRow(2);
    const vector3& v = state.velocity;
    const vector3& w = state.angularVelocity;
    // The multiplier scales the brake as well as the acceleration, for turning and for linear
    // thrust alike.
    const float turnAccel = m_rotationAccel * rotationAccelMultiplier();
    const float turnBrake = m_rotationBrake * rotationAccelMultiplier();
    // The forces are added up in single precision, where another order can round differently, so
    // these calls keep a fixed order: forward, right, up, then the turns about x, y and z.
    doThruster(dt, forward, dot(forward, v), m_wishForwardBackwardSpeed, m_mainEngineAccel * mainEngineAccelMultiplier(),
               m_mainEngineBrake * mainEngineAccelMultiplier(), &m_mainEngineUsage);
    const float thrustAccel = m_thrusterAccel * thrusterAccelMultiplier();
    const float thrustBrake = m_thrusterBrake * thrusterAccelMultiplier();
    doThruster(dt, right, dot(right, v), m_wishLeftRightSpeed, thrustAccel, thrustBrake, nullptr);
    doThruster(dt, up, dot(up, v), m_wishUpDownSpeed, thrustAccel, thrustBrake, nullptr);
    // Linear thrust projects the velocity onto the body's axes, whereas turning takes the
    // components of the angular velocity as they are, with unit axes and no orientation.
    doTurnThruster(dt, {1.0f, 0.0f, 0.0f}, w.x, m_wishRotationSpeed[0], turnAccel, turnBrake,
                   &m_verticalRotationalThrusterUsage);
    doTurnThruster(dt, {0.0f, 1.0f, 0.0f}, w.y, m_wishRotationSpeed[1], turnAccel, turnBrake,
                   &m_horizontalRotationalThrusterUsage);
    const float z = AdvRigidBodyController::getZRotationAccelerationMultiplier();
    doTurnThruster(dt, {0.0f, 0.0f, 1.0f}, w.z, m_wishRotationSpeed[2], turnAccel * z, turnBrake * z, nullptr);
  }

 protected:
  void doBehaviour(float) override { behaviour(*this); }
};

template <typename T>
bool SameBits(const T& a, const T& b) {
  // Comparing bytes lets a NaN match an identical NaN and tells -0 from +0; == would do the
  // opposite in both cases. Padding bytes, if T has them, are compared too.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The step against the calls one by one, bit for bit (the body's new state, the usages and the
// wishes), over fixed-seed random limits, multipliers, wishes, motions and orientations drawn
// from awkward values: zeros of both signs, the dead zones and just past them, equal current
// and wished speeds, negative limits, infinities and NaNs; some steps without the speed caps,
// and three steps a case, so that a usage a step leaves alone carries over.
TEST_F(ControllerTest, TheStepsThrustInLineIsThatOfTheThrustersCallByCall) {
  std::mt19937 random(66);
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const float awkward[] = {0.0f,    -0.0f,   0.001f, 0.0011f, -0.0001f, 0.00011f, 1.0f, -1.0f, 5.0f,
                           -50.0f,  1e-30f,  1e30f,  inf,     -inf,     nan,      2.5f, 100.0f, -3.0f};
  auto pick = [&] {
    if (random() % 3 == 0) return std::uniform_real_distribution<float>(-60.0f, 60.0f)(random);
    return awkward[random() % std::size(awkward)];
  };
  const float zMultiplier = AdvRigidBodyController::getZRotationAccelerationMultiplier();
  for (int round = 0; round < 400; ++round) {
    RigidBody body0("in line", true);
    RigidBody body1("call by call", true);
    ScriptedController inLine;
    CallByCallController callByCall;
    body0.addController(&inLine);
    body1.addController(&callByCall);
    AdvRigidBodyController* both[] = {&inLine, &callByCall};
    float limits[9];
    // Three limits in four are ordinary values from 0 to 80, so that many rounds exercise the
    // usual limiting and not only the odd values.
    for (float& l : limits) l = random() % 4 == 0 ? pick() : std::uniform_real_distribution<float>(0.0f, 80.0f)(random);
    for (AdvRigidBodyController* c : both) {
      c->m_mainEngineAccel = limits[0], c->m_mainEngineBrake = limits[1], c->m_mainEngineMaxSpeed = limits[2];
      c->m_thrusterAccel = limits[3], c->m_thrusterBrake = limits[4], c->m_thrusterMaxSpeed = limits[5];
      c->m_rotationAccel = limits[6], c->m_rotationBrake = limits[7], c->m_rotationMaxSpeed = limits[8];
    }
    const vector3 velocity{pick(), pick(), pick()};
    const vector3 spin{pick(), pick(), pick()};
    const quat turn = random() % 4 == 0 ? quat::identity : quat{pick(), pick(), pick(), pick()};
    for (RigidBody* b : {&body0, &body1}) {
      b->setVelocity(velocity);
      b->setAngularVelocity(spin);
      b->setOrientation(turn);
    }
    AdvRigidBodyController::setZRotationAccelerationMultiplier(random() % 2 == 0 ? 2.0f : pick());
    for (int step = 0; step < 3; ++step) {
      // The wished speeds are the body's own now and then, which leaves the usage alone.
      float wishes[6];
      for (float& w : wishes) w = pick();
      // Slot 0 is the forward wish and slot 3 the turn about x. velocity and spin are the round's
      // starting values, so a match with the body's present speed is aimed at the first step,
      // before the body has changed.
      if (random() % 3 == 0) wishes[random() % 6] = dot(body0.getOrientationMatrix().GetRow(2), velocity);
      if (random() % 3 == 0) wishes[3 + random() % 3] = spin.x;
      const bool ignore = random() % 3 == 0;
      const bool scaled = random() % 3 == 0;
      const float multipliers[3] = {pick(), pick(), pick()};
      const auto behave = [=](AdvRigidBodyController& c) {
        c.m_wishForwardBackwardSpeed = wishes[0];
        c.m_wishLeftRightSpeed = wishes[1];
        c.m_wishUpDownSpeed = wishes[2];
        for (int i = 0; i < 3; ++i) c.m_wishRotationSpeed[i] = wishes[3 + i];
        c.setIgnoreMaximumSpeeds(ignore);
        if (scaled) c.setAccelMultipliers(multipliers[0], multipliers[1], multipliers[2]);
      };
      // behave is captured by reference and lives for one turn of the loop; the next turn sets a
      // new behaviour before it simulates again.
      inLine.behaviour = [&](ScriptedController& c) { behave(c); };
      callByCall.behaviour = behave;
      // The last step of every fiftieth round, eight in all, has zero length, which covers the
      // division of a speed difference by dt.
      const float dt = step == 2 && round % 50 == 0 ? 0.0f : 0.1f;
      body0.simulateTimeStep(dt);
      body1.simulateTimeStep(dt);
      ASSERT_TRUE(SameBits(body0.getCurrentState(), body1.getCurrentState())) << "round " << round << " step " << step;
      // Besides the three usages the list holds the three linear wishes, read after the step and
      // therefore after clamping.
      for (float AdvRigidBodyController::*usage :
           {&AdvRigidBodyController::m_mainEngineUsage, &AdvRigidBodyController::m_verticalRotationalThrusterUsage,
            &AdvRigidBodyController::m_horizontalRotationalThrusterUsage, &AdvRigidBodyController::m_wishForwardBackwardSpeed,
            &AdvRigidBodyController::m_wishLeftRightSpeed, &AdvRigidBodyController::m_wishUpDownSpeed})
        ASSERT_TRUE(SameBits(inLine.*usage, callByCall.*usage)) << "round " << round << " step " << step;
      ASSERT_TRUE(SameBits(inLine.m_wishRotationSpeed, callByCall.m_wishRotationSpeed));
    }
    body0.removeController(&inLine);
    body1.removeController(&callByCall);
  }
  AdvRigidBodyController::setZRotationAccelerationMultiplier(zMultiplier);
}

TEST_F(ControllerTest, PitchAndBankLimits) {
  controller.m_descendPitch = 0.5f;
  controller.m_maxBankingAmount = 3.0f;
  vector3 heading{0.0f, 1.0f, 0.0f};
  vector3 up{0.0f, 0.0f, -1.0f};
  controller.adjustHeadingAndUpForMaximumAngles(heading, up);
  // A heading straight up has no horizontal direction of its own; the result leans towards +z,
  // opposite to the old up vector, and is pitched at the limit of 0.5 radians. So m_descendPitch
  // limits climbing too.
  EXPECT_NEAR(heading.y, std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(heading.z, std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(heading.x, 0.0f, 1e-6f);

  controller.m_descendPitch = 1.0f;
  controller.m_maxBankingAmount = 0.3f;
  heading = {0.0f, 0.0f, 1.0f};
  up = {std::sin(1.0f), std::cos(1.0f), 0.0f};  // rolled 1 radian to the right (+x)
  controller.adjustHeadingAndUpForMaximumAngles(heading, up);
  EXPECT_EQ(heading, vector3(0.0f, 0.0f, 1.0f));
  // The level heading is within the pitch limit and stays as it was; only the roll is cut, from 1
  // radian to 0.3, still towards +x.
  EXPECT_NEAR(up.x, std::sin(0.3f), 1e-6f);
  EXPECT_NEAR(up.y, std::cos(0.3f), 1e-6f);
}

}  // namespace
