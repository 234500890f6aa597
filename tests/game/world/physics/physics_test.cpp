#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/physics/zeromassbody.h"

namespace {

// Adds a fixed force each step.
class PushController : public RigidBodyController {
 public:
  explicit PushController(const vector3& force) : m_push(force) {}
  void applyForcesAndTorques(float) override { m_rigidBody->addForce(m_push); }

 private:
  vector3 m_push;
};

// The random operation tables' numbers, one sequence for each seed: next(n) is below n.
struct SeededRandom {
  explicit SeededRandom(uint32_t seed) : state(seed * 0x9E3779B97F4A7C15ull) {}
  uint32_t operator()(uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33) % n;
  }
  uint64_t state;
};

class PhysicsTest : public ::testing::Test {
 protected:
  void TearDown() override { PhysicsEngine::shutdown(); }
};

TEST_F(PhysicsTest, DampingStopsExactlyBelowTheThreshold) {
  RigidBody body("damped", true);
  body.setDamping(true, false);
  body.setVelocity({1.0f, 0.0f, 0.0f});
  float expected = 1.0f;
  int steps = 0;
  while (body.getCurrentState().velocity.x != 0.0f) {
    body.simulateTimeStep(0.1f);
    expected = expected + (-expected * 0.2f) * 0.1f;
    if (expected * expected < 0.001f) expected = 0.0f;
    ASSERT_EQ(body.getCurrentState().velocity.x, expected) << steps;
    ASSERT_LT(++steps, 1000);
  }
  EXPECT_GT(steps, 100);
}

TEST_F(PhysicsTest, ZeroControllerForceKeepsDampingOnNonZeroTurnsItOff) {
  for (float push : {0.0f, 1e-30f}) {
    RigidBody body("pushed", true);
    PushController controller({push, 0.0f, 0.0f});
    body.addController(&controller);
    body.setDamping(true, true);
    body.setVelocity({10.0f, 0.0f, 0.0f});
    body.simulateTimeStep(0.1f);
    EXPECT_EQ(body.getCurrentState().velocity.x, push == 0.0f ? 9.8f : 10.0f) << push;
    body.removeController(&controller);
    EXPECT_FALSE(controller.isControllingRigidBody());
  }
}

