// Trace fixture "flight": 50 bodies under flight controllers for 200 steps of the engine.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/ships/advrigidbodycontroller.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "tests/game/ships/flight_fixture.h"
#include "support/dettrace.h"

namespace {

// Steers towards a goal: forward speed by distance, turns by the goal's place in the body's
// frame, and a slow roll; every fifth body ignores its speed limits for a while.
class GoalController : public AdvRigidBodyController {
 public:
  GoalController(const vector3& goal, int index) : m_goal(goal), m_index(index) {}
  int step = 0;

 protected:
  void doBehaviour(float) override {
    const BodyState& s = m_rigidBody->getCurrentState();
    const vector3 toGoal = m_goal - s.position;
    const vector3 local{dot(orientation().GetRow(0), toGoal), dot(orientation().GetRow(1), toGoal),
                        dot(orientation().GetRow(2), toGoal)};
    m_wishForwardBackwardSpeed = local.z * 0.5f;
    m_wishLeftRightSpeed = local.x * 0.1f;
    m_wishUpDownSpeed = local.y * 0.1f;
    m_wishRotationSpeed[0] = -local.y * 0.01f;
    m_wishRotationSpeed[1] = local.x * 0.01f;
    m_wishRotationSpeed[2] = 0.05f * static_cast<float>(m_index % 3);
    if (m_index % 5 == 0 && step > 50 && step < 80) setIgnoreMaximumSpeeds(true);
    vector3 heading = toGoal;
    vector3 up = orientation().GetRow(1);
    heading.Normalize();
    adjustHeadingAndUpForMaximumAngles(heading, up);
    m_wishRotationSpeed[0] += heading.y * 0.01f;
  }

 private:
  vector3 m_goal;
  int m_index;
};

TEST(FlightTrace, FiftyControlledBodiesForTwoHundredSteps) {
  constexpr int kBodies = 50;
  std::vector<std::unique_ptr<RigidBody>> bodies;
  std::vector<std::unique_ptr<GoalController>> controllers;
  PhysicsEngine& engine = PhysicsEngine::i();
  for (int i = 0; i < kBodies; ++i) {
    const float f = static_cast<float>(i);
    bodies.push_back(std::make_unique<RigidBody>("trace", true));
    controllers.push_back(std::make_unique<GoalController>(vector3(1000.0f - 37.0f * f, 13.0f * f, -500.0f + 21.0f * f), i));
    RigidBody& body = *bodies.back();
    AdvRigidBodyController& c = *controllers.back();
    vr2test::SetUpFlight(body, c, i);
    body.addController(&c);
    engine.addPhysicsObject(&body);
  }
  // A body leaving the middle of the list reorders the others on every copy alike.
  engine.removePhysicsObject(bodies[7].get());

  vr2test::DetTrace trace("flight", "b0e1435234bd5b61d877b890cd367df6");
  for (uint32_t step = 0; step < 200; ++step) {
    for (auto& c : controllers) c->step = static_cast<int>(step);
    if (step % 40 == 0) bodies[step % kBodies]->setAdditionalVelocity({1.0f, 0.0f, -1.0f});
    engine.solve(0.1f);
    trace.Step(step);
    for (auto& body : bodies) {
      const BodyState& s = body->getCurrentState();
      trace.Add(s.position);
      trace.Add(s.orientation);
    }
    for (auto& c : controllers) trace.Add(c->m_mainEngineUsage);
  }
  EXPECT_NE(bodies[1]->getCurrentState().position, vector3(10.0f, -3.0f, 7.0f));
  EXPECT_EQ(bodies[7]->getCurrentState().position, vector3(70.0f, -21.0f, 49.0f));

  for (auto& body : bodies) body->removeAllControllers();
  PhysicsEngine::shutdown();
}

}  // namespace
