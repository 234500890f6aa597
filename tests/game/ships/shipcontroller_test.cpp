// The ship controller's steering: far and close behaviour, facing a target, detours around
// registered obstacles and the speed cap.

#include "game/ships/shipcontroller.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/math/quat.h"
#include "core/math/scalar.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "support/allocation_count.h"
#include "tests/game/world/test_sob.h"
#include "tests/support/lcg_random.h"

namespace {

// A path finder whose answer the test sets; it records what it is given.
class FakePathFinder : public ShipPathFinder {
 public:
  void addObject(const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) override {
    boxes.push_back(box);
    extents.push_back(extent);
    motions.push_back(motion);
    extras.push_back(extra);
  }
  void clearObjects() override {
    ++clears;
    boxes.clear();
  }
  bool findPathForShipAvoidance(const vector3& from, const vector3& to, vector3& next) override {
    asked.push_back({from, to});
    heldWhenAsked = boxes;
    if (!blocked) return false;
    next = detour;
    return true;
  }

  bool blocked = false;
  vector3 detour;
  int clears = 0;
  std::vector<Collision::OBB> boxes, heldWhenAsked;
  std::vector<vector3> extents, motions;
  std::vector<float> extras;
  std::vector<std::pair<vector3, vector3>> asked;
};

FakePathFinder* s_lastFinder = nullptr;

ShipPathFinder* MakeFake(float, bool, bool) {
  s_lastFinder = new FakePathFinder();
  return s_lastFinder;
}

// Records the heading and up each step steers for.
class WatchedController : public ShipController {
 public:
  vector3 heading, up;
  matrix3 orientation() const { return bodyOrientation(); }

 protected:
  void doHeading(const vector3& h, const vector3& u, bool ignore) override {
    heading = h;
    up = u;
    ShipController::doHeading(h, u, ignore);
  }
};

// A space object moving at a set velocity.
class MovingSob : public vr2test::TestSob {
 public:
  const vector3& getVelocity() const override { return velocity; }
  void setBox(const Collision::OBB& box) { m_worldOBB = box; }
  vector3 velocity;
};

class ShipControllerTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    vr2test::SobIDGame::SetUp();
    ShipsUpCalls ships;
    ships.makePathFinder = &MakeFake;
    setShipsUpCalls(ships);
    controller = std::make_unique<WatchedController>();
    finder = s_lastFinder;
    body.addController(controller.get());
    controller->m_mainEngineMaxSpeed = 100.0f;
    controller->m_mainEngineBrake = 50.0f;  // stops within 100
    controller->m_thrusterMaxSpeed = 20.0f;
    controller->m_rotationMaxSpeed = 2.0f;
    controller->m_maxBankingAmount = 0.4f;
    controller->m_thrusterUsage = 0.5f;
  }
  void TearDown() override {
    body.removeController(controller.get());
    setShipsUpCalls({});
    vr2test::SobIDGame::TearDown();
  }
  // The controller leaves its body, or comes back to it; attached says which it is on.
  void DetachOrAttach(bool& attached) {
    if (attached) {
      body.removeController(controller.get());
    } else {
      body.addController(controller.get());
    }
    attached = !attached;
  }
  void GoalAt(const vector3& position, const vector3& velocity = vector3::zero) {
    DynamicPoint goal;
    goal.UseVector(position);
    goal.setVelocity(velocity);
    controller->setGoal(goal);
  }
  void Step() { body.simulateTimeStep(0.1f); }

  RigidBody body{"ship", true};
  std::unique_ptr<WatchedController> controller;
  FakePathFinder* finder = nullptr;
};