TEST_F(PhysicsTest, ForcesBetweenStepsActOnceControllerForcesDoNotOutliveTheStep) {
  PushController controller({1.0f, 0.0f, 0.0f});  // outlives the body, which detaches it
  RigidBody body("body", true);
  body.addController(&controller);
  body.addForce({2.0f, 0.0f, 0.0f});
  body.simulateTimeStep(1.0f);
  EXPECT_EQ(body.getCurrentState().force, vector3(3.0f, 0.0f, 0.0f));
  EXPECT_EQ(body.getCurrentState().velocity, vector3(3.0f, 0.0f, 0.0f));
  body.simulateTimeStep(1.0f);
  EXPECT_EQ(body.getCurrentState().force, vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(body.getCurrentState().position, vector3(7.0f, 0.0f, 0.0f));  // 3 + (3 + 1)
}

// Pushes and turns its own body, and pushes another body.
class CrossPushController : public RigidBodyController {
 public:
  CrossPushController(const vector3& push, const vector3& turn, RigidBody* other, const vector3& otherPush)
      : m_push(push), m_turn(turn), m_other(other), m_otherPush(otherPush) {}
  void applyForcesAndTorques(float) override {
    m_rigidBody->addForce(m_push);
    m_rigidBody->addTorque(m_turn);
    if (m_other != nullptr) m_other->addForce(m_otherPush);
  }

 private:
  vector3 m_push, m_turn;
  RigidBody* m_other;
  vector3 m_otherPush;
};

// A step's controllers add up apart from what was given before it, which joins their sum
// only then (the sums below differ by the association); what a controller gives another body
// acts in that body's next step, which is in the same solve when the other body comes later.
TEST_F(PhysicsTest, ControllerSumsJoinTheGivenForceLastAndPushesOfOtherBodiesWaitForTheirStep) {
  struct Case {
    const char* what;
    bool otherFirst;  // the pushed body steps before the pusher
  };
  for (const Case& c : {Case{"the pushed body later", false}, Case{"the pushed body first", true}}) {
    SCOPED_TRACE(c.what);
    RigidBody pusher("pusher", true), pushed("pushed", true);
    pushed.setDamping(true, true);
    pushed.setVelocity({10.0f, 0.0f, 0.0f});
    pushed.setAngularVelocity({0.0f, 0.0f, 10.0f});
    CrossPushController first({1e8f, 0.0f, 0.0f}, {0.0f, -1e8f, 0.0f}, &pushed, {4.0f, 0.0f, 0.0f});
    CrossPushController second({-1e8f, 0.0f, 0.0f}, {0.0f, 1e8f, 0.0f}, nullptr, vector3::zero);
    pusher.addController(&first);
    pusher.addController(&second);
    pusher.addForce({1.0f, 0.0f, 0.0f});
    pusher.addTorque({0.0f, 1.0f, 0.0f});
    if (c.otherFirst) PhysicsEngine::i().addPhysicsObject(&pushed);
    PhysicsEngine::i().addPhysicsObject(&pusher);
    if (!c.otherFirst) PhysicsEngine::i().addPhysicsObject(&pushed);
    PhysicsEngine::i().solve(0.1f);
    // 1 + (1e8 + -1e8), not (1 + 1e8) + -1e8.
    EXPECT_EQ(pusher.getCurrentState().force, vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pusher.getCurrentState().torque, vector3(0.0f, 1.0f, 0.0f));
    // The given push leaves the pushed body's damping on: no controller of its own steered.
    const vector3 damped = vector3(-10.0f, 0.0f, 0.0f) * 0.2f;
    const vector3 dampedTurn = vector3(0.0f, 0.0f, -10.0f) * 0.2f;
    EXPECT_EQ(pushed.getCurrentState().force, c.otherFirst ? damped : vector3(4.0f, 0.0f, 0.0f) + damped);
    EXPECT_EQ(pushed.getCurrentState().torque, dampedTurn);
    pusher.addForce({2.0f, 0.0f, 0.0f});  // between steps: given for the next
    PhysicsEngine::i().solve(0.1f);
    EXPECT_EQ(pusher.getCurrentState().force, vector3(2.0f, 0.0f, 0.0f));
    const vector3 v = pushed.getPreviousState().velocity;
    EXPECT_EQ(pushed.getCurrentState().force, vector3(4.0f, 0.0f, 0.0f) + (-v) * 0.2f);
    PhysicsEngine::i().removePhysicsObject(&pusher);
    PhysicsEngine::i().removePhysicsObject(&pushed);
    pusher.removeAllControllers();
  }
}

// Runs a given action as its step.
class ActionController : public RigidBodyController {
 public:
  std::function<void()> action = [] {};
  void applyForcesAndTorques(float) override { action(); }
};

// What a body is given during a step goes to the innermost step under way of that body, else to
// its next step's force, also for steps run within controllers' steps: another body's, the
// body's own, and the body's own within another's within its own (what is added to a body once
// a step of it within its own has ended waits for the next step, which the outer step's end
// clears). Powers of two show which step took each push.
TEST_F(PhysicsTest, PushesDuringStepsWithinStepsGoToTheInnermostStepOfTheirBody) {
  struct Case {
    const char* what;
    bool within;        // Y's step runs within X's
    bool xWithinX;      // X's step runs within its own (within Y's when both)
    float xInner, x, y;  // the forces of X's inner step, X's step and Y's step
  };
  const Case cases[] = {
      {"another body's step within", true, false, 0.0f, 1.0f + 2.0f + 32.0f, 16.0f},
      {"the body's own step within", false, true, 4.0f, 1.0f, 0.0f},
      {"its own within another's within its own", true, true, 4.0f, 1.0f, 2.0f + 16.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RigidBody x("x", true), y("y", true);
    ActionController cx, cy;
    x.addController(&cx);
    y.addController(&cy);
    int xRuns = 0;
    float xInner = -1.0f;
    const auto stepXWithin = [&] {
      x.simulateTimeStep(1.0f);
      xInner = x.getCurrentState().force.x;
    };
    cx.action = [&] {
      if (++xRuns > 1) {
        x.addForce({4.0f, 0.0f, 0.0f});
        return;
      }
      x.addForce({1.0f, 0.0f, 0.0f});
      if (c.within) {
        y.simulateTimeStep(1.0f);
      } else if (c.xWithinX) {
        stepXWithin();
      }
      x.addForce({32.0f, 0.0f, 0.0f});
    };
    cy.action = [&] {
      x.addForce({2.0f, 0.0f, 0.0f});
      y.addForce({16.0f, 0.0f, 0.0f});
      if (c.xWithinX) {
        stepXWithin();
        x.addForce({8.0f, 0.0f, 0.0f});
      }
    };
    if (c.within && c.xWithinX) cy.action = [&] {
      y.addForce({2.0f, 0.0f, 0.0f});
      stepXWithin();
      x.addForce({8.0f, 0.0f, 0.0f});
      y.addForce({16.0f, 0.0f, 0.0f});
    };
    x.simulateTimeStep(1.0f);
    EXPECT_EQ(x.getCurrentState().force.x, c.x);
    EXPECT_EQ(y.getCurrentState().force.x, c.y);
    if (c.xWithinX) {
      EXPECT_EQ(xInner, c.xInner);
    }
    // Nothing is left for the next steps.
    cx.action = cy.action = [] {};
    x.simulateTimeStep(1.0f);
    y.simulateTimeStep(1.0f);
    EXPECT_EQ(x.getCurrentState().force, vector3::zero);
    EXPECT_EQ(y.getCurrentState().force, vector3::zero);
    x.removeAllControllers();
    y.removeAllControllers();
  }
}

// A one-step velocity of any bits leaves +0 behind, bit for bit.
TEST_F(PhysicsTest, AOneStepVelocityLeavesPositiveZeros) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const vector3& v : {vector3(-0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -0.0f), vector3(nan, 0.0f, 0.0f),
                           vector3(0.0f, 1.0f, 0.0f), vector3::zero}) {
    RigidBody body("nudged", true);
    body.setAdditionalVelocity(v);
    body.setAdditionalAngularVelocity(v);
    body.simulateTimeStep(0.5f);
    const vector3 left = body.getAdditionalVelocity();
    uint32_t bits[3];
    std::memcpy(bits, &left, sizeof(bits));
    EXPECT_EQ(bits[0] | bits[1] | bits[2], 0u) << v.x << " " << v.y << " " << v.z;
  }
}

