#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/physics/zeromassbody.h"
#include "game/world/sob/sobid.h"
#include "game/world/universe.h"
#include "game/world/worldmodules.h"
#include "support/report_capture.h"
#include "support/save_image.h"

namespace {

using vr2test::After;
using vr2test::IndexOf;
using vr2test::LoadGameImage;
using vr2test::Patch32;
using vr2test::SaveGameImage;

// Pushes its body by a saved force, less a share of the body's velocity, and turns it.
class SpinController : public RigidBodyController {
 public:
  SpinController(const vector3& push, const vector3& turn) : m_push(push), m_turn(turn) {}
  explicit SpinController(SaveGameData* data) : RigidBodyController(data) {}

  void applyForcesAndTorques(float) override {
    m_rigidBody->addForce(m_push - m_rigidBody->getCurrentState().velocity * 0.05f);
    m_rigidBody->addTorque(m_turn);
  }
  bool save(SaveGameData* d, SaveType t) override {
    return saveDescribed(d, t, "SpinController", kRows, 2) && RigidBodyController::save(d, t);
  }
  bool restore(SaveGameData* d) override {
    return restoreDescribed(d, "SpinController", kRows, 2) && RigidBodyController::restore(d);
  }
  const char* saveToken() override { return "ShipController"; }

  static std::vector<std::unique_ptr<SpinController>>& made() {
    static std::vector<std::unique_ptr<SpinController>> s_made;
    return s_made;
  }
  static SaveObject* Make(SaveGameData* d) {
    made().push_back(std::make_unique<SpinController>(d));
    return made().back().get();
  }

  vector3 m_push;
  vector3 m_turn;
  static const SaveData kRows[2];
};
const SaveData SpinController::kRows[2] = {
    VR2_SAVE_ROW(SpinController, m_push, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SpinController, m_turn, 1, 12, SK_Records, SDF_Deterministic),
};

// The world the tests save: rigid bodies listed and unlisted, with and without controllers,
// damped, with one-step extras pending and one switched off; weapon-fire bodies made
// unlisted; a point mass; a controller attached to nothing.
struct World {
  // Controllers outlive the bodies, whose destruction detaches them.
  std::vector<std::unique_ptr<SpinController>> controllers;
  std::vector<std::unique_ptr<RigidBody>> bodies;
  std::vector<std::unique_ptr<ZeroMassBody>> shots;
  std::unique_ptr<PointMass> point;

  World() {
    PhysicsEngine& engine = PhysicsEngine::i();
    for (int i = 0; i < 6; ++i) {
      const float f = static_cast<float>(i);
      bodies.push_back(std::make_unique<RigidBody>("body", i % 2 == 0));
      RigidBody& b = *bodies.back();
      b.setPosition({f * 10.0f, -f, f * 3.0f});
      b.setVelocity({1.0f - f, 0.5f * f, 2.0f});
      b.setOrientation(quat(0.3f * f, vector3(0.0f, 1.0f, 0.0f)));
      b.setAngularVelocity({0.01f * f, 0.0f, -0.02f});
      b.setDamping(i % 3 == 0, i % 2 == 1);
      engine.addPhysicsObject(&b);
    }
    for (int i = 0; i < 3; ++i) {
      const float f = static_cast<float>(i + 1);
      controllers.push_back(std::make_unique<SpinController>(vector3(f, -1.0f, 0.5f), vector3(0.0f, 0.02f * f, 0.01f)));
    }
    bodies[1]->addController(controllers[0].get());
    bodies[1]->addController(controllers[1].get());
    bodies[4]->addController(controllers[2].get());
    controllers.push_back(std::make_unique<SpinController>(vector3(), vector3()));  // attached to nothing
    bodies[5]->m_simulationEnabled = false;
    for (int i = 0; i < 4; ++i) {
      const float f = static_cast<float>(i);
      shots.push_back(std::unique_ptr<ZeroMassBody>(new ZeroMassBody(false)));
      ZeroMassBody& s = *shots.back();
      s.setPosition({f, f * f, -f});
      s.setVelocity({100.0f, -20.0f * f, 3.0f});
      s.setAngularVelocity({0.0f, 0.5f * f, 0.0f});
      engine.addPhysicsObject(&s);
    }
    point = std::make_unique<PointMass>(nullptr);
    point->m_massInv = 0.25f;
    engine.addPhysicsObject(point.get());
    // A body leaving the middle of the list reorders the others.
    engine.removePhysicsObject(bodies[2].get());
    for (int step = 0; step < 20; ++step) {
      if (step == 3) point->addForce({4.0f, 0.0f, -8.0f});
      engine.solve(0.1f);
    }
    // Pending one-step extras travel with the save.
    bodies[3]->setAdditionalVelocity({0.0f, 5.0f, 0.0f});
    bodies[0]->setAdditionalAngularVelocity({0.1f, 0.0f, 0.0f});
  }
  ~World() {
    for (auto& b : bodies) PhysicsEngine::i().removePhysicsObject(b.get());
    for (auto& s : shots) PhysicsEngine::i().removePhysicsObject(s.get());
    PhysicsEngine::i().removePhysicsObject(point.get());
  }
};

// The bits of every body's current (and, when asked, previous) state in the engine's order.
void Record(std::vector<uint32_t>& out, bool previous) {
  auto add = [&out](const void* record, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size / 4);
    std::memcpy(out.data() + at, record, size);
  };
  for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
    if (auto* b = dynamic_cast<RigidBody*>(object)) {
      add(&b->getCurrentState(), sizeof(BodyState));
      if (previous) add(&b->getPreviousState(), sizeof(BodyState));
    } else if (auto* z = dynamic_cast<ZeroMassBody*>(object)) {
      add(&z->getCurrentState(), sizeof(ZeroMassState));
      if (previous) add(&z->getPreviousState(), sizeof(ZeroMassState));
    } else if (auto* p = dynamic_cast<PointMass*>(object)) {
      add(&p->getCurrentState(), sizeof(PointMassState));
    }
  }
}

