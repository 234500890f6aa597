// Trace fixture "world": 300 mixed objects over 500 steps with kills, sleeps and wakes; the
// same run saved and loaded at step 250 goes on bit for bit.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/upcalls.h"
#include "support/dettrace.h"
#include "universe_test.h"

namespace {

constexpr SobType kKinds[] = {SobType::Ship, SobType::Asteroid, SobType::Salvage, SobType::DustCloud, SobType::Nebula};

// An object that drifts and spins its health; it saves its motion after the base chunk.
class DriftSob : public Sob {
 public:
  DriftSob(SobType type, const vector3& p, const vector3& v)
      : Sob(type, "TestSob", true), m_position(p), m_velocity(v) {
    // Called from the body because the position is set only by now, and because the base
    // constructor would not yet reach this class's getPosition.
    changedPosition();
  }
  explicit DriftSob(SaveGameData* data) : Sob(SobType::Ship, data) {}
  const vector3& getPosition() const override { return m_position; }
  const matrix3& getCoordSys() const override {
    static const matrix3 identity;
    return identity;
  }
  int update(float dt) override {
    m_position += m_velocity * dt;
    if (m_position.x > 2000.0f || m_position.x < -2000.0f) m_velocity.x = -m_velocity.x;
    changedPosition();
    return 0;
  }
  // Moves first and then takes damage. 0.37 has no exact binary form, so the health gathers
  // rounding that a load must reproduce to the last bit.
  void step(float dt) {
    update(dt);
    takeDamage(0.37f, "drift", 0, Sob::Ordinary);
  }
  const char* saveToken() override { return "Ship"; }
  // The base chunk comes first and the motion second, and restore reads them in that order. The
  // velocity has to be saved as well, because its x part changes sign during the run.
  bool save(SaveGameData* data, SaveType type) override {
    return Sob::save(data, type) && data->saveChunks("Drift", this, kRows, 2, type);
  }
  bool restore(SaveGameData* data) override { return Sob::restore(data) && data->readChunks("Drift", this, kRows, 2); }
  static const SaveData kRows[2];

  vector3 m_position, m_velocity;
};

const SaveData DriftSob::kRows[2] = {
    VR2_SAVE_ROW(DriftSob, m_position, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DriftSob, m_velocity, 3, 4, SK_Records, SDF_Deterministic),
};

SaveObject* MakeDrift(SaveGameData* data) { return new DriftSob(data); }

// Every awake object of the listed kinds moves in the physics slot.
void MoveAll(Universe& world) {
  const Selection& awake = world.getAwakeSobs();
  for (uint32_t i = 0; i < awake.size(); ++i) {
    // The cast relies on every ship in this test being a DriftSob. The other kinds are listed and
    // traced but stand still.
    if (awake[i]->getSobType() == SobType::Ship) static_cast<DriftSob*>(awake[i])->step(world.getTimeDelta());
  }
}

class WorldTrace : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    Selection::installSaveHooks();
    SaveObjectRegistryInstall("Ship", &MakeDrift);
    WorldUpCalls calls = worldUpCalls();
    calls.stagePhysics = &MoveAll;
    setWorldUpCalls(calls);
  }
  void TearDown() override {
    AppSystemUninstallAll();
    SaveObjectRegistryInstall("Ship", nullptr);
    SaveGameData::clearPostRestoreQueue();
    UniverseGame::TearDown();
  }

  static void Populate() {
    // Everything follows from the index, so each run starts alike. Object 10 is a ship at (-1863,
    // 300, 410) with velocity (0, 20, -80).
    for (int i = 0; i < 300; ++i) {
      const float f = static_cast<float>(i);
      const vector3 p(f * 13.7f - 2000.0f, static_cast<float>(i % 17) * 30.0f, static_cast<float>(i % 23) * 41.0f);
      const vector3 v(static_cast<float>(i % 7) - 3.0f, 0.5f, static_cast<float>(i % 5) - 2.0f);
      universe->addAwakeSob(new DriftSob(kKinds[i % 5], p, v * 40.0f));
    }
  }
  // Kills, sleeps and wakes chosen by the step and the list positions only.
  static void Events(uint32_t step) {
    const Selection& awake = universe->getAwakeSobs();
    if (step % 7 == 3 && awake.size() > 40) awake[(step * 31) % awake.size()]->kill();
    if (step % 11 == 5 && awake.size() > 40) universe->anesthetizeSob(awake[(step * 17) % awake.size()]);
    const Selection& sleeping = universe->getSleepingSobs();
    // The check for an empty list also guards the remainder, which would otherwise divide by zero.
    if (step % 13 == 8 && !sleeping.empty()) universe->rouseSob(sleeping[step % sleeping.size()]);
  }
  static void Trace(vr2test::DetTrace& trace, uint32_t step) {
    trace.Step(step);
    trace.Add(universe->getTotalTime());
    trace.Add(universe->getAwakeSobs().size());
    trace.Add(universe->getSleepingSobs().size());
    // Goes through the objects in list order, so a load that restores them correctly but in
    // another order still changes the trace.
    for (Sob* sob : universe->getAwakeSobs()) {
      trace.Add(sob->getSobID().getID());
      trace.Add(sob->getPosition());
      trace.Add(sob->getCurrentHealth());
    }
  }
  // Writes the ID map, the objects and then the world, the order in which the test reads them
  // back.
  static std::vector<uint8_t> Save() {
    SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    data.beginSaving(ST_Normal);
    EXPECT_TRUE(data.createIDMap(ST_Normal));
    EXPECT_TRUE(data.saveObjectDatabase(ST_Normal));
    EXPECT_TRUE(Universe::Save(&data, ST_Normal));
    data.endSaving();
    EXPECT_FALSE(data.failed()) << data.failure();
    return data.stream()->bytes();
  }
};

TEST_F(WorldTrace, SavedAtStep250ContinuesBitForBit) {
  Populate();
  vr2test::DetTrace straight("world", "81823845dee630279c689a5cd243db38");
  std::vector<uint8_t> image;
  for (uint32_t step = 0; step < 500; ++step) {
    // Taken before the events of step 250, so the resumed run has to begin with those same events.
    if (step == 250) image = Save();
    Events(step);
    universe->simulate();
    Trace(straight, step);
  }

  // Load the image into a fresh game and run the second half again.
  delete universe;
  universe = nullptr;
  // Starts the IDs afresh, so that the loaded map does not meet those of the first run.
  SobID::Shutdown();
  SobID::Initialize();
  SaveGameData data(image, SSWM_Binary, "world.sav");
  ASSERT_TRUE(data.restoreIDMap()) << data.failure();
  ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
  ASSERT_TRUE(Universe::Restore(&data)) << data.failure();
  vr2test::DetTrace resumed("world_resumed");
  for (uint32_t step = 250; step < 500; ++step) {
    Events(step);
    universe->simulate();
    Trace(resumed, step);
  }
  const std::string all = straight.text();
  const std::string tail = resumed.text();
  // An empty tail would match the end of any text, so it is ruled out before the comparison.
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

}  // namespace