// Pushes by its own force; the first time it runs it may append another controller to its body.
class AppendingController : public RigidBodyController {
 public:
  void applyForcesAndTorques(float) override {
    ran.push_back(this);
    m_rigidBody->addForce(push);
    if (append != nullptr) {
      RigidBodyController* other = append;
      append = nullptr;
      m_rigidBody->addController(other);
    }
  }
  vector3 push;
  RigidBodyController* append = nullptr;
  static inline std::vector<const RigidBodyController*> ran;
};

// The controllers run in list order (their forces' sum depends on it) through additions,
// duplicates, removals and appends during the step: against a walk of the list as it is
// before the step, with what the step appends at its end.
TEST_F(PhysicsTest, ControllersRunInListOrderThroughChanges) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SeededRandom next(seed);
    AppendingController pool[6];
    const float magnitudes[] = {1e8f, 1.0f, -1e8f, 3.3f, 0.1f, -7.0f};
    for (int i = 0; i < 6; ++i) pool[i].push = {magnitudes[i], magnitudes[(i + 1) % 6], 0.5f * magnitudes[i]};
    RigidBody body("controlled", true);
    for (int op = 0; op < 60; ++op) {
      AppendingController& c = pool[next(6)];
      switch (next(6)) {
        case 0: body.addController(&c); break;
        case 1: body.removeController(&c); break;
        case 2: if (next(4) == 0) body.removeAllControllers(); break;
        case 3: if (next(2) == 0) c.append = &pool[next(6)]; break;
        default: {
          std::vector<const RigidBodyController*> order(body.getControllers().begin(), body.getControllers().end());
          RigidBodyController* pending[6];
          for (int i = 0; i < 6; ++i) pending[i] = pool[i].append;
          vector3 sum = vector3::zero;
          for (std::size_t k = 0; k < order.size(); ++k) {
            const auto* run = static_cast<const AppendingController*>(order[k]);
            sum += run->push;
            if (RigidBodyController*& appended = pending[run - pool]) {
              order.push_back(appended);
              appended = nullptr;
            }
          }
          AppendingController::ran.clear();
          body.simulateTimeStep(0.5f);
          ASSERT_EQ(AppendingController::ran, order) << "seed " << seed << " op " << op;
          const vector3 force = body.getCurrentState().force;
          ASSERT_EQ(std::memcmp(&force, &sum, sizeof(vector3)), 0) << "seed " << seed << " op " << op;
          ASSERT_EQ(body.getControllers().size(), order.size());
        }
      }
    }
    body.removeAllControllers();
  }
}