std::vector<uint32_t> StepAndRecord(int steps) {
  std::vector<uint32_t> trace;
  Record(trace, true);
  for (int i = 0; i < steps; ++i) {
    PhysicsEngine::i().solve(0.1f);
    Record(trace, false);
  }
  return trace;
}

class PhysicsSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WorldModulesInstall());
    SaveObjectRegistryInstall("ShipController", SpinController::Make);
    SobID::Initialize();
    PhysicsEngine::startup();
    // A game always has its world, whose row the save walk writes and the load reads.
    Universe::Startup();
  }
  void TearDown() override {
    DeleteRestored();
    Universe::Shutdown();
    PhysicsEngine::shutdown();
    for (const char* name : {"ShipController", "RigidBody", "ZeroMassBody", "PointMass"}) SaveObjectRegistryInstall(name, nullptr);
    AppSystemUninstallAll();
    SaveGameData::clearPostRestoreQueue();
    SobID::Shutdown();
  }

  // Every object a load made, whether or not it succeeded: the bodies first, whose
  // destruction detaches their controllers.
  static void DeleteRestored() {
    std::vector<PhysicsObject*> bodies;
    for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
      if (auto* body = dynamic_cast<PhysicsObject*>(*it)) bodies.push_back(body);
    }
    for (PhysicsObject* body : bodies) delete body;
    SpinController::made().clear();
    ASSERT_EQ(SaveObject::s_listSize(), 0u);
  }

  // A fresh game's engine, as a load finds it.
  static void NewGame() {
    PhysicsEngine::shutdown();
    PhysicsEngine::startup();
  }
};

TEST_F(PhysicsSave, RestoredWorldStepsBitForBitLikeTheOriginal) {
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    for (SaveStreamWriteMode mode : {SSWM_Binary, SSWM_Text}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode);
      std::vector<uint8_t> image;
      std::vector<uint32_t> original;
      {
        World world;
        image = SaveGameImage(type, mode);
        // Unlisted deterministic bodies were listed so that the save holds them.
        EXPECT_TRUE(world.bodies[1]->isListed());
        EXPECT_TRUE(world.shots[0]->isListed());
        original = StepAndRecord(40);
      }
      NewGame();
      SaveGameData data(image, mode, "physics.sav");
      ASSERT_TRUE(LoadGameImage(data)) << data.failure();
      ASSERT_EQ(PhysicsEngine::i().deterministicObjects().size(), 10u);
      EXPECT_EQ(SpinController::made().size(), 4u);
      // Saving the restored world again gives the same image.
      EXPECT_EQ(SaveGameImage(type, mode), image);
      EXPECT_EQ(StepAndRecord(40), original);
      DeleteRestored();
      NewGame();
    }
  }
}

