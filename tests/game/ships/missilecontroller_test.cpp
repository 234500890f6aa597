// The mine and missile controllers: the mine's drift, the missile's sway, its acceleration
// cone and its three draws from the missiles' stream.

#include "game/ships/missilecontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/players/gamerandom.h"
#include "game/ships/upcalls.h"
#include "game/world/physics/rigidbody.h"
#include "tests/game/world/test_sob.h"

namespace {

// A mine or missile controller on a body at the origin facing +Z; a fresh missile stream.
class MissileControllerTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    vr2test::SobIDGame::SetUp();
    randomStreams = &m_streams;
  }
  void TearDown() override {
    if (m_attached != nullptr) body.removeController(m_attached);
    randomStreams = nullptr;
    vr2test::SobIDGame::TearDown();
  }
  template <class C>
  C& Attach(std::unique_ptr<C>& controller) {
    m_attached = controller.get();
    body.addController(controller.get());
    return *controller;
  }
  static void GoalAt(ShipController& c, const vector3& position) {
    DynamicPoint goal;
    goal.UseVector(position);
    c.setGoal(goal);
  }
  void Step() { body.simulateTimeStep(0.1f); }
  uint32_t Draw() { return m_streams.stream(RS_Missile).hashRandom(); }

  GameRandomStreams m_streams;
  RigidBody body{"missile", true};
  ShipController* m_attached = nullptr;
};

TEST_F(MissileControllerTest, AMineDriftsAtItsSpeedOrByTheOffsetLeftWithoutTurning) {
  struct Case {
    bool stopAtGoal;
    vector3 goal;
    vector3 wish;  // right, up, forward
  };
  for (const Case& c : {Case{false, {1000.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}},
                        Case{false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 50.0f}},  // a zero offset: ahead
                        Case{true, {30.0f, -4.0f, 12.0f}, {30.0f, -4.0f, 12.0f}},
                        Case{true, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}}) {
    auto mine = std::make_unique<MineController>();
    Attach(mine);
    mine->m_maxSpeed = 50.0f;
    // Limits well above the wishes: the base clamps the wishes to them.
    mine->m_mainEngineMaxSpeed = mine->m_thrusterMaxSpeed = 1000.0f;
    mine->m_stopAtGoal = c.stopAtGoal;
    GoalAt(*mine, c.goal);
    Step();
    EXPECT_NEAR(mine->m_wishLeftRightSpeed, c.wish.x, 1e-3f);
    EXPECT_NEAR(mine->m_wishUpDownSpeed, c.wish.y, 1e-3f);
    EXPECT_NEAR(mine->m_wishForwardBackwardSpeed, c.wish.z, 1e-3f);
    for (float w : mine->m_wishRotationSpeed) EXPECT_EQ(w, 0.0f);
    body.removeController(mine.get());
    m_attached = nullptr;
    body.setPosition(vector3::zero);
    body.setVelocity(vector3::zero);
  }
}

TEST_F(MissileControllerTest, ConstructionDrawsPhaseRateAndSignFromTheMissileStream) {
  GameRandomStreams expected;
  RandomStream& mirror = expected.stream(RS_Missile);
  for (int i = 0; i < 6; ++i) {
    const uint32_t r1 = mirror.hashRandom(), r2 = mirror.hashRandom(), r3 = mirror.hashRandom();
    MissileController c(0.25f, 1.0f, 3.0f, 0.5f, 0.8f);
    EXPECT_FLOAT_EQ(c.m_angle, 6.2831855f * static_cast<float>(r1 / 4294967296.0));
    const float rate = 1.0f + 2.0f * static_cast<float>(r2 / 4294967296.0);
    EXPECT_FLOAT_EQ(c.m_addedAngle, r3 % 2 == 0 ? -rate : rate);
    EXPECT_GE(std::fabs(c.m_addedAngle), 1.0f);
    EXPECT_LE(std::fabs(c.m_addedAngle), 3.0f);
  }
  // A controller without sway still takes its three draws.
  MissileController still(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  mirror.hashRandom();
  mirror.hashRandom();
  mirror.hashRandom();
  EXPECT_EQ(Draw(), mirror.hashRandom());
}

TEST_F(MissileControllerTest, WithoutSwayItAimsStraightAtTheGoalAndKeepsItsPhase) {
  auto c = std::make_unique<MissileController>(0.0f, 1.0f, 2.0f, 0.5f, 0.8f);
  const float phase = c->m_angle;
  GoalAt(*c, {0.0f, 0.0f, 800.0f});
  const vector3 aim = c->getSwayingGoal(0.1f);
  EXPECT_EQ(aim, vector3(0.0f, 0.0f, 800.0f));
  EXPECT_EQ(c->m_angle, phase);
  // With a sway the aim point lies on the circle of radius tan × distance about the goal.
  auto s = std::make_unique<MissileController>(0.5f, 1.0f, 2.0f, 0.5f, 0.8f);
  Attach(s);
  GoalAt(*s, {0.0f, 0.0f, 800.0f});
  const float before = s->m_angle;
  const vector3 swayed = s->getSwayingGoal(0.1f);
  EXPECT_NEAR((swayed - vector3(0.0f, 0.0f, 800.0f)).length(), 400.0f, 1e-2f);
  EXPECT_NEAR(swayed.z, 800.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s->m_angle, before + s->m_addedAngle * 0.1f);
  body.removeController(s.get());  // before the controller goes with this scope
  m_attached = nullptr;
}

TEST_F(MissileControllerTest, InsideTheConeItSpeedsUpOutsideItSlowsAndTurnsAtFullRate) {
  struct Case {
    float degrees;  // of the aim point off the nose, to the right
    float cosCone;
    float forward;
    float yaw;
  };
  const float pi = 3.14159265f;
  const float justOutside = std::acos(0.8f) * 180.0f / pi + 0.5f;
  for (const Case& c : {Case{0.0f, 0.8f, 100.0f, 0.0f}, Case{justOutside, 0.8f, 50.0f, 2.0f},
                        Case{-justOutside, 0.8f, 50.0f, -2.0f},
                        Case{0.0f, 1.0f, 100.0f, 0.0f}}) {  // a cone of no width: full speed, not 0 / 0
    SCOPED_TRACE(c.degrees);
    auto m = std::make_unique<MissileController>(0.0f, 0.0f, 0.0f, 0.5f, c.cosCone);
    Attach(m);
    m->m_mainEngineMaxSpeed = 100.0f;
    m->m_rotationMaxSpeed = 2.0f;
    const float a = c.degrees * pi / 180.0f;
    GoalAt(*m, {1000.0f * std::sin(a), 0.0f, 1000.0f * std::cos(a)});
    Step();
    EXPECT_NEAR(m->m_wishForwardBackwardSpeed, c.forward, 1e-3f);
    EXPECT_NEAR(m->m_wishRotationSpeed[1], c.yaw, 1e-4f);
    EXPECT_EQ(m->m_wishRotationSpeed[2], 0.0f);
    EXPECT_EQ(m->m_wishLeftRightSpeed, 0.0f);
    body.removeController(m.get());
    m_attached = nullptr;
  }
}

}  // namespace