TEST_F(PhysicsTest, OrientationIntegratesAndDegenerateBecomesIdentity) {
  RigidBody body("spinner", true);
  body.setAngularVelocity({0.0f, 0.0f, 1.0f});
  body.simulateTimeStep(0.1f);
  const quat q = body.getCurrentState().orientation;
  EXPECT_NEAR(q.z, 0.05f, 1e-3f);
  EXPECT_NEAR(dot(q, q), 1.0f, 1e-6f);

  body.setOrientation(quat(0.0f, 0.0f, 0.0f, 0.0f));
  body.setAngularVelocity(vector3::zero);
  body.simulateTimeStep(0.1f);
  EXPECT_EQ(body.getCurrentState().orientation, quat::identity);
  EXPECT_EQ(physNormalizeQuat(quat(0.0f, 0.0f, 0.0f, 0.0f)), quat::identity);
}

// The normalisation against its definition (the root taken in double precision), bit for bit,
// over fixed-seed random quaternions of every magnitude: sums that lose digits, underflow to
// subnormals or zero, overflow to infinity, and NaNs.
TEST_F(PhysicsTest, NormalisingTakesTheRootOfTheSumInDoublePrecision) {
  auto reference = [](const quat& q) {
    const float sum = ((q.w * q.w + q.x * q.x) + q.y * q.y) + q.z * q.z;
    const auto length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (!(length > 0.0f)) return quat::identity;
    const float inv = 1.0f / length;
    return quat{q.w * inv, q.x * inv, q.y * inv, q.z * inv};
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<quat> cases = {{0.0f, 0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f, 0.0f}, {1e-30f, 0.0f, 0.0f, 0.0f},
                             {1e-20f, 1e-20f, 0.0f, 0.0f}, {3e19f, 3e19f, 0.0f, 0.0f}, {inf, 0.0f, 0.0f, 0.0f},
                             {nan, 1.0f, 0.0f, 0.0f}, {1.0f, 1e-4f, -1e-4f, 1e-8f}};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto bits = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 32);
  };
  for (int i = 0; i < 100000; ++i) {
    float c[4];
    for (float& f : c) {
      const uint32_t u = bits();
      std::memcpy(&f, &u, sizeof(f));
    }
    cases.push_back({c[0], c[1], c[2], c[3]});
    const float scale = static_cast<float>(bits() % 64) - 32.0f;  // near unit length, as in the game
    cases.push_back({1.0f, std::ldexp(1.0f, static_cast<int>(scale)), -0.5f, 0.25f});
  }
  for (const quat& q : cases) {
    const quat got = physNormalizeQuat(q);
    const quat want = reference(q);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof(quat)), 0) << q.w << " " << q.x << " " << q.y << " " << q.z;
  }
}