TEST_F(PhysicsSave, RestoredBodiesKeepTheirControllersSwitchesAndRoles) {
  std::vector<uint8_t> image;
  {
    World world;
    image = SaveGameImage(ST_Normal, SSWM_Binary);
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "physics.sav");
  ASSERT_TRUE(LoadGameImage(data)) << data.failure();
  int controlled = 0;
  int disabled = 0;
  for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
    if (!object->m_simulationEnabled) ++disabled;
    auto* body = dynamic_cast<RigidBody*>(object);
    if (body == nullptr) continue;
    for (RigidBodyController* c : body->getControllers()) {
      EXPECT_EQ(c->getRigidBody(), body);
      ++controlled;
    }
  }
  EXPECT_EQ(controlled, 3);
  EXPECT_EQ(disabled, 1);
  // The restored lists' places are known to the bodies: removals leave what the search would.
  {
    std::vector<PhysicsObject*> model = PhysicsEngine::i().deterministicObjects();
    for (std::size_t at : {std::size_t{2}, std::size_t{0}, model.size() - 3}) {
      PhysicsObject* body = model[at];
      PhysicsEngine::i().removePhysicsObject(body);
      model[at] = model.back();
      model.pop_back();
      ASSERT_EQ(PhysicsEngine::i().deterministicObjects(), model);
      PhysicsEngine::i().addPhysicsObject(body);
      model.push_back(body);
    }
  }
  // Whether a body moved is answered from the restored records in their roles, as the
  // comparison of the records themselves answers it (switched on for the question); the
  // orientation matrix is the current record's.
  int moved = 0;
  for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
    auto* body = dynamic_cast<RigidBody*>(object);
    if (body == nullptr) continue;
    const bool enabled = body->m_simulationEnabled;
    body->m_simulationEnabled = true;
    const BodyState& cur = body->getCurrentState();
    const BodyState& old = body->getPreviousState();
    const bool reference = !(cur.position == old.position) || !(cur.orientation == old.orientation);
    EXPECT_EQ(body->hasMoved(), reference);
    moved += reference ? 1 : 0;
    // The kept orientation matrix is the restored current quaternion's, bit for bit.
    matrix3 fresh;
    cur.orientation.quatToMatrix3(&fresh);
    EXPECT_EQ(std::memcmp(&body->getOrientationMatrix(), &fresh, sizeof(matrix3)), 0);
    body->m_simulationEnabled = enabled;
  }
  EXPECT_GT(moved, 0);
  int detached = 0;
  for (auto& c : SpinController::made()) detached += c->isControllingRigidBody() ? 0 : 1;
  EXPECT_EQ(detached, 1);
}

// A damaged key in a chunk of each kind, and an image cut inside a chunk, fail the load
// naming the chunk; a later load of the whole image works.
TEST_F(PhysicsSave, DamagedAndCutChunksFailTheLoadNamingTheChunk) {
  std::vector<uint8_t> image;
  {
    World world;
    image = SaveGameImage(ST_Normal, SSWM_Binary);
  }
  const std::string lineEnd("\0\0\n\r", 4);
  struct Case {
    const char* chunk;
    const char* firstKey;
    const char* key;
  };
  const Case cases[] = {
      {"PhysicsEngine", "m_deterministicObjects", "m_nonDetermObjects"},
      {"RigidBody", "m_bodystates", "m_controllers"},
      {"PhysicsObject", "m_simulationEnabled", "m_simulationEnabled"},
      {"ZeroMassBody", "m_bodystates", "m_currentIsZero"},
      {"PointMass", "m_massInv", "m_bodystates"},
      {"RigidBodyController", "m_rigidBody", "m_rigidBody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    const std::size_t chunk = After(image, std::string(c.chunk) + ":" + lineEnd + c.firstKey + ":");
    const std::size_t key = After(image, std::string(c.key) + ":", chunk - std::strlen(c.firstKey) - 1) - std::strlen(c.key) - 1;
    std::vector<uint8_t> bad = image;
    bad[key] = 'X';
    vr2test::ReportCapture reports;
    NewGame();
    SaveGameData data(bad, SSWM_Binary, "bad.sav");
    EXPECT_FALSE(LoadGameImage(data));
    EXPECT_EQ(data.failure(), std::string("\n\n*** SAVE GAME ***\nUnknown Key Found: X") + (c.key + 1) +
                                  "\nProbable cause, legacy variable");
    EXPECT_EQ(data.failurePlace(), std::string("the chunk ") + c.chunk);
    EXPECT_TRUE(reports.contains(std::string("the chunk ") + c.chunk));
    DeleteRestored();
  }
  const std::string bytes(image.begin(), image.end());
  struct Cut {
    std::size_t at;
    const char* place;
  };
  const Cut cuts[] = {
      // Inside the engine's list, before the object database.
      {After(image, "m_deterministicObjects:") + 6, "the chunk PhysicsEngine, key m_deterministicObjects"},
      // The value of the last object's last key.
      {bytes.rfind("m_simulationEnabled:") + 20, "the chunk PhysicsObject, key m_simulationEnabled"},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.place);
    NewGame();
    SaveGameData data(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut.at)), SSWM_Binary,
                      "cut.sav");
    EXPECT_FALSE(LoadGameImage(data));
    EXPECT_EQ(data.failurePlace(), cut.place);
    DeleteRestored();
  }
  NewGame();
  SaveGameData whole(image, SSWM_Binary, "whole.sav");
  EXPECT_TRUE(LoadGameImage(whole)) << whole.failure();
  EXPECT_EQ(PhysicsEngine::i().deterministicObjects().size(), 10u);
}

