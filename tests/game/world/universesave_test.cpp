// The world saved as the chunk "Universe" and loaded back.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/interpolator.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "support/report_capture.h"
#include "universe_test.h"

namespace {

// Every test here writes the live world into an in-memory image and most load it back, reading the
// result through `universe` again after the load instead of through a member pointer kept from
// before it.
class UniverseSave : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    Selection::installSaveHooks();
  }
  void TearDown() override {
    AppSystemUninstallAll();
    // Emptied before the base class takes the game down, so that nothing a load queued is left for
    // the next test.
    SaveGameData::clearPostRestoreQueue();
    UniverseGame::TearDown();
  }
  // Puts the chunks of Universe::Save and Universe::intSave into one image, in that order, so a
  // reader calls Restore first and intRestore second; a test that needs only the first chunk stops
  // after Restore. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  static std::vector<uint8_t> save(SaveType type) {
    SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    data.beginSaving(type);
    EXPECT_TRUE(Universe::Save(&data, type));
    EXPECT_TRUE(Universe::intSave(&data, type));
    data.endSaving();
    EXPECT_FALSE(data.failed()) << data.failure();
    return data.stream()->bytes();
  }
  // A plain byte search, which works because the image holds row names as readable text. It also
  // matches a name that is only part of a longer one.
  static bool contains(const std::vector<uint8_t> &image, const std::string &text) {
    return std::search(image.begin(), image.end(), text.begin(), text.end()) != image.end();
  }
};

TEST_F(UniverseSave, PausedGameLoadsUnpaused) {
  universe->setWorldBoundsInner({1, 2, 3}, {1000, 500, 2000});
  universe->setSpeedMultiple(4.0f);
  // Three steps bring the total time to 0.3, so a step adds 0.1 even with a speed multiple of 4.
  for (int i = 0; i < 3; ++i) universe->simulate();
  universe->pauseUniverse(true);
  const std::vector<uint8_t> image = save(ST_Normal);

  SaveGameData data(image, SSWM_Binary, "world.sav");
  ASSERT_TRUE(Universe::Restore(&data)) << data.failure();
  ASSERT_TRUE(Universe::intRestore(&data)) << data.failure();
  EXPECT_FALSE(universe->isPaused());
  EXPECT_FALSE(Interpolator::m_bPaused);
  EXPECT_EQ(universe->getWorldBoundsOrigin(), vector3(1, 2, 3));
  EXPECT_EQ(universe->getWorldBoundsInner(), vector3(1000, 500, 2000));
  EXPECT_EQ(universe->getSpeedMultiple(), 4.0f);
  // The time is a sum of three steps and may be off in its last bits, so it gets the tolerant
  // comparison; the values above are exact in a float and are compared with plain equality.
  EXPECT_FLOAT_EQ(universe->getTotalTime(), 0.3f);
  EXPECT_FLOAT_EQ(Interpolator::m_totalTime, 0.3f);
}

TEST_F(UniverseSave, DeterministicSaveHoldsOnlyDeterministicRows) {
  const std::vector<uint8_t> normal = save(ST_Normal);
  const std::vector<uint8_t> determ = save(ST_Deterministic);
  for (const char *key :
       {"m_speedMultiple", "m_zombieList", "m_awakeTypeLists[NUMBER_DetermSobTypes]", "m_renderTime"}) {
    // Finding the key in the normal image first shows that it is spelled as the world writes it.
    // Without that, a misspelt key would pass the next check for the wrong reason.
    EXPECT_TRUE(contains(normal, key)) << key;
    EXPECT_FALSE(contains(determ, key)) << key;
  }
  for (const char *key : {"m_totalTime", "m_awakeSobList", "m_worldBoundsInner", "m_curSquadronID"}) {
    EXPECT_TRUE(contains(determ, key)) << key;
  }
}