TEST_F(PhysicsTest, AdditionalVelocityMovesForOneStepOnly) {
  RigidBody body("nudged", true);
  body.setAdditionalVelocity({0.0f, 0.0f, 5.0f});
  body.simulateTimeStep(0.5f);
  EXPECT_EQ(body.getCurrentState().position, vector3(0.0f, 0.0f, 2.5f));
  EXPECT_EQ(body.getCurrentState().velocity, vector3::zero);
  body.simulateTimeStep(0.5f);
  EXPECT_EQ(body.getCurrentState().position, vector3(0.0f, 0.0f, 2.5f));
}

// hasMoved against the comparison of the two records it stands for, over fixed-seed random
// runs of every change a body's records see: setters (values equal to the other record's,
// zeros of either sign, NaNs), steps with and without motion, copies, swaps and the switch.
TEST_F(PhysicsTest, HasMovedAnswersTheComparisonOfTheRecords) {
  auto reference = [](const RigidBody& b) {
    if (!b.m_simulationEnabled) return false;
    const BodyState& cur = b.getCurrentState();
    const BodyState& old = b.getPreviousState();
    return !(cur.position == old.position) || !(cur.orientation == old.orientation);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const vector3 positions[] = {{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {nan, 0.0f, 0.0f}};
  const quat orientations[] = {quat::identity, quat{-1.0f, -0.0f, 0.0f, 0.0f}, quat{1.0f, -0.0f, 0.0f, 0.0f},
                               quat(0.5f, vector3(0.0f, 1.0f, 0.0f)), quat{nan, 0.0f, 0.0f, 0.0f}};
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    SeededRandom next(seed);
    RigidBody body("body", true);
    for (int op = 0; op < 200; ++op) {
      const uint32_t kind = next(10);
      switch (kind) {
        case 0: body.setPosition(positions[next(4)]); break;
        case 1: body.setOrientation(orientations[next(5)]); break;
        case 2: body.setOrientation(next(2) ? matrix3::ident : matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0)); break;
        case 3: body.setVelocity(next(2) ? vector3::zero : vector3(0.0f, 0.0f, 1.0f)); break;
        case 4: body.setAngularVelocity(next(2) ? vector3::zero : vector3(0.0f, 0.5f, 0.0f)); break;
        case 5:
        case 6: body.simulateTimeStep(0.1f); break;
        case 7: body.copyBodyStates(); break;
        case 8: body.swapBodyStates(); break;
        case 9: body.m_simulationEnabled = !body.m_simulationEnabled; break;
      }
      ASSERT_EQ(body.hasMoved(), reference(body)) << "operation " << op << " of kind " << kind;
    }
  }
}

