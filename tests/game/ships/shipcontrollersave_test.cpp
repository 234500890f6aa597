// Ship controllers saved and loaded through the game module list steer on bit for bit.

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "app/appsystems.h"
#include "core/math/quat.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/upcalls.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/universe.h"
#include "game/world/worldmodules.h"
#include "support/save_image.h"
#include "tests/game/ships/flight_fixture.h"
#include "tests/game/world/test_sob.h"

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

// A path finder that detours by what it holds: each obstacle's every number moves the detour
// point, so a lost or altered obstacle changes the flight.
class ObstacleSumFinder : public ShipPathFinder {
 public:
  void addObject(const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) override {
    m_sum += box.center + box.axis[0] * 0.5f + box.axis[1] * 0.25f + box.axis[2] * 0.125f + box.extents + extent * 2.0f +
             motion * 3.0f + vector3(extra, -extra, extra);
    ++m_count;
  }
  void clearObjects() override {
    m_sum = vector3::zero;
    m_count = 0;
  }
  bool findPathForShipAvoidance(const vector3& from, const vector3&, vector3& next) override {
    s_heldWhenAsked.push_back(m_count);
    if (m_count == 0) return false;
    next = from + m_sum * (1.0f / static_cast<float>(m_count));
    return true;
  }

  // How many obstacles each query found, in query order: the mean above hides a repeated one.
  static std::vector<int> s_heldWhenAsked;

 private:
  vector3 m_sum = vector3::zero;
  int m_count = 0;
};

std::vector<int> ObstacleSumFinder::s_heldWhenAsked;

ShipPathFinder* MakeObstacleSum(float, bool, bool) { return new ObstacleSumFinder(); }

// An obstacle with a box and a velocity of its own.
class Obstacle : public vr2test::TestSob {
 public:
  Obstacle(const vector3& centre, const vector3& velocity) : m_velocity(velocity) {
    m_worldOBB.center = centre;
    m_worldOBB.extents = {5.0f, 7.0f, 11.0f};
  }
  const vector3& getVelocity() const override { return m_velocity; }

 private:
  vector3 m_velocity;
};

// The world's avoidance pass registers obstacles at the end of a step for the next step's
// steering. A game saved between the two steers its first step after the load around the same
// obstacles, as the unbroken game does.
TEST_F(ShipControllerSave, ObstaclesOfTheLastAvoidancePassSteerTheFirstStepAfterALoad) {
  SobID::Initialize();
  vr2test::InstallPlainStatics();
  ShipsUpCalls ships;
  ships.makePathFinder = &MakeObstacleSum;
  setShipsUpCalls(ships);
  // The obstacles stay the test's own: no world takes them into its lists or spans (a load
  // replaces it).
  Universe* const world = universe;
  universe = nullptr;
  std::vector<std::unique_ptr<Obstacle>> obstacles;
  for (int i = 0; i < 4; ++i) {
    const float f = static_cast<float>(i);
    obstacles.push_back(std::make_unique<Obstacle>(vector3(40.0f * f, 3.0f, -20.0f), vector3(f, 2.0f, -f)));
  }
  universe = world;
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    SCOPED_TRACE(type);
    for (int i = 0; i < 4; ++i) {
      auto* body = new RigidBody("ship", true);
      auto* c = new ShipController;
      vr2test::SetUpFlight(*body, *c, i);
      DynamicPoint goal;
      goal.UseVector({300.0f, 0.0f, 200.0f});
      c->setGoal(goal);
      c->m_avoidExtent = {3.0f, 1.0f, 9.0f};
      body->addController(c);
      PhysicsEngine::i().addPhysicsObject(body);
    }
    Fly(10);
    // The avoidance pass of the step just run: ship i avoids the first i + 1 obstacles.
    int i = 0;
    for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
      auto* c = static_cast<ShipController*>(static_cast<RigidBody*>(object)->getControllers().front());
      for (int k = 0; k <= i; ++k) c->avoid(obstacles[static_cast<std::size_t>(k)].get());
      EXPECT_EQ(c->getAvoidedObstacles().size(), static_cast<std::size_t>(i + 1));
      ++i;
    }
    const std::vector<uint8_t> image = vr2test::SaveGameImage(type, SSWM_Binary);
    ObstacleSumFinder::s_heldWhenAsked.clear();
    const std::vector<uint32_t> original = Fly(10);
    const std::vector<int> held = ObstacleSumFinder::s_heldWhenAsked;
    ASSERT_EQ(held.size(), 40u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(held[static_cast<std::size_t>(k)], k + 1) << k;
    DeleteBodies();

    PhysicsEngine::shutdown();
    PhysicsEngine::startup();
    SaveGameData data(image, SSWM_Binary, "avoid.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    ObstacleSumFinder::s_heldWhenAsked.clear();
    EXPECT_EQ(Fly(10), original);
    // Every obstacle saved is given to the path finder once.
    EXPECT_EQ(ObstacleSumFinder::s_heldWhenAsked, held);
    // Each step forgets what it steered around.
    for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
      auto* c = static_cast<ShipController*>(static_cast<RigidBody*>(object)->getControllers().front());
      EXPECT_TRUE(c->getAvoidedObstacles().empty());
    }
    DeleteBodies();
  }
  obstacles.clear();
  setShipsUpCalls({});
  vr2test::RemovePlainStatics();
  SobID::Shutdown();
}

}  // namespace
