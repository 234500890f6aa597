// Space objects and their visibility saved as the chunk "Sob" and loaded back.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/sob/selection.h"
#include "game/world/upcalls.h"
#include "support/report_capture.h"
#include "tests/game/world/sob/box_spans.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

// Counted across every CountingVis, since the objects under test create theirs through the world
// hook and the tests never hold one. SetUp zeroes all three.
int s_visSaves = 0;
int s_visRestores = 0;
int s_visPostRestores = 0;

// Writes a single marker word and demands it back, so a stream read from the wrong place fails the
// restore instead of being counted.
class CountingVis : public SobVis {
 public:
  void init() override {}
  void onHealthChange(float) override {}
  bool save(SaveGameData* data, SaveType) override {
    ++s_visSaves;
    data->stream()->Write(0xC0FFEEu);
    return true;
  }
  bool restore(SaveGameData* data) override {
    unsigned int word = 0;
    if (!data->stream()->Read(word) || word != 0xC0FFEEu) return false;
    ++s_visRestores;
    return true;
  }
  void postRestore() override { ++s_visPostRestores; }
};

using vr2test::made;
using vr2test::makeSob;

// An object outside the synchronised simulation.
class LocalSob : public TestSob {
 public:
  // This answer alone makes save() succeed without writing when the save type is ST_Deterministic.
  bool isDeterministic() const override { return false; }
};

// Loaded ships are built by makeSob, registered here under "Ship", and the tests find them through
// made(). Registry, player slots and world hooks are global, so TearDown takes each of them back.
class SobSave : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    Selection::installSaveHooks();
    SaveObjectRegistryInstall("Ship", makeSob);
    Visibility::setPlayerSlotsForTests([] { return 3u; });
    // Starts from the hooks already installed and replaces one, so whatever the base SetUp put
    // there stays in force.
    WorldUpCalls hooks = worldUpCalls();
    hooks.createSobVis = [](Sob*, SaveGameData*) -> SobVis* { return new CountingVis; };
    setWorldUpCalls(hooks);
    s_visSaves = s_visRestores = s_visPostRestores = 0;
  }
  void TearDown() override {
    // The list of loaded objects is emptied first, before the hooks, systems and registry entry
    // they were made with are withdrawn.
    made().clear();
    setWorldUpCalls({});
    Visibility::setPlayerSlotsForTests(nullptr);
    AppSystemUninstallAll();
    SaveObjectRegistryInstall("Ship", nullptr);
    SaveGameData::clearPostRestoreQueue();
    SobIDGame::TearDown();
  }

  // Builds a whole save image in memory. The id map is written before the objects, the order in
  // which the tests read the two back. The checks are EXPECT because gtest's ASSERT macros cannot
  // be used in a function that returns a value. The bytes are returned by value and so outlive the
  // stream.
  static std::vector<uint8_t> save(SaveType type, SaveStreamWriteMode mode) {
    SaveGameData data(nullptr, SM_Write, SST_Memory, mode);
    data.beginSaving(type);
    EXPECT_TRUE(data.createIDMap(type));
    EXPECT_TRUE(data.saveObjectDatabase(type));
    data.endSaving();
    EXPECT_FALSE(data.failed()) << data.failure();
    return data.stream()->bytes();
  }
};

TEST_F(SobSave, ObjectsRoundTripInBothModes) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    SCOPED_TRACE(mode);
    std::vector<uint8_t> image;
    uint32_t id = 0;
    {
      TestSob ship;
      ship.setRegistered(true);
      ship.Link();
      ship.forceCurrentHealthTo(321.5f);
      ship.setInvincible(true);
      ship.setSelected(true);
      ship.setInGroup(3, true);
      ship.getVisibility()->cloakByPlayer(1, 0.5f);
      ship.getVisibility()->visualSpot(2);
      ship.setDistanceToCamera(1234.0f);
      id = ship.getSobID().getID();
      image = save(ST_Normal, mode);
      EXPECT_EQ(s_visSaves, 1);
    }
    SaveGameData data(image, mode, "sob.sav");
    ASSERT_TRUE(data.restoreIDMap()) << data.failure();
    ASSERT_EQ(made().size(), 1u);
    ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
    TestSob& r = *made()[0];
    EXPECT_EQ(r.getSobType(), SobType::Ship);
    EXPECT_EQ(r.getSobName(), "TestSob");
    EXPECT_EQ(r.getCurrentHealth(), 321.5f);
    // Compared for equality, so a flag that was never set but appeared on loading would fail too.
    EXPECT_EQ(r.getDeterministicFlags(), Sob::FlagInvincible);
    // Group bits follow one another from LocalGroup1, so group 3 is that bit shifted by 3 - 1 = 2.
    EXPECT_EQ(r.getLocalFlags(), Sob::LocalSelected | (Sob::LocalGroup1 << 2));
    EXPECT_EQ(r.getDistanceToCamera(), 1234.0f);
    EXPECT_NE(r.getStatic(), nullptr);
    EXPECT_EQ(r.getVisibility()->getPlayerCount(), 3u);
    // The cloak of 0.5 given for player 1 reads back as cloak level at slot 0 and as detection
    // level at slot 1, while the visual spot for player 2 gives level 2 at slot 2.
    EXPECT_EQ(r.getVisibility()->getCloakLevel(0), 0.5f);
    EXPECT_EQ(r.getVisibility()->getDetectionLevel(1), 0.5f);
    EXPECT_EQ(r.getVisibility()->getLevel(2), 2);
    // The restored id is bound to the restored object.
    EXPECT_EQ(r.getSobID().getID(), id);
    EXPECT_EQ(SobID(id).getSobPtr(), &r);
    EXPECT_EQ(s_visRestores, 1);
    // Nothing here asks for the post-restore step, so loadObjectDatabase must have run it itself,
    // once.
    EXPECT_EQ(s_visPostRestores, 1);
    made().clear();
    // The next mode starts with a fresh id table and zero counters; otherwise its single save
    // would be counted as the second.
    SobID::Shutdown();
    SobID::Initialize();
    s_visSaves = s_visRestores = s_visPostRestores = 0;
  }
}