// The kept orientation matrix against a fresh conversion of the current quaternion, bit for
// bit, over fixed-seed random runs of every change of the records: quaternions equal in value
// but not in bits (zeros of either sign), NaNs, matrices, steps with and without spin, copies
// and swaps, steps with a one-step spin; asked after some changes and not others, so that a
// stale matrix would show.
TEST_F(PhysicsTest, TheOrientationMatrixIsAFreshConversionOfTheCurrentQuaternion) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const quat orientations[] = {quat::identity, quat{1.0f, -0.0f, 0.0f, 0.0f}, quat{-1.0f, -0.0f, 0.0f, 0.0f},
                               quat(0.5f, vector3(0.0f, 1.0f, 0.0f)), quat{nan, 0.0f, 0.0f, 0.0f}};
  auto fresh = [](const RigidBody& b) {
    matrix3 m;
    b.getCurrentState().orientation.quatToMatrix3(&m);
    return m;
  };
  auto sameBits = [](const matrix3& a, const matrix3& b) { return std::memcmp(&a, &b, sizeof(matrix3)) == 0; };
  {
    // The awkward pair: equal as quaternions, yet their matrices differ in a zero's sign.
    matrix3 plus, minus;
    orientations[0].quatToMatrix3(&plus);
    orientations[1].quatToMatrix3(&minus);
    ASSERT_TRUE(orientations[0] == orientations[1]);
    ASSERT_FALSE(sameBits(plus, minus));
  }
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    SeededRandom next(seed);
    RigidBody body("body", true);
    for (int op = 0; op < 200; ++op) {
      const uint32_t kind = next(9);
      switch (kind) {
        case 0: body.setOrientation(orientations[next(5)]); break;
        case 8:
          body.setAdditionalAngularVelocity({0.0f, -0.0f, next(2) ? 0.0f : 0.25f});
          body.simulateTimeStep(0.1f);
          break;
        case 1: body.setOrientation(next(2) ? matrix3::ident : matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0)); break;
        case 2: body.setAngularVelocity(next(2) ? vector3::zero : vector3(0.0f, 0.5f, 0.0f)); break;
        case 3:
        case 4: body.simulateTimeStep(0.1f); break;
        case 5: body.copyBodyStates(); break;
        case 6: body.swapBodyStates(); break;
        case 7: body.setPosition({1.0f, 2.0f, 3.0f}); break;
      }
      if (next(3) == 0) continue;
      ASSERT_TRUE(sameBits(body.getOrientationMatrix(), fresh(body))) << "operation " << op << " of kind " << kind;
    }
  }
}

TEST_F(PhysicsTest, SetPositionAndHasMoved) {
  RigidBody rigid("rigid", true);
  EXPECT_FALSE(rigid.hasMoved());
  rigid.setPosition({1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(rigid.hasMoved());
  rigid.m_simulationEnabled = false;
  EXPECT_FALSE(rigid.hasMoved());
  rigid.m_simulationEnabled = true;
  rigid.simulateTimeStep(0.1f);
  EXPECT_FALSE(rigid.hasMoved());
  EXPECT_TRUE(rigid.currentIsZero());

  std::unique_ptr<ZeroMassBody> shot(new ZeroMassBody(false));
  shot->setPosition({4.0f, 0.0f, 0.0f});
  EXPECT_EQ(shot->getPreviousState().position, vector3(4.0f, 0.0f, 0.0f));
  shot->setVelocity({0.0f, 10.0f, 0.0f});
  shot->simulateTimeStep(0.1f);
  EXPECT_EQ(shot->getCurrentState().position, vector3(4.0f, 1.0f, 0.0f));
  EXPECT_EQ(shot->getCurrentState().velocity, vector3(0.0f, 10.0f, 0.0f));
}

TEST_F(PhysicsTest, EngineListsSolveOrderAndSwapRemoval) {
  std::vector<std::unique_ptr<RigidBody>> bodies;
  for (int i = 0; i < 4; ++i) bodies.push_back(std::make_unique<RigidBody>("b", true));
  PhysicsEngine& engine = PhysicsEngine::i();
  for (auto& b : bodies) engine.addPhysicsObject(b.get());
  engine.removePhysicsObject(bodies[1].get());
  EXPECT_EQ(engine.deterministicObjects(),
            (std::vector<PhysicsObject*>{bodies[0].get(), bodies[3].get(), bodies[2].get()}));
  RigidBody stranger("x", false);
  engine.removePhysicsObject(&stranger);
  EXPECT_EQ(engine.deterministicObjects().size(), 3u);

  bodies[2]->m_simulationEnabled = false;
  for (auto& b : bodies) b->setVelocity({1.0f, 0.0f, 0.0f});
  engine.solve(0.1f);
  EXPECT_FLOAT_EQ(bodies[0]->getCurrentState().position.x, 0.1f);
  EXPECT_EQ(bodies[1]->getCurrentState().position.x, 0.0f);  // removed
  EXPECT_EQ(bodies[2]->getCurrentState().position.x, 0.0f);  // disabled
  EXPECT_EQ(bodies[2]->getPreviousState().position.x, 0.0f);

  char stats[32];
  engine.getStats(stats, sizeof stats);
  EXPECT_STREQ(stats, "Physics: ");
  EXPECT_TRUE(PhysicsEngine::shutdown());
  EXPECT_TRUE(PhysicsEngine::startup());
  EXPECT_TRUE(PhysicsEngine::i().deterministicObjects().empty());
}

// Removal finds the body through its note of its place; the search it replaces (first entry,
// last entry moved into its place) is the reference, over random histories that also add
// bodies twice and remove bodies that are not listed.
TEST_F(PhysicsTest, RemovalsLeaveTheListsTheSearchWouldLeave) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    PhysicsEngine::shutdown();
    PhysicsEngine& engine = PhysicsEngine::i();
    std::vector<std::unique_ptr<RigidBody>> bodies;
    for (int i = 0; i < 40; ++i) bodies.push_back(std::make_unique<RigidBody>("b", i % 3 != 0));
    // Every body kind is deterministic: one list, whether or not the save lists the body.
    std::vector<PhysicsObject*> model;
    uint32_t state = seed;
    auto next = [&state](uint32_t n) {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % n;
    };
    for (int op = 0; op < 3000; ++op) {
      RigidBody* body = bodies[next(40)].get();
      const bool in = std::find(model.begin(), model.end(), body) != model.end();
      // Twice only in the later seeds, so that the first ones run on the notes alone.
      if (next(2) == 0 && (!in || (seed > 2 && next(50) == 0))) {
        engine.addPhysicsObject(body);
        model.push_back(body);
      } else {
        engine.removePhysicsObject(body);
        auto at = std::find(model.begin(), model.end(), body);
        if (at != model.end()) {
          *at = model.back();
          model.pop_back();
        }
      }
      ASSERT_EQ(engine.deterministicObjects(), model) << op;
    }
    while (!model.empty()) {
      engine.removePhysicsObject(model.front());
      model.front() = model.back();
      model.pop_back();
      ASSERT_EQ(engine.deterministicObjects(), model);
    }
  }
}