TEST_F(ShipControllerTest, FarFromTheGoalItTurnsDrivesAndBanksByTheAngleOff) {
  struct Case {
    float degrees;    // of the goal off the ship's heading, to its right
    float engine;     // forward wish
    float bank;       // of the wished up from level, radians
    float yaw;        // wished turn about the ship's up axis
  };
  const float pi = 3.14159265f;
  for (const Case& c : {Case{0.0f, 100.0f, 0.0f, 0.0f},
                        Case{60.0f, 50.0f, 0.2f, 2.0f * std::sin(pi / 3.0f)},
                        Case{-60.0f, 50.0f, -0.2f, -2.0f * std::sin(pi / 3.0f)},
                        Case{90.0f, 0.0f, 0.4f, 2.0f},
                        Case{120.0f, -50.0f, 0.4f, 2.0f},
                        Case{180.0f, -100.0f, 0.4f, 2.0f}}) {  // behind: full reverse, full yaw
    SCOPED_TRACE(c.degrees);
    const float a = c.degrees * pi / 180.0f;
    GoalAt({1000.0f * std::sin(a), 0.0f, 1000.0f * std::cos(a)});
    Step();
    EXPECT_NEAR(controller->m_wishForwardBackwardSpeed, c.engine, 1e-3f);
    // The wished up turned about the heading from world up by the bank.
    const float bank = std::atan2(dot(cross(vector3(0.0f, 1.0f, 0.0f), controller->up), controller->heading),
                                  controller->up.y);
    // Straight behind, the side (and so the bank's sign) is the rounding's.
    EXPECT_NEAR(c.degrees == 180.0f ? std::fabs(bank) : bank, c.bank, 1e-4f);
    EXPECT_NEAR(controller->m_wishRotationSpeed[1], c.yaw, 1e-4f);
    if (c.degrees == 180.0f) {
      EXPECT_EQ(controller->m_wishRotationSpeed[0], 0.0f);
    }
    EXPECT_NEAR(controller->m_wishLeftRightSpeed, std::sin(a) * 20.0f * 0.5f, 1e-3f);
    body.setPosition(vector3::zero);
    body.setVelocity(vector3::zero);
    body.setAngularVelocity(vector3::zero);
    body.setOrientation(quat::identity);
  }
}