// A load of a record whose cloak levels are other than +0 tells the fog of war that cloaks
// are raised; a load of uncloaked records leaves it skipping the finalising.
TEST_F(SobSave, ALoadOfACloakRaisesTheCloaks) {
  for (const bool cloaked : {false, true}) {
    SCOPED_TRACE(cloaked);
    Visibility::forgetRaisedCloaksForTests();
    std::vector<uint8_t> image;
    {
      TestSob ship;
      ship.setRegistered(true);
      ship.Link();
      if (cloaked) ship.getVisibility()->cloakByPlayer(1, 0.5f);
      EXPECT_EQ(Visibility::cloaksRaised(), cloaked);
      image = save(ST_Normal, SSWM_Binary);
    }
    // The raised state is global and outlasts the ship that caused it. Forgetting it between save
    // and load means the final check can only see what the load did.
    Visibility::forgetRaisedCloaksForTests();
    SaveGameData data(image, SSWM_Binary, "sob.sav");
    ASSERT_TRUE(data.restoreIDMap()) << data.failure();
    ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
    ASSERT_EQ(made().size(), 1u);
    EXPECT_EQ(made()[0]->getVisibility()->isCloaked(), cloaked);
    EXPECT_EQ(Visibility::cloaksRaised(), cloaked);
    made().clear();
    Visibility::forgetRaisedCloaksForTests();
    SobID::Shutdown();
    SobID::Initialize();
  }
}

// A loaded object joins the collision and avoidance spans only when it was in them when saved:
// ships sleeping in a hold or in hyperspace stay out, as in the unbroken match.
TEST_F(SobSave, ALoadedObjectJoinsTheSpansOnlyWhenAwakeAndInNormalSpace) {
  struct Case {
    const char* name;
    bool sleeping;
    bool inHyperspace;
  };
  const Case cases[] = {{"awake", false, false}, {"sleeping", true, false}, {"in hyperspace", false, true},
                        {"both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the inner block, so the same spans serve the saved ship and the loaded one.
    vr2test::BoxSpans spans;
    std::vector<uint8_t> image;
    {
      TestSob ship;
      ship.setRegistered(true);
      ship.Link();
      ship.setSleepingFlag(c.sleeping);
      ship.setInHyperspace(c.inHyperspace);
      image = save(ST_Normal, SSWM_Binary);
    }
    SaveGameData data(image, SSWM_Binary, "sob.sav");
    ASSERT_TRUE(data.restoreIDMap()) << data.failure();
    ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
    ASSERT_EQ(made().size(), 1u);
    // Only the "awake" row gives true; either flag alone is enough to keep the object out.
    const bool inSpans = !c.sleeping && !c.inHyperspace;
    EXPECT_EQ(made()[0]->getCollisionProxy() != nullptr, inSpans);
    EXPECT_EQ(made()[0]->getAvoidanceProxy() != nullptr, inSpans);
    made().clear();
    SobID::Shutdown();
    SobID::Initialize();
  }
}

TEST_F(SobSave, DeterministicSaveSkipsLocalStateAndLocalObjects) {
  TestSob ship;
  ship.setRegistered(true);
  ship.Link();
  ship.setSelected(true);
  ship.forceCurrentHealthTo(77.0f);
  // Taken before the local object exists, so this image holds the one ship that the load below
  // expects.
  const std::vector<uint8_t> withShip = save(ST_Deterministic, SSWM_Binary);
  EXPECT_EQ(s_visSaves, 0) << "the visual companion is not deterministic state";

  LocalSob local;
  local.setRegistered(true);
  local.Link();
  SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  data.beginSaving(ST_Deterministic);
  // Measured after beginSaving, so anything that call writes is not mistaken for output of the
  // object.
  const std::size_t before = data.stream()->bytes().size();
  // Skipping the object counts as success: a false here would look like a failed save.
  EXPECT_TRUE(local.save(&data, ST_Deterministic));
  EXPECT_EQ(data.stream()->bytes().size(), before);
  local.Unlink();

  // The saved ship is still alive during this load, unlike in the round-trip tests. The selection
  // set on it must not show up on the loaded copy, which has only the health of 77.
  SaveGameData in(withShip, SSWM_Binary, "det.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
  ASSERT_EQ(made().size(), 1u);
  EXPECT_EQ(made()[0]->getCurrentHealth(), 77.0f);
  EXPECT_FALSE(made()[0]->isSelected());
}

TEST_F(SobSave, ATypeWithoutStaticDataFailsTheLoad) {
  std::vector<uint8_t> image;
  {
    TestSob ship;
    ship.setRegistered(true);
    ship.Link();
    image = save(ST_Normal, SSWM_Binary);
  }
  // The image itself is good; the static is taken away between save and load. The id map still
  // restores, and the failure comes from the object database, with a message naming type and
  // object.
  vr2test::RemovePlainStatics();
  vr2test::ReportCapture capture;
  SaveGameData data(image, SSWM_Binary, "gone.sav");
  ASSERT_TRUE(data.restoreIDMap()) << data.failure();
  EXPECT_FALSE(data.loadObjectDatabase());
  EXPECT_NE(data.failure().find("No static data for Ship 'TestSob'"), std::string::npos) << data.failure();
  SaveGameData::clearPostRestoreQueue();
}

}  // namespace