TEST_F(PhysicsTest, ZeroMassBodiesComeFromBlocksAndDetachOnDestruction) {
  const int32_t before = ZeroMassBody::LiveCount();
  {
    std::vector<std::unique_ptr<ZeroMassBody>> shots;
    for (int i = 0; i < 1500; ++i) shots.emplace_back(new ZeroMassBody(false));
    EXPECT_EQ(ZeroMassBody::LiveCount(), before + 1500);
  }
  EXPECT_EQ(ZeroMassBody::LiveCount(), before);

  PushController controller({1.0f, 0.0f, 0.0f});
  {
    RigidBody body("owner", true);
    body.addController(&controller);
  }
  EXPECT_FALSE(controller.isControllingRigidBody());
}

TEST_F(PhysicsTest, PointMassesMoveByTheirInverseMass) {
  PointMass point(nullptr);
  point.m_massInv = 0.5f;
  point.addForce({4.0f, 0.0f, 0.0f});
  point.simulateTimeStep(1.0f);
  EXPECT_EQ(point.getCurrentState().velocity, vector3(2.0f, 0.0f, 0.0f));
  point.simulateTimeStep(1.0f);
  EXPECT_EQ(point.getCurrentState().position, vector3(4.0f, 0.0f, 0.0f));
}

}  // namespace

