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

using SquadronTrace = FlyingSquadronTest;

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

  vr2test::DetTrace trace("squadrons", "50770c2f7c73a0a41dab38fd7aa012d0");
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
