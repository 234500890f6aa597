// Ship controllers saved and loaded through the game module list steer on bit for bit.

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "app/appsystems.h"
#include "core/math/quat.h"
#include "game/ships/shipcontroller.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/universe.h"
#include "game/world/worldmodules.h"
#include "support/save_image.h"
#include "tests/game/ships/flight_fixture.h"

namespace {

class ShipControllerSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WorldModulesInstall());
    ASSERT_TRUE(ShipController::install());
    PhysicsEngine::startup();
    Universe::Startup();
  }
  void TearDown() override {
    DeleteBodies();
    Universe::Shutdown();
    PhysicsEngine::shutdown();
    SaveObjectRegistryInstall("ShipController", nullptr);
    AppSystemUninstallAll();
    SaveGameData::clearPostRestoreQueue();
  }
  // The loaded bodies and the controllers they carry.
  static void DeleteBodies() {
    std::vector<PhysicsObject*> bodies = PhysicsEngine::i().deterministicObjects();
    for (PhysicsObject* object : bodies) {
      auto* body = static_cast<RigidBody*>(object);
      const std::list<RigidBodyController*> controllers = body->getControllers();
      for (RigidBodyController* c : controllers) {
        body->removeController(c);
        delete c;
      }
      PhysicsEngine::i().removePhysicsObject(body);
      delete body;
    }
  }
};

// Positions, orientations and wishes of every body and controller, step by step.
std::vector<uint32_t> Fly(int steps) {
  std::vector<uint32_t> trace;
  auto add = [&trace](const void* value, std::size_t size) {
    const std::size_t at = trace.size();
    trace.resize(at + size / 4);
    std::memcpy(trace.data() + at, value, size);
  };
  for (int step = 0; step < steps; ++step) {
    PhysicsEngine::i().solve(0.1f);
    for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
      const auto* body = static_cast<RigidBody*>(object);
      const BodyState& s = body->getCurrentState();
      add(&s.position, sizeof(s.position));
      add(&s.orientation, sizeof(s.orientation));
      for (RigidBodyController* c : body->getControllers()) {
        const auto* ship = static_cast<const ShipController*>(c);
        add(ship->m_wishRotationSpeed, sizeof(ship->m_wishRotationSpeed));
        add(&ship->m_avoidanceTurnsCount, sizeof(ship->m_avoidanceTurnsCount));
      }
    }
  }
  return trace;
}

TEST_F(ShipControllerSave, RestoredSteeringContinuesBitForBit) {
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    SCOPED_TRACE(type);
    for (int i = 0; i < 8; ++i) {
      const float f = static_cast<float>(i);
      auto* body = new RigidBody("ship", true);
      auto* c = new ShipController;
      vr2test::SetUpFlight(*body, *c, i);
      DynamicPoint goal;
      goal.UseVector({600.0f - 70.0f * f, 20.0f * f, 300.0f - 40.0f * f});
      goal.setVelocity({f, 0.0f, -f});
      matrix3 turned;
      quat(0.2f * f, vector3(0.0f, 1.0f, 0.0f)).quatToMatrix3(&turned);
      goal.setOrientation(turned);
      c->setGoal(goal);
      DynamicPoint target;
      target.UseVector({0.0f, 400.0f, 0.0f});
      c->m_pointToTarget = target;
      c->m_pointToBehaviour = i % 3;
      c->m_angleToTarget = 0.1f * f;
      c->m_useMaxSpeed = i % 4 == 1;
      c->m_maxSpeed = 20.0f;
      c->m_thrusterUsage = 0.5f;
      c->m_avoidanceTurnsCount = static_cast<uint32_t>(i);
      c->m_avoidExtent = {f, 2.0f * f, 3.0f * f};
      body->addController(c);
      PhysicsEngine::i().addPhysicsObject(body);
    }
    Fly(40);
    const std::vector<uint8_t> image = vr2test::SaveGameImage(type, SSWM_Binary);
    const std::vector<uint32_t> original = Fly(40);
    DeleteBodies();

    PhysicsEngine::shutdown();
    PhysicsEngine::startup();
    SaveGameData data(image, SSWM_Binary, "steer.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    EXPECT_EQ(Fly(40), original);
    DeleteBodies();
  }
}

}  // namespace
