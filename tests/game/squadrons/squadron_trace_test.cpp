// Trace fixture "squadrons": 20 squadrons of 5 ships, made by the object factory, fly their
// formations to fixed goals for 600 steps with sway; each step solves the physics and runs the
// squadron pass in id order. The ships steer to their slots with a simple goal controller
// standing in for the ships' own flight controller.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/players/gamerandom.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "support/dettrace.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

constexpr int kSquadrons = 20;
constexpr int kSteps = 600;
constexpr float kDt = 0.1f;

// Flies its body toward the last point its formation handed the ship.
class SlotController : public AdvRigidBodyController {
 public:
  vector3 goal;

 protected:
  void doBehaviour(float) override {
    const vector3 toGoal = goal - m_rigidBody->getCurrentState().position;
    const vector3 local{dot(m_orientation.GetRow(0), toGoal), dot(m_orientation.GetRow(1), toGoal),
                        dot(m_orientation.GetRow(2), toGoal)};
    m_wishForwardBackwardSpeed = local.z * 0.5f;
    m_wishLeftRightSpeed = local.x * 0.5f;
    m_wishUpDownSpeed = local.y * 0.5f;
    m_wishRotationSpeed[0] = -local.y * 0.01f;
    m_wishRotationSpeed[1] = local.x * 0.01f;
  }
};

class SquadronTrace : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(initAllRandomStreams());
    Ship::Hooks ships = Ship::hooks();
    ships.createController = [](Ship& ship, Ship::ControllerKind) -> AdvRigidBodyController* {
      auto* controller = new SlotController;
      controller->m_mainEngineMaxSpeed = ship.getMainEngineMaxSpeed();
      controller->m_mainEngineAccel = 40.0f;
      controller->m_mainEngineBrake = 60.0f;
      controller->m_thrusterMaxSpeed = 60.0f;
      controller->m_thrusterAccel = 30.0f;
      controller->m_thrusterBrake = 40.0f;
      controller->m_rotationMaxSpeed = 0.2f;
      controller->m_rotationAccel = 0.1f;
      controller->m_rotationBrake = 0.1f;
      return controller;
    };
    Ship::setHooks(ships);
    Formation::ShipCalls calls;
    calls.flyToDynamicPosition = [](Ship& ship, const DynamicPoint& point, float) {
      if (auto* controller = dynamic_cast<SlotController*>(ship.getShipController())) controller->goal = point.getPosition();
    };
    Formation::setShipCalls(calls);
  }
  void TearDown() override {
    Formation::setShipCalls({});
    SquadronTest::TearDown();
    shutdownAllRandomStreams();
  }
};

TEST_F(SquadronTrace, TwentySquadronsFlyToFixedGoals) {
  m_dir.write("scripts/formations/wall.lua",
              "formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})\n"
              "formationSlot({-1, 0, -1}, {0, 0, 1}, {0, 1, 0})\n"
              "formationSlot({1, 0, -1}, {0, 0, 1}, {0, 1, 0})\n"
              "formationSlot({-2, 0, -2}, {0, 0, 1}, {0, 1, 0})\n"
              "formationSlot({2, 0, -2}, {0, 0, 1}, {0, 1, 0})\n");
  DefineShip("Trace", "s.SquadronSize = 5\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 300\n"
                      "s.thrusterMaxSpeed = 60\ns.rotationMaxSpeed = 60\ns.formationSpacing = 80\n"
                      "s.aggressiveFormation = 'wall'\ns.defensiveFormation = 'wall'\ns.passiveFormation = 'wall'\n"
                      "s.swayUpdateTime = 2\ns.swayOffsetRandomX = 10\ns.swayOffsetRandomY = 6\n"
                      "s.swayOffsetRandomZ = 4\ns.swayBobbingFactor = 0.5\ns.swayRotateFactor = 0.1");
  std::vector<Squadron*> squadrons;
  for (int i = 0; i < kSquadrons; ++i) {
    Squadron* squadron = NewSquadron("Trace", i % 2);
    ASSERT_NE(squadron, nullptr);
    ASSERT_EQ(squadron->getShipCount(), 5u);
    const float f = static_cast<float>(i);
    for (Sob* ship : squadron->getShips()) ship->setPosition(ship->getPosition() + vector3(f * 400.0f, 0.0f, 0.0f));
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    FormationTargetInfo goal;
    DynamicPoint point;
    point.UseVector({4000.0f - f * 300.0f, 100.0f * static_cast<float>(i % 5) - 200.0f, 3000.0f + f * 150.0f});
    goal.setDynamicPoint(point);
    goal.setDoPathFinding(false);
    squadron->getMainFormation()->flyTo(goal);
    squadrons.push_back(squadron);
  }

  vr2test::DetTrace trace("squadrons");
  for (int step = 0; step < kSteps; ++step) {
    PhysicsEngine::i().solve(kDt);
    universe->incrementFrameCount();
    for (Squadron* squadron : squadrons) squadron->update(kDt);
    trace.Step(static_cast<uint32_t>(step));
    for (Squadron* squadron : squadrons) {
      trace.Add(squadron->getMainFormation()->getPosition());
      for (Sob* ship : squadron->getShips()) trace.Add(ship->getPosition());
    }
  }
  // They flew: the first squadron is far from where it started.
  const vector3 moved = squadrons[0]->getPositionDtrm();
  EXPECT_GT(std::fabs(moved.z), 1000.0f);
}

}  // namespace
}  // namespace squadtest