TEST_F(ShipControllerTest, CloseToTheGoalItFollowsTheGoalsMotionAndFacesItsTarget) {
  GoalAt(vector3::zero, {10.0f, 0.0f, 0.0f});
  Step();
  EXPECT_FLOAT_EQ(controller->m_wishLeftRightSpeed, 3.0f);  // the goal influence 0.3
  EXPECT_EQ(controller->m_wishForwardBackwardSpeed, 0.0f);
  EXPECT_EQ(controller->heading, vector3(0.0f, 0.0f, 1.0f));  // the goal's orientation

  // A target straight above: the side is +X and up -Z before the turn by the angle.
  DynamicPoint target;
  target.UseVector({0.0f, 500.0f, 0.0f});
  controller->m_pointToTarget = target;
  controller->m_pointToBehaviour = ShipController::PTB_FaceTarget;
  controller->m_angleToTarget = 0.0f;
  GoalAt(vector3::zero);
  Step();
  EXPECT_EQ(controller->up, vector3(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(controller->heading, vector3(0.0f, 1.0f, 0.0f));
  // A goal reached exactly wishes no motion.
  EXPECT_EQ(controller->m_wishLeftRightSpeed, 0.0f);
  EXPECT_EQ(controller->m_wishUpDownSpeed, 0.0f);
}

TEST_F(ShipControllerTest, CapAndOtherStatesLimitTheWishes) {
  GoalAt({300.0f, 200.0f, 1000.0f});
  controller->m_useMaxSpeed = true;
  controller->m_maxSpeed = 0.0f;
  Step();
  EXPECT_EQ(controller->m_wishForwardBackwardSpeed, 0.0f);
  EXPECT_EQ(controller->m_wishLeftRightSpeed, 0.0f);
  EXPECT_EQ(controller->m_wishUpDownSpeed, 0.0f);
  EXPECT_NE(controller->m_wishRotationSpeed[1], 0.0f);

  controller->m_movementState = 2;
  Step();
  for (float wish : {controller->m_wishForwardBackwardSpeed, controller->m_wishRotationSpeed[0],
                     controller->m_wishRotationSpeed[1], controller->m_wishRotationSpeed[2]})
    EXPECT_EQ(wish, 0.0f);
}

TEST_F(ShipControllerTest, DetoursAreCountedAndPulledBackLevelWithTheGoal) {
  ASSERT_NE(finder, nullptr);
  GoalAt({0.0f, 0.0f, 1000.0f}, {0.0f, 0.0f, 10.0f});
  finder->blocked = true;
  finder->detour = {50.0f, 0.0f, 1030.0f};
  for (int step = 1; step <= 11; ++step) {
    Step();
    EXPECT_EQ(controller->avoidingForALongTime(), step > 10) << step;
  }
  EXPECT_EQ(controller->m_avoidanceTurnsCount, 11u);
  // Asked with the goal looked ahead 1.5 s; the detour 30 ahead of the goal is moved back.
  EXPECT_EQ(finder->asked.back().second, vector3(0.0f, 0.0f, 1015.0f));
  EXPECT_EQ(controller->getSteeringPosition(), vector3(50.0f, 0.0f, 1000.0f));
  EXPECT_EQ(finder->clears, 11);

  finder->blocked = false;
  Step();
  EXPECT_EQ(controller->m_avoidanceTurnsCount, 0u);
  EXPECT_FALSE(controller->avoidingForALongTime());
  EXPECT_EQ(controller->getSteeringPosition(), vector3(0.0f, 0.0f, 1000.0f));
}

// A space object that answers as one with a body: turned, moving and spinning.
class TurnedSob : public vr2test::TestSob {
 public:
  bool HasRigidBody() override { return true; }
  const matrix3& getCoordSys() const override { return turn; }
  vector3 getVelocityOfBSPosition(const vector3& p) const override { return velocity + cross(spin, p); }
  matrix3 turn;
  vector3 velocity, spin;
};

// The steering of a controller that kept the steering point as a copy of the final goal, moved
// to the detour point on a detour, assigned anew every step.
class CopySteeringController : public ShipController {
 public:
  DynamicPoint steering;

 protected:
  void doNormalBehaviour(float) override {
    doAvoidance();
    steering = m_finalGoal;
    if (m_detoured) steering.UseVector(m_detour);
    if ((bodyPosition() - steering.getPosition()).lengthSquared() < m_maxStopDistance * m_maxStopDistance) {
      close();
    } else {
      far();
    }
    if (m_useMaxSpeed) {
      m_wishForwardBackwardSpeed = clamp(m_wishForwardBackwardSpeed, -m_maxSpeed, m_maxSpeed);
      m_wishLeftRightSpeed = clamp(m_wishLeftRightSpeed, -m_maxSpeed, m_maxSpeed);
      m_wishUpDownSpeed = clamp(m_wishUpDownSpeed, -m_maxSpeed, m_maxSpeed);
    }
  }

 private:
  static vector3 normalisedOr(vector3 v, const vector3& fallback) {
    if (!(v.lengthSquared() > 0.0f)) return fallback;
    return v.Normalize();
  }
  void far() {
    const vector3 forward = orientation().GetRow(2);
    const vector3 toGoal = normalisedOr(steering.getPosition() - bodyPosition(), vector3(0.0f, 0.0f, 1.0f));
    const float facing = dot(forward, toGoal);
    m_wishForwardBackwardSpeed = facing * m_mainEngineMaxSpeed;
    const vector3 flatRight{forward.z, 0.0f, -forward.x};
    const vector3 flatUp = cross(forward, flatRight);
    const float side = dot(flatRight, toGoal);
    m_wishLeftRightSpeed = side * m_thrusterMaxSpeed * m_thrusterUsage;
    m_wishUpDownSpeed = dot(flatUp, toGoal) * m_thrusterMaxSpeed * m_thrusterUsage;
    float bank = m_maxBankingAmount * std::fmin(1.0f - facing, 1.0f);
    if (side < 0.0f) bank = -bank;
    vector3 across{toGoal.z, 0.0f, -toGoal.x};
    if (across.length() < 1e-9f) {
      across = {1.0f, 0.0f, 0.0f};
    } else {
      across.Normalize();
    }
    const vector3 level = cross(toGoal, across);
    const vector3 up = normalisedOr(quat(bank, toGoal) * level, vector3(0.0f, 0.0f, 1.0f));
    doHeading(toGoal, up, false);
  }
  void close() {
    const vector3 position = bodyPosition();
    const vector3& goal = steering.getPosition();
    if (m_pointToBehaviour == PTB_FaceTarget) {
      const vector3 toTarget = normalisedOr(m_pointToTarget.getPosition() - position, vector3(0.0f, 0.0f, 1.0f));
      const vector3 side =
          std::fabs(toTarget.y) == 1.0f ? vector3(1.0f, 0.0f, 0.0f) : cross(vector3(0.0f, 1.0f, 0.0f), toTarget);
      const vector3 up = normalisedOr(cross(toTarget, side), vector3(0.0f, 0.0f, 1.0f));
      doHeading(quat(m_angleToTarget, up) * toTarget, up, false);
    } else {
      const matrix3& m = steering.getMatrix();
      doHeading(m.GetRow(2), m.GetRow(1), false);
    }
    const ITweak* tweak = ITweak::i();
    const float influence = tweak != nullptr ? tweak->shipController.goalInfluence : 0.3f;
    const vector3 offset = (goal - position) + steering.getVelocity() * influence;
    if (offset.lengthSquared() > 0.0001f) {
      m_wishForwardBackwardSpeed = dot(orientation().GetRow(2), offset);
      m_wishLeftRightSpeed = dot(orientation().GetRow(0), offset);
      m_wishUpDownSpeed = dot(orientation().GetRow(1), offset);
    }
  }
};

// The steering point held as the final goal itself steers as the copy did, bit for bit, over
// random runs of fixed goals near and far, goals on an object with a body and on one without
// (which then dies: both go on from what they answered last), forced zero velocities, facing
// targets and detours that come and go.
TEST_F(ShipControllerTest, TheFinalGoalSteersAsACopyOfItDid) {
  vr2test::Lcg64Random random(23);
  ShipController held;
  FakePathFinder* heldFinder = s_lastFinder;
  CopySteeringController copied;
  FakePathFinder* copiedFinder = s_lastFinder;
  RigidBody heldBody{"held", true}, copiedBody{"copied", true};
  for (auto [c, b] : {std::pair<ShipController*, RigidBody*>{&held, &heldBody}, {&copied, &copiedBody}}) {
    c->m_mainEngineMaxSpeed = 100.0f;
    c->m_mainEngineBrake = 50.0f;
    c->m_thrusterMaxSpeed = 20.0f;
    c->m_rotationMaxSpeed = 2.0f;
    c->m_maxBankingAmount = 0.4f;
    c->m_thrusterUsage = 0.5f;
    c->recalcMaxStopDistance();
    b->addController(c);
  }
  auto object = std::make_unique<vr2test::TestSob>(SobType::Ship, vector3(0.0f, 0.0f, 300.0f));
  TurnedSob turned;
  const auto any = [&random](float range) {
    return vector3(random.uniform(-range, range), random.uniform(-range, range), random.uniform(-range, range));
  };
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  DynamicPoint goal;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const vector3 at = heldBody.getCurrentState().position;
    switch (random.below(9)) {
      case 0: goal.UseVector(at + any(60.0f)); break;
      case 7: goal.UseSpaceObject(&turned); break;
      case 1: goal.UseVector(at + any(1000.0f)); break;
      case 2: goal.UseSpaceObject(object.get()); break;
      case 3: goal.setOffset(any(30.0f), random.chance(50)); break;
      case 4: goal.setVelocity(any(10.0f)); break;
      case 5: goal.setForceZeroVelocity(random.chance(30)); break;
      case 6: goal.setOrientation(matrix3().MakeRotateY(random.uniform(-3.0f, 3.0f))); break;
      default: break;
    }
    if (object != nullptr) object->setPosition(at + any(200.0f));
    turned.setPosition(at + any(80.0f));
    turned.turn.MakeRotateX(random.uniform(-3.0f, 3.0f));
    turned.velocity = any(20.0f);
    turned.spin = any(1.0f);
    if (step == 200) object.reset();
    const bool blocked = random.chance(30);
    const vector3 detour = at + any(90.0f);
    const int32_t pointing = random.chance(30) ? ShipController::PTB_FaceTarget : ShipController::PTB_GoalOrientation;
    DynamicPoint target;
    target.UseVector(at + any(100.0f));
    for (auto [c, f] : {std::pair<ShipController*, FakePathFinder*>{&held, heldFinder}, {&copied, copiedFinder}}) {
      c->setGoal(goal);
      c->m_pointToBehaviour = pointing;
      c->m_pointToTarget = target;
      f->blocked = blocked;
      f->detour = detour;
    }
    heldBody.simulateTimeStep(0.1f);
    copiedBody.simulateTimeStep(0.1f);
    EXPECT_TRUE(same(held.getSteeringPosition(), copied.steering.getPosition()));
    EXPECT_TRUE(same(held.m_wishForwardBackwardSpeed, copied.m_wishForwardBackwardSpeed));
    EXPECT_TRUE(same(held.m_wishLeftRightSpeed, copied.m_wishLeftRightSpeed));
    EXPECT_TRUE(same(held.m_wishUpDownSpeed, copied.m_wishUpDownSpeed));
    EXPECT_TRUE(same(held.m_wishRotationSpeed, copied.m_wishRotationSpeed));
    ASSERT_TRUE(same(heldBody.getCurrentState().position, copiedBody.getCurrentState().position));
  }
  heldBody.removeController(&held);
  copiedBody.removeController(&copied);
}

// Each record's extent is the half size turned into the body's axes at the moment of its
// registration, bit for bit, over random runs of obstacles at one orientation, orientations
// changed between them (to one seen before, or differing in the sign of a zero only), half
// sizes changed between them, and the body taken away and given back.
TEST_F(ShipControllerTest, TheBodysOrientationIsAFreshConversionOfItsQuaternion) {
  vr2test::Lcg64Random random(9);
  // Two equal quaternions whose matrices differ in a zero's sign, a turn and a spin.
  const quat turns[] = {quat(), quat(1.0f, -0.0f, 0.0f, -0.0f), quat(0.5f, vector3(0.0f, 1.0f, 0.0f))};
  auto bits = [](const matrix3& m) {
    std::vector<uint32_t> out;
    for (float f : m.m) out.push_back(std::bit_cast<uint32_t>(f));
    return out;
  };
  bool attached = true;
  for (int round = 0; round < 400; ++round) {
    switch (random.below(6)) {
      case 0: body.setOrientation(turns[random.below(3)]); break;
      case 1: body.setAngularVelocity(vector3(random.uniform(-1, 1), random.uniform(-1, 1), 0.0f)); break;
      case 2: Step(); break;
      case 3: body.swapBodyStates(); break;
      case 4: DetachOrAttach(attached); break;
      default: break;
    }
    matrix3 expected = matrix3::ident;
    if (attached) body.getCurrentState().orientation.quatToMatrix3(&expected);
    ASSERT_EQ(bits(controller->orientation()), bits(expected)) << "round " << round;
  }
  if (!attached) body.addController(controller.get());
}

TEST_F(ShipControllerTest, EveryObstacleIsGrownByTheExtentTurnedAtItsRegistration) {
  vr2test::Lcg64Random random(66);
  const quat turns[] = {quat(), quat(0.5f, vector3(0.0f, 1.0f, 0.0f)), quat(-1.25f, vector3(0.6f, 0.0f, 0.8f)),
                        quat(1.0f, -0.0f, 0.0f, -0.0f)};
  const vector3 halves[] = {{10.0f, 2.0f, 30.0f}, {1.0f, 1.0f, 1.0f}, {-0.0f, 4.0f, 0.5f}};
  MovingSob other;
  std::vector<vector3> expected;
  bool attached = true;
  for (int round = 0; round < 600; ++round) {
    switch (random.below(6)) {
      case 0:
        body.setOrientation(turns[random.below(4)]);
        break;
      case 1:
        body.setOrientation(quat(random.uniform(-3.0f, 3.0f), vector3(random.uniform(-1, 1), 1.0f, random.uniform(-1, 1))));
        break;
      case 2:
        controller->m_avoidExtent = halves[random.below(3)];
        break;
      case 3:
        DetachOrAttach(attached);
        break;
      default:
        break;
    }
    matrix3 axes = matrix3::ident;
    if (attached) body.getCurrentState().orientation.quatToMatrix3(&axes);
    const vector3& half = controller->m_avoidExtent;
    expected.push_back({dot(axes.GetRow(0), half), dot(axes.GetRow(1), half), dot(axes.GetRow(2), half)});
    controller->avoid(&other);
  }
  if (!attached) body.addController(controller.get());
  const std::vector<ShipController::AvoidedObstacle>& kept = controller->getAvoidedObstacles();
  ASSERT_EQ(kept.size(), expected.size());
  auto bits = [](const vector3& v) {
    return std::vector<uint32_t>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
  };
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(bits(kept[i].extent), bits(expected[i])) << "obstacle " << i;
}

TEST_F(ShipControllerTest, AvoidRegistersTheOtherGrownByTheShipsTurnedExtent) {
  controller->m_avoidExtent = {10.0f, 2.0f, 30.0f};
  // Turned a quarter about up: right is -Z, forward +X.
  body.setOrientation(quat(3.14159265f / 2.0f, vector3(0.0f, 1.0f, 0.0f)));
  MovingSob other;
  other.velocity = {5.0f, 0.0f, 0.0f};
  controller->avoid(&other);
  // A second obstacle with a box of its own.
  MovingSob second;
  Collision::OBB box;
  box.center = {1.5f, -2.25f, 7.0f};
  box.axis[0] = {0.0f, 1.0f, 0.0f};
  box.axis[1] = {0.0f, 0.0f, 1.0f};
  box.axis[2] = {1.0f, 0.0f, 0.0f};
  box.extents = {3.0f, 4.5f, 0.75f};
  second.setBox(box);
  second.velocity = {-1.0f, 2.0f, -3.0f};
  controller->avoid(&second);
  const std::vector<ShipController::AvoidedObstacle> kept = controller->getAvoidedObstacles();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NEAR(kept[0].extent.x, -30.0f, 1e-4f);
  EXPECT_NEAR(kept[0].extent.y, 2.0f, 1e-4f);
  EXPECT_NEAR(kept[0].extent.z, 10.0f, 1e-4f);
  EXPECT_EQ(kept[0].motion, other.getVelocity());
  EXPECT_EQ(kept[0].extra, 20.0f);
  EXPECT_EQ(kept[1].box.center, box.center);
  EXPECT_EQ(kept[1].box.extents, box.extents);
  EXPECT_EQ(kept[1].motion, second.velocity);
  // The next step's query: the path finder then holds exactly the kept records (which a save
  // writes), in order, and the step's end forgets them.
  Step();
  ASSERT_EQ(finder->asked.size(), 1u);
  ASSERT_EQ(finder->heldWhenAsked.size(), 2u);
  ASSERT_EQ(finder->extents.size(), 2u);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Collision::OBB& given = finder->heldWhenAsked[i];
    for (const auto& [a, b] : {std::pair{kept[i].box.center, given.center}, std::pair{kept[i].box.axis[0], given.axis[0]},
                               std::pair{kept[i].box.axis[1], given.axis[1]}, std::pair{kept[i].box.axis[2], given.axis[2]},
                               std::pair{kept[i].box.extents, given.extents}, std::pair{kept[i].extent, finder->extents[i]},
                               std::pair{kept[i].motion, finder->motions[i]}})
      EXPECT_EQ(a, b) << i;
    EXPECT_EQ(kept[i].extra, finder->extras[i]) << i;
  }
  EXPECT_TRUE(finder->boxes.empty());
  EXPECT_TRUE(controller->getAvoidedObstacles().empty());
  // A step with nothing registered gives the path finder nothing.
  Step();
  EXPECT_TRUE(finder->heldWhenAsked.empty());
  EXPECT_EQ(finder->extents.size(), 2u);
}

