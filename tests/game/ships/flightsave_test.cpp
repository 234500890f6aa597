// Flight controllers saved and loaded through the game module list fly on bit for bit.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/appsystems.h"
#include "game/ships/advrigidbodycontroller.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "tests/game/ships/flight_fixture.h"
#include "game/world/universe.h"
#include "game/world/worldmodules.h"
#include "support/save_image.h"

namespace {

// Steers towards a goal; every third one ignores its speed limits for a while, which its
// saved step count decides.
class FlightGoalController : public AdvRigidBodyController {
 public:
  FlightGoalController(const vector3& goal, int32_t index) : m_goal(goal), m_index(index) {}
  // Used by the load path: the goal, index and step count hold nothing useful until restore has
  // read the rows.
  explicit FlightGoalController(SaveGameData* data) : AdvRigidBodyController(data) {}

  bool save(SaveGameData* d, SaveType t) override {
    // Writes this class's three rows before the base class's data, and restore reads them in the
    // same order; swapping one side alone would misalign the stream. The && stops at the first
    // part that fails.
    return saveDescribed(d, t, "GoalController", kRows, 3) && AdvRigidBodyController::save(d, t);
  }
  bool restore(SaveGameData* d) override {
    return restoreDescribed(d, "GoalController", kRows, 3) && AdvRigidBodyController::restore(d);
  }
  // Must equal the token that SetUp registers with Make, so that a load builds this class.
  const char* saveToken() override { return "ShipController"; }

  // Owns the controllers that a load creates, since Make hands out only a raw pointer. Creation
  // order is kept, and the test relies on it to find controller 4 and the last one.
  static std::vector<std::unique_ptr<FlightGoalController>>& made() {
    static std::vector<std::unique_ptr<FlightGoalController>> s_made;
    return s_made;
  }
  static SaveObject* Make(SaveGameData* d) {
    made().push_back(std::make_unique<FlightGoalController>(d));
    return made().back().get();
  }

  static const SaveData kRows[3];

 protected:
  // The step count rises before it is used, so the first call sees 1. Indices 0, 3, 6 and 9 ignore
  // their limits for counts 51 to 89. The test saves after 60 steps, inside that window, so a
  // count lost in the save would end it at the wrong step.
  void doBehaviour(float) override {
    ++m_step;
    const vector3 toGoal = m_goal - m_rigidBody->getCurrentState().position;
    // The rows of the orientation are the body's right, up and forward axes, so the dot products
    // turn the world offset into the body's frame.
    const vector3 local{dot(orientation().GetRow(0), toGoal), dot(orientation().GetRow(1), toGoal),
                        dot(orientation().GetRow(2), toGoal)};
    m_wishForwardBackwardSpeed = local.z * 0.5f;
    m_wishLeftRightSpeed = local.x * 0.1f;
    m_wishUpDownSpeed = local.y * 0.1f;
    m_wishRotationSpeed[0] = -local.y * 0.01f;
    m_wishRotationSpeed[1] = local.x * 0.01f;
    m_wishRotationSpeed[2] = 0.05f * static_cast<float>(m_index % 3);
    if (m_index % 3 == 0 && m_step > 50 && m_step < 90) setIgnoreMaximumSpeeds(true);
  }

 private:
  vector3 m_goal;
  int32_t m_index = 0;
  int32_t m_step = 0;
};
// The count here is repeated as the literal 3 in save and restore, and the sizes are bytes: 12 for
// three floats, 4 for an int32_t. A new field needs all of them changed.
const SaveData FlightGoalController::kRows[3] = {
    VR2_SAVE_ROW(FlightGoalController, m_goal, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FlightGoalController, m_index, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FlightGoalController, m_step, 1, 4, SK_Records, SDF_Deterministic),
};

class FlightSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WorldModulesInstall());
    SaveObjectRegistryInstall("ShipController", FlightGoalController::Make);
    PhysicsEngine::startup();
    // A game always has its world, whose row the save walk writes and the load reads.
    Universe::Startup();
  }
  void TearDown() override {
    // Bodies still in the engine here came from a load that the test left early, so nothing else
    // owns them. They go before the controllers they were attached to.
    for (PhysicsObject* body : PhysicsEngine::i().deterministicObjects()) delete body;
    FlightGoalController::made().clear();
    Universe::Shutdown();
    PhysicsEngine::shutdown();
    SaveObjectRegistryInstall("ShipController", nullptr);
    AppSystemUninstallAll();
    SaveGameData::clearPostRestoreQueue();
  }
};