TEST_F(UniverseSave, OutOfRangeRowsFailTheLoad) {
  universe->setSpeedMultiple(2.0f);
  std::vector<uint8_t> image = save(ST_Normal);
  // Damage the speed multiple's record: 2.0f is 0x40000000 in the big-endian
  // image.
  const std::string key = "m_speedMultiple";
  auto at = std::search(image.begin(), image.end(), key.begin(), key.end());
  ASSERT_NE(at, image.end());
  const uint8_t two[4] = {0x40, 0x00, 0x00, 0x00};
  // Starts at the row's name, since the bytes 40 00 00 00 may also occur earlier in the image.
  // Replacing the first byte with 7F turns 2.0 into about 1.7e38.
  auto value = std::search(at, image.end(), std::begin(two), std::end(two));
  ASSERT_NE(value, image.end());
  *value = 0x7F;  // far beyond 16
  vr2test::ReportCapture capture;
  SaveGameData data(image, SSWM_Binary, "bad.sav");
  EXPECT_FALSE(Universe::Restore(&data));
  EXPECT_NE(data.failure().find("m_speedMultiple"), std::string::npos) << data.failure();
}

// A member of a higher layer whose restore appends, as a path list does.
class FakePaths : public Saveable {
 public:
  static inline std::vector<FakePaths *> made;
  FakePaths() { made.push_back(this); }
  bool save(SaveGameData *data, SaveType type) override {
    return saveDescribed(data, type, "FakePaths", kRows, 1);
  }
  bool restore(SaveGameData *data) override { return restoreDescribed(data, "FakePaths", kRows, 1); }
  const char *saveToken() override { return "FakePaths"; }
  std::vector<uint32_t> paths;

 private:
  // Writes the count and then the elements, the layout LoadPaths reads: {4, 5} goes out as 2, 4,
  // 5.
  static bool SavePaths(void *field, SaveGameData *data, SaveType) {
    auto &paths = *static_cast<std::vector<uint32_t> *>(field);
    data->stream()->Write(static_cast<unsigned>(paths.size()));
    for (uint32_t p : paths) data->stream()->Write(static_cast<unsigned>(p));
    return true;
  }
  // Appends without clearing first, so two loads into one object would leave {4, 5, 4, 5}. The
  // test below relies on this to notice a list that is read twice.
  static bool LoadPaths(void *field, SaveGameData *data) {
    auto &paths = *static_cast<std::vector<uint32_t> *>(field);
    unsigned count = 0, p = 0;
    if (!data->stream()->Read(count)) return false;
    // The loop also ends at the first failed read, so a count larger than the data cannot keep it
    // running; the return value then depends on whether the stream recorded a failure.
    for (unsigned i = 0; i < count && data->stream()->Read(p); ++i) paths.push_back(p);
    return !data->failed();
  }
  static const SaveData kRows[1];
};
// The deterministic flag keeps the list in both kinds of save, which the test needs because it
// expects {4, 5} back from each.
const SaveData FakePaths::kRows[1] = {
    VR2_SAVE_ROW(FakePaths, paths, 1, 0, SK_Callback, SDF_Deterministic, &SavePaths, &LoadPaths)};

TEST_F(UniverseSave, PathListSavedTwiceLoadsOnce) {
  WorldUpCalls calls = worldUpCalls();
  calls.makeAIPaths = [] { return static_cast<Saveable *>(new FakePaths()); };
  setWorldUpCalls(calls);
  // The world asks makeAIPaths for its member while it is being constructed, so the one built by
  // SetUp is replaced after the hook is in place.
  delete universe;
  FakePaths::made.clear();
  universe = new Universe();
  static_cast<FakePaths *>(universe->getMember(Universe::MemberAIPaths))->paths = {4, 5};
  universe->SoundSetSubtitlePath("subs");
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    const std::vector<uint8_t> image = save(type);
    std::string text(image.begin(), image.end());
    size_t copies = 0;
    for (size_t at = text.find("m_aiPaths"); at != std::string::npos; at = text.find("m_aiPaths", at + 1)) ++copies;
    // A normal save names the list twice, the second time among the client data, and a
    // deterministic one names it once. Either way the load has to end with a single copy of the
    // elements.
    EXPECT_EQ(copies, type == ST_Normal ? 2u : 1u);
    SaveGameData data(image, SSWM_Binary, "paths.sav");
    ASSERT_TRUE(Universe::Restore(&data)) << data.failure();
    auto *paths = static_cast<FakePaths *>(universe->getMember(Universe::MemberAIPaths));
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths->paths, (std::vector<uint32_t>{4, 5}));
  }
}