// A step reads the given pushes and the one-step velocities only when some were given since
// the last step, and the damping switches from their copy. Against the step that always reads
// them (the reference below, on a plain copy of the inputs), bit for bit over fixed-seed random
// runs: pushes and one-step velocities of any bits (zeros of both signs, NaN) given between
// steps, set by the body's own controller during its step, or given after a step of the body
// within its own; damping switched on and off, with and without a controller's push.
TEST_F(PhysicsTest, TheStepReadsWhatWasGivenOnlyWhenSomethingWas) {
  struct Inputs {
    vector3 force, torque, velocity, angular;
    bool linear = false, angularDamping = false;
  };
  auto referenceStep = [](BodyState cur, Inputs& in, const vector3& sumForce, const vector3& sumTorque,
                          float dt) {
    BodyState nxt;
    nxt.force = in.force;
    nxt.torque = in.torque;
    vector3 f = sumForce, t = sumTorque;
    if (in.linear && f == vector3::zero) f += (-cur.velocity) * 0.2f;
    if (in.angularDamping && t == vector3::zero) t += (-cur.angularVelocity) * 0.2f;
    nxt.force += f;
    nxt.torque += t;
    nxt.velocity = cur.velocity + nxt.force * dt;
    if (nxt.velocity.lengthSquared() < 0.001f) nxt.velocity = vector3::zero;
    nxt.position = (cur.position + nxt.velocity * dt) + in.velocity * dt;
    nxt.angularVelocity = cur.angularVelocity + nxt.torque * dt;
    if (nxt.angularVelocity.lengthSquared() < 1e-10f) nxt.angularVelocity = vector3::zero;
    const quat& q = cur.orientation;
    auto half = [dt](const quat& p) {
      return quat{(p.w * 0.5f) * dt, (p.x * 0.5f) * dt, (p.y * 0.5f) * dt, (p.z * 0.5f) * dt};
    };
    const quat a = half(physQuatTimesVector(q, in.angular));
    const quat b = half(physQuatTimesVector(q, nxt.angularVelocity));
    nxt.orientation =
        physNormalizeQuat({(q.w + b.w) + a.w, (q.x + b.x) + a.x, (q.y + b.y) + a.y, (q.z + b.z) + a.z});
    in.force = in.torque = in.velocity = in.angular = vector3::zero;
    return nxt;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const vector3 values[] = {{0.0f, 0.0f, 0.0f}, {-0.0f, -0.0f, -0.0f}, {0.5f, -0.0f, 2.0f},
                            {-3.0f, 0.25f, 0.0f}, {0.0f, nan, 0.0f},   {1e-3f, 0.0f, -1e-3f}};
  auto same = [](const BodyState& a, const BodyState& b) { return std::memcmp(&a, &b, sizeof(BodyState)) == 0; };
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    SeededRandom next(seed);
    RigidBody body("body", true);
    ActionController controller;
    body.addController(&controller);
    body.setVelocity({1.0f, 0.0f, -2.0f});
    body.setAngularVelocity({0.0f, 0.5f, 0.0f});
    Inputs in;
    for (int op = 0; op < 300; ++op) {
      const uint32_t kind = next(8);
      const vector3 v = values[next(6)];
      vector3 sumForce, sumTorque;
      switch (kind) {
        case 0: body.addForce(v); in.force += v; break;
        case 1: body.addTorque(v); in.torque += v; break;
        case 2: body.setAdditionalVelocity(v); in.velocity = v; break;
        case 3: body.setAdditionalAngularVelocity(v); in.angular = v; break;
        case 4:
          in.linear = next(2) != 0;
          in.angularDamping = next(2) != 0;
          body.setDamping(in.linear, in.angularDamping);
          break;
        default: {
          // The controller pushes (or not), and may set a one-step velocity during the step.
          const uint32_t what = next(4);
          const vector3 w = values[next(6)];
          controller.action = [&body, what, v, w] {
            if (what == 1) body.addForce(v);
            if (what == 2) body.addTorque(v);
            if (what == 3) body.setAdditionalVelocity(w);
          };
          if (what == 1) sumForce += v;
          if (what == 2) sumTorque += v;
          if (what == 3) in.velocity = w;
          const BodyState before = body.getCurrentState();
          const BodyState want = referenceStep(before, in, sumForce, sumTorque, 0.1f);
          body.simulateTimeStep(0.1f);
          ASSERT_TRUE(same(body.getPreviousState(), before)) << "operation " << op;
          ASSERT_TRUE(same(body.getCurrentState(), want)) << "operation " << op << " of kind " << what;
          controller.action = [] {};
          break;
        }
      }
    }
    body.removeAllControllers();
  }
}