// Positions and orientations of every body, then every controller's main engine usage,
// for steps steps.
std::vector<uint32_t> Fly(int steps, const std::vector<AdvRigidBodyController*>& controllers) {
  // Values are kept as raw 32-bit words, so the comparison is of bits, not of floats: 0.0 and -0.0
  // would differ. Each value's size must be a multiple of 4; a 12-byte position adds three words.
  std::vector<uint32_t> trace;
  auto add = [&trace](const void* value, std::size_t size) {
    const std::size_t at = trace.size();
    trace.resize(at + size / 4);
    std::memcpy(trace.data() + at, value, size);
  };
  for (int step = 0; step < steps; ++step) {
    PhysicsEngine::i().solve(0.1f);
    // Bodies are traced in the engine's own order, so a load that reordered them would also fail
    // the comparison. The cast holds because the test adds nothing but RigidBody objects.
    for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
      const BodyState& s = static_cast<RigidBody*>(object)->getCurrentState();
      add(&s.position, sizeof(s.position));
      add(&s.orientation, sizeof(s.orientation));
    }
    for (AdvRigidBodyController* c : controllers) add(&c->m_mainEngineUsage, sizeof(float));
  }
  return trace;
}

TEST_F(FlightSave, RestoredFlightContinuesBitForBit) {
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    SCOPED_TRACE(type);
    std::vector<uint8_t> image;
    std::vector<uint32_t> original;
    {
      // Declared before the bodies so that they are destroyed after them, as the bodies hold plain
      // pointers to the controllers.
      std::vector<std::unique_ptr<FlightGoalController>> controllers;
      std::vector<std::unique_ptr<RigidBody>> bodies;
      std::vector<AdvRigidBodyController*> order;
      for (int i = 0; i < 12; ++i) {
        const float f = static_cast<float>(i);
        controllers.push_back(std::make_unique<FlightGoalController>(vector3(800.0f - 31.0f * f, 11.0f * f, -400.0f + 17.0f * f), i));
        bodies.push_back(std::make_unique<RigidBody>("ship", true));
        FlightGoalController& c = *controllers.back();
        RigidBody& body = *bodies.back();
        vr2test::SetUpFlight(body, c, i);
        c.m_enabled = i != 4;
        body.addController(&c);
        PhysicsEngine::i().addPhysicsObject(&body);
        order.push_back(&c);
      }
      Fly(60, order);
      // The image is taken between the two flights: the second one gives the reference that the
      // restored flight has to repeat from the same state.
      image = vr2test::SaveGameImage(type, SSWM_Binary);
      original = Fly(60, order);
      // The engine does not own these bodies, so they leave it before the block's end destroys
      // them.
      for (auto& body : bodies) PhysicsEngine::i().removePhysicsObject(body.get());
    }
    // A fresh engine ensures that what flies next came from the image alone.
    PhysicsEngine::shutdown();
    PhysicsEngine::startup();
    SaveGameData data(image, SSWM_Binary, "flight.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    ASSERT_EQ(FlightGoalController::made().size(), 12u);
    std::vector<AdvRigidBodyController*> order;
    for (auto& c : FlightGoalController::made()) order.push_back(c.get());
    const AdvRigidBodyController& last = *order.back();
    // The last controller has i = 11, so its top speed is 50 + 11 = 61. The acceleration below
    // repeats the fixture's float expression to get the same rounding.
    EXPECT_EQ(last.m_mainEngineMaxSpeed, 61.0f);
    EXPECT_EQ(last.m_mainEngineAccel, 5.0f + 0.1f * 11.0f);
    EXPECT_EQ(last.m_maxBankingAmount, 0.4f);
    EXPECT_FALSE(order[4]->m_enabled);
    EXPECT_EQ(Fly(60, order), original);
    // Leaves the engine and the list of made controllers empty for the next save type, whose load
    // must again make exactly 12.
    for (PhysicsObject* body : PhysicsEngine::i().deterministicObjects()) delete body;
    FlightGoalController::made().clear();
    PhysicsEngine::shutdown();
    PhysicsEngine::startup();
  }
}

}  // namespace