// References to objects of the wrong class, or a body listed twice, fail the load with a
// message naming the chunk; nothing steps what the image named.
TEST_F(PhysicsSave, ReferencesToTheWrongClassFailTheLoad) {
  std::vector<uint8_t> image;
  {
    World world;
    image = SaveGameImage(ST_Normal, SSWM_Binary);
  }
  const uint32_t controller = IndexOf(image, "ShipController");
  const uint32_t shot = IndexOf(image, "ZeroMassBody");
  const std::size_t engineList = After(image, "m_deterministicObjects:") + 4;  // after the count
  std::size_t controllers = After(image, "m_controllers:");  // the first body with controllers
  while (ByteReader(image.data() + controllers, 4).U32BE() == 0) controllers = After(image, "m_controllers:", controllers);
  struct Case {
    const char* what;
    std::size_t at;
    uint32_t value;
    const char* message;
    bool inEngine;  // the engine's own chunk: its lists stay empty
  };
  const Case cases[] = {
      {"a controller as a body", engineList, controller, "the chunk PhysicsEngine lists a ShipController as a body",
       true},
      {"a null body", engineList, 0, "the chunk PhysicsEngine lists a null as a body", true},
      {"a body twice", engineList + 4, ByteReader(image.data() + engineList, 4).U32BE(),
       "the chunk PhysicsEngine lists a RigidBody twice", true},
      {"a shot as a controller", controllers + 4, shot, "the chunk RigidBody lists a ZeroMassBody as a controller", false},
      {"a shot as the controlled body", After(image, "m_rigidBody:"), shot,
       "the chunk RigidBodyController refers to a ZeroMassBody as its body", false},
      {"a count past the end", After(image, "m_deterministicObjects:"), 0x7FFFFFFF,
       "the count 2147483647 of m_deterministicObjects is larger than the bytes left", true},
      {"an object the image does not have", engineList, 999,
       "\nPointer not registered for saving: Chunkname m_deterministicObjects", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = image;
    Patch32(bad, c.at, c.value);
    vr2test::ReportCapture reports;
    NewGame();
    SaveGameData data(bad, SSWM_Binary, "bad.sav");
    EXPECT_FALSE(LoadGameImage(data));
    EXPECT_EQ(data.failure(), c.message);
    if (c.inEngine) {
      EXPECT_TRUE(PhysicsEngine::i().deterministicObjects().empty());
    }
    DeleteRestored();
  }
}

// A damaged flag byte counts as true: the current record is record 0.
TEST_F(PhysicsSave, AnyNonZeroFlagByteIsTrue) {
  std::vector<uint8_t> image;
  ZeroMassState saved;
  {
    World world;
    image = SaveGameImage(ST_Normal, SSWM_Binary);
    saved = world.shots[0]->getPreviousState();
  }
  std::vector<uint8_t> bad = image;
  const std::size_t chunk = After(image, "ZeroMassBody:" + std::string("\0\0\n\r", 4) + "m_bodystates:");
  bad[After(image, "m_currentIsZero:", chunk)] = 7;
  NewGame();
  SaveGameData data(bad, SSWM_Binary, "flag.sav");
  ASSERT_TRUE(LoadGameImage(data)) << data.failure();
  ZeroMassBody* shot = nullptr;
  for (PhysicsObject* object : PhysicsEngine::i().deterministicObjects()) {
    if (shot == nullptr) shot = dynamic_cast<ZeroMassBody*>(object);
  }
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(shot->currentIsZero());
  EXPECT_EQ(std::memcmp(&shot->getCurrentState(), &saved, sizeof(saved)), 0) << "the world's record 0 was its previous one";
}

}  // namespace