TEST_F(UniverseSave, ChunkHoldsEveryRowInOrder) {
  const std::vector<uint8_t> image = save(ST_Normal);
  const std::string text(image.begin(), image.end());
  size_t at = 0;
  for (const char *key : {"m_aiPaths", "m_frameCount", "m_unitCaps", "m_players", "m_neutralPlayer", "m_clientData",
                          "UniverseClientData", "m_aiPaths", "m_soundSubtitlepath", "m_soundSpeechEnable",
                          "m_focusPoints", "m_squadronIDMap", "m_weaponFireEvents", "m_strikeGroups",
                          "m_SOBGroupManager", "m_HyperspaceManager", "m_eventPointerManager",
                          "m_pauseWithSpeedRatio", "m_subtitleCounters"}) {
    // The search resumes at the start of the last match, not after it, which is enough because
    // neighbouring names differ. Other rows may stand between the listed ones; only the relative
    // order is checked.
    at = text.find(key, at);
    ASSERT_NE(at, std::string::npos) << key;
  }
}

// The counters choose each sweep's axis and so the order in which a step meets its pairs: a
// loaded world goes on from those the saved one left, and one that names impossible counts
// does not load.
TEST_F(UniverseSave, SweepCountersSurviveALoad) {
  universe->getCollisionSpan()->SetTests(150, 121);
  universe->getAvoidanceSpan()->SetTests(-1, 37);
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    const std::vector<uint8_t> image = save(type);
    SaveGameData data(image, SSWM_Binary, "sweeps.sav");
    ASSERT_TRUE(Universe::Restore(&data)) << data.failure();
    EXPECT_EQ(universe->getCollisionSpan()->testsX(), 150);
    EXPECT_EQ(universe->getCollisionSpan()->testsZ(), 121);
    EXPECT_EQ(universe->getAvoidanceSpan()->testsX(), -1);
    EXPECT_EQ(universe->getAvoidanceSpan()->testsZ(), 37);
    // Sets the counters again so that the deterministic pass starts from the same known values
    // whatever the first load left.
    universe->getCollisionSpan()->SetTests(150, 121);
    universe->getAvoidanceSpan()->SetTests(-1, 37);
  }
}

TEST_F(UniverseSave, SweepCountersOutOfRangeFailTheLoad) {
  // The range is checked on loading only: save() still expects success with this value, and
  // Restore is the call that refuses it.
  universe->getAvoidanceSpan()->SetTests(0, INT32_MIN);
  const std::vector<uint8_t> image = save(ST_Normal);
  SaveGameData data(image, SSWM_Binary, "sweeps.sav");
  EXPECT_FALSE(Universe::Restore(&data));
  EXPECT_NE(data.failure().find("sweep counters"), std::string::npos) << data.failure();
}

TEST_F(UniverseSave, WeaponFireInFlightIsListedForSaving) {
  auto *fire = new vr2test::WorldSob(SobType::WeaponFire, {});
  // Leaves the shot on the awake list but neither registered nor linked, the state
  // AddMissingSaveObjects has to put right. The ship is the control, and its link must stay as it
  // was.
  fire->setRegistered(false);
  fire->Unlink();
  universe->addAwakeSob(fire);
  auto *ship = Awake(SobType::Ship);
  const bool shipLinked = ship->isLinked();
  universe->AddMissingSaveObjects();
  EXPECT_TRUE(fire->isRegistered());
  EXPECT_TRUE(fire->isLinked());
  EXPECT_EQ(ship->isLinked(), shipLinked);
}

}  // namespace