// A path finder that finds a detour every other query, keeping nothing.
class AlternatingPathFinder : public ShipPathFinder {
 public:
  void addObject(const Collision::OBB&, const vector3&, const vector3&, float) override {}
  void clearObjects() override {}
  bool findPathForShipAvoidance(const vector3& from, const vector3&, vector3& next) override {
    m_blocked = !m_blocked;
    if (m_blocked) next = from + vector3(30.0f, 0.0f, 30.0f);
    return m_blocked;
  }

 private:
  bool m_blocked = false;
};

ShipPathFinder* MakeAlternating(float, bool, bool) { return new AlternatingPathFinder(); }

// Steering every step, far and close, facing targets and detouring, takes no memory.
TEST(ShipControllerStep, AllocatesNothing) {
  if (!VR2_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer build does not count allocations";
  ShipsUpCalls ships;
  ships.makePathFinder = &MakeAlternating;
  setShipsUpCalls(ships);
  constexpr int kShips = 40;
  std::vector<std::unique_ptr<RigidBody>> bodies;
  std::vector<std::unique_ptr<ShipController>> controllers;
  for (int i = 0; i < kShips; ++i) {
    const float f = static_cast<float>(i);
    bodies.push_back(std::make_unique<RigidBody>("ship", false));
    controllers.push_back(std::make_unique<ShipController>());
    RigidBody& body = *bodies.back();
    ShipController& c = *controllers.back();
    body.setPosition({f * 40.0f, 0.0f, -f * 25.0f});
    body.setOrientation(quat(0.3f * f, vector3(0.0f, 1.0f, 0.0f)));
    c.m_mainEngineMaxSpeed = 80.0f;
    c.m_mainEngineBrake = 40.0f;
    c.m_mainEngineAccel = 20.0f;
    c.m_thrusterMaxSpeed = 10.0f;
    c.m_maxBankingAmount = 0.5f;
    c.m_descendPitch = i % 2 == 0 ? 0.4f : 0.0f;
    c.m_pointToBehaviour = i % 3 == 0 ? ShipController::PTB_FaceTarget : ShipController::PTB_GoalOrientation;
    DynamicPoint goal;
    goal.UseVector({i % 4 == 0 ? f * 40.0f : 500.0f, 10.0f, 300.0f});
    c.setGoal(goal);
    body.addController(&c);
  }
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int step = 0; step < 20; ++step)
    for (auto& body : bodies) body->simulateTimeStep(0.1f);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  for (int i = 0; i < kShips; ++i) bodies[i]->removeController(controllers[i].get());
  setShipsUpCalls({});
}

}  // namespace
