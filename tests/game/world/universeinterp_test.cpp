/*
 * Checks how UniverseInterp's task refreshes the render positions of world objects, and what
 * UniverseClientData writes and restores. The interpolation tests set up objects, advance
 * Interpolator by a simulate frame and then a render frame, run taskFunction by hand and read each
 * object's interpolation data. The save tests go through an in-memory stream, with a fake manager
 * supplied by an up-call. Both kinds replace the global up-calls, so each must put them back to
 * empty when it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/world/universe.h"
#include "game/world/universeinterp.h"
#include "game/world/upcalls.h"
#include "universe_test.h"

namespace {

using vr2test::WorldSob;

// Reset in SetUp because it outlives each test; its address also serves as the fake camera
// pointer, which must never be dereferenced.
int s_hyperspaceCalls = 0;

class UniverseInterpTest : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    s_hyperspaceCalls = 0;
    // Starts from a copy of the installed hooks, so those not replaced here stay in place.
    WorldUpCalls hooks = worldUpCalls();
    // Any non-null camera: its position is what the hook answers.
    hooks.gameCamera = [] { return reinterpret_cast<const Camera*>(&s_hyperspaceCalls); };
    hooks.cameraPosition = [](const Camera*) { return vector3(0, 0, -100); };
    hooks.interpolateHyperspacingShips = [] { ++s_hyperspaceCalls; };
    setWorldUpCalls(hooks);
    ASSERT_TRUE(UniverseInterp::Startup());
  }
  void TearDown() override {
    // Shut down while the universe still exists: the base TearDown deletes it.
    UniverseInterp::Shutdown();
    setWorldUpCalls({});
    UniverseGame::TearDown();
  }
};

TEST_F(UniverseInterpTest, MovingObjectsNearTheCameraBlendAndFarOnesStandAtTheirStep) {
  // Centres at 14990 and 15001 units from the camera after the step.
  WorldSob* near = Awake(SobType::Ship, vector3(14980, 0, -100));
  WorldSob* far = Awake(SobType::Ship, vector3(14991, 0, -100));
  WorldSob* cinematic = Awake(SobType::Ship, vector3(0, 0, 0));
  cinematic->setNISShip(true);
  WorldSob* sleeper = Awake(SobType::Ship, vector3(0, 0, 0));
  universe->anesthetizeSob(sleeper);
  for (WorldSob* sob : {near, far, cinematic}) {
    // A non-zero velocity makes isMoving() true. The test never calls update(), so the 10-unit
    // step below is made by hand.
    sob->setVelocity(vector3(10, 0, 0));
    // Placed by their creator: standing where they are.
    sob->getInterpolData().resetTransform(sob->getPosition(), matrix3::ident);
  }

  // The step opens before the objects move, so their old positions are its start. Rendering 0.05
  // into a step of 0.1 gives the fraction 0.5.
  Interpolator::nextSimulateFrame(0.1f);
  for (WorldSob* sob : {near, far}) sob->setPosition(sob->getPosition() + vector3(10, 0, 0));
  Interpolator::nextRenderFrame(0.05f);
  ASSERT_EQ(Interpolator::m_simulationFraction, 0.5f);
  EXPECT_EQ(UniverseInterp::Instance()->taskFunction(0.05f), 0);

  EXPECT_EQ(s_hyperspaceCalls, 1);
  // Halfway from 14980 to 14990. The far object shows its full step, 15001, not the midpoint
  // 14996.
  EXPECT_EQ(near->getInterpolData().getInterpolPosition(), vector3(14985, 0, -100));
  EXPECT_EQ(far->getInterpolData().getInterpolPosition(), vector3(15001, 0, -100));
  EXPECT_FALSE(near->getInterpolData().isBrandNew());
  EXPECT_TRUE(cinematic->getInterpolData().isBrandNew()) << "a cinematic moves its ships itself";
  EXPECT_TRUE(sleeper->getInterpolData().isBrandNew()) << "sleeping objects are not refreshed";
}

TEST_F(UniverseInterpTest, ZombiesAreRefreshedWhereTheyDied) {
  WorldSob* ship = Awake(SobType::Ship, vector3(5, 0, 0));
  ship->kill();
  universe->simulate();
  ASSERT_TRUE(ship->isZombie());
  // Moved after death, so that a refresh from the current position would give 50 and not the
  // expected 5.
  ship->setPosition(vector3(50, 0, 0));
  Interpolator::nextSimulateFrame(0.1f);
  Interpolator::nextRenderFrame(0.1f);
  UniverseInterp::Instance()->taskFunction(0.1f);
  EXPECT_FALSE(ship->getInterpolData().isBrandNew());
  EXPECT_EQ(ship->getInterpolData().getInterpolPosition(), vector3(5, 0, 0));
}

// A way-point manager standing in for the commands layer's: one word.
class FakeManager : public Saveable {
 public:
  bool save(SaveGameData* data, SaveType) override {
    data->stream()->Write(word);
    return true;
  }
  bool restore(SaveGameData* data) override { return data->stream()->Read(word); }
  const char* saveToken() override { return "WaypointManager"; }
  unsigned int word = 0;
};

std::vector<uint8_t> SaveClientData(UniverseClientData& clientData, SaveType type) {
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(type);
  EXPECT_TRUE(clientData.save(&out, type));
  out.endSaving();
  // Returned by value, so the bytes outlive the local stream.
  return out.stream()->bytes();
}

// The client data makes its manager through the world's up-call, which the commands layer fills.
FakeManager* g_madeManager = nullptr;
Saveable* MakeFakeManager() { return g_madeManager = new FakeManager; }

TEST(UniverseClientData, TheWaypointManagerIsInNormalSavesOnly) {
  WorldUpCalls calls = worldUpCalls();
  calls.makeWaypointManager = &MakeFakeManager;
  setWorldUpCalls(calls);
  UniverseClientData clientData;
  ASSERT_EQ(clientData.getWaypointManager(), g_madeManager);
  g_madeManager->word = 0xBEEF;
  const std::vector<uint8_t> normal = SaveClientData(clientData, ST_Normal);
  const std::vector<uint8_t> determ = SaveClientData(clientData, ST_Deterministic);
  EXPECT_NE(std::string(normal.begin(), normal.end()).find("waypointManager:"), std::string::npos);
  // The deterministic save leaves out the whole UniverseClientData name, yet restoring from it
  // below must still succeed.
  EXPECT_EQ(std::string(determ.begin(), determ.end()).find("UniverseClientData"), std::string::npos);

  UniverseClientData loaded;
  // A new manager's word is 0, so 0xBEEF here has to come from the normal save.
  FakeManager* back = g_madeManager;
  SaveGameData in(normal, SSWM_Binary, "client.sav");
  ASSERT_TRUE(loaded.restore(&in)) << in.failure();
  SaveGameData::saveablesPostRestore();  // as a whole load ends
  EXPECT_EQ(back->word, 0xBEEFu);
  SaveGameData inDeterm(determ, SSWM_Binary, "client.sav");
  EXPECT_TRUE(loaded.restore(&inDeterm)) << inDeterm.failure();
  // This test has no fixture to clear the hooks for it.
  setWorldUpCalls({});
}

}  // namespace
