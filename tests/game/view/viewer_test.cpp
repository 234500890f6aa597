/*
 * Drives the viewer and the camera-distance task by hand over a small universe and checks which
 * objects end up in the render and removed lists. The fixture installs recording hooks in the view
 * upcalls, starts the view, gives it a test camera and keeps the resulting global viewer. A test
 * then places objects with a chosen visibility, calls taskFunction once for each frame it wants,
 * and reads the lists, the flags, the update counts and what the hooks recorded. Since nothing
 * runs between those calls, a change to an object shows up only at the next update, except for
 * deletion, which takes effect at once.
 */
#include "game/view/upcalls.h"
#include "game/view/viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/view/camera.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobrigidbody.h"
#include "tests/game/view/test_camera.h"
#include "support/allocation_count.h"
#include "tests/game/world/universe_test.h"

namespace {

using vr2test::WorldSob;

using vr2test::TestCamera;

// The hooks are lambdas without captures, so what they answer and record lives in statics. These
// outlive a single test, which is why SetUp resets every one of them.
struct Hooked {
  static inline bool fogOfWar = true;
  static inline bool level1 = false;
  static inline Sob* ship = nullptr;
  static inline std::vector<std::pair<Sob*, float>> trails;
  static inline std::vector<Sob*> nlips;
};

class ViewerTest : public vr2test::UniverseGame {
 protected:
  // The order matters: the hooks are installed before viewStartup, and g_pViewer is copied only
  // after it, when the viewer exists. The player slot override comes before the base set-up, so it
  // is already in force while the universe is built.
  void SetUp() override {
    Visibility::setPlayerSlotsForTests([] { return 2u; });
    UniverseGame::SetUp();
    Hooked::fogOfWar = true;
    Hooked::level1 = false;
    Hooked::ship = nullptr;
    Hooked::trails.clear();
    Hooked::nlips.clear();
    ViewUpCalls calls;
    calls.fogOfWarEnabled = [] { return Hooked::fogOfWar; };
    calls.visibleAtLevel1 = [](const Sob*) { return Hooked::level1; };
    calls.subsystemShip = [](Sob*) { return Hooked::ship; };
    calls.updateEngineTrails = [](Sob* sob, float, float dt) { Hooked::trails.emplace_back(sob, dt); };
    calls.computeNlips = [](Sob* fire, const Camera&) { Hooked::nlips.push_back(fire); };
    setViewUpCalls(calls);
    ASSERT_TRUE(viewStartup());
    viewSetCamera(&camera);
    viewer = g_pViewer;
  }
  // Undoes SetUp in reverse. The view goes down while the hooks and the universe still exist, and
  // the player slots are restored last.
  void TearDown() override {
    viewShutdown();
    setViewUpCalls({});
    UniverseGame::TearDown();
    Visibility::setPlayerSlotsForTests(nullptr);
  }
  // An awake object in front of the camera, seen by player index level (0 unseen).
  WorldSob* Object(SobType type, int level, const vector3& at = vector3(0, 0, -100)) {
    WorldSob* sob = Awake(type, at);
    sob->setNewborn(false);
    if (level == 2) sob->getVisibility()->primarySensorsSpot(0);
    if (level == 1) sob->getVisibility()->secondarySensorsSpot(0);
    return sob;
  }
  // Counts only what the latest update added, not the length of the list. The count that is not
  // wanted is passed as null.
  unsigned Added() const {
    unsigned added = 0;
    viewer->getUpdateStats(&added, nullptr);
    return added;
  }
  unsigned Removed() const {
    unsigned removed = 0;
    viewer->getUpdateStats(nullptr, &removed);
    return removed;
  }

  TestCamera camera;
  Viewer* viewer = nullptr;
};

TEST_F(ViewerTest, WithoutFogOfWarEveryAwakeObjectOfTheVisitedKindsIsListed) {
  WorldSob* ship = Object(SobType::Ship, 0);
  WorldSob* rock = Object(SobType::Asteroid, 0);
  // Spotted at level 2 on purpose: its absence from the list then comes from its kind and not from
  // the fog.
  WorldSob* volume = Object(SobType::Volume, 2);
  viewer->taskFunction(0.1f);
  EXPECT_EQ(viewer->getRenderList().size(), 0u);

  Hooked::fogOfWar = false;
  // With the fog off, the unseen ship and asteroid both enter, which gives the count of 2; the
  // volume adds nothing.
  viewer->taskFunction(0.1f);
  EXPECT_EQ(Added(), 2u);
  EXPECT_TRUE(viewer->getRenderList().contains(ship));
  EXPECT_TRUE(viewer->getRenderListType(SobType::Asteroid).contains(rock));
  EXPECT_TRUE(ship->isInRenderList());
  // Kinds the viewer does not visit are never listed.
  EXPECT_FALSE(viewer->getRenderList().contains(volume));
  EXPECT_EQ(camera.updates, 3);
}

TEST_F(ViewerTest, LevelOneShowsOnlyTypesThatAllowIt) {
  // Seen by secondary sensors only, so it depends on the visibleAtLevel1 hook. The second ship, at
  // level 2, is listed whatever that hook says.
  WorldSob* enemy = Object(SobType::Ship, 1);
  WorldSob* seen = Object(SobType::Ship, 2);
  viewer->taskFunction(0.1f);
  EXPECT_FALSE(viewer->getRenderList().contains(enemy));
  EXPECT_TRUE(viewer->getRenderList().contains(seen));
  Hooked::level1 = true;
  viewer->taskFunction(0.1f);
  EXPECT_TRUE(viewer->getRenderList().contains(enemy));
  // The ship at level 2 was already listed by the first update, so only the enemy counts as new.
  EXPECT_EQ(Added(), 1u);
}

TEST_F(ViewerTest, ASubsystemOfAListedShipIsListed) {
  WorldSob* ship = Object(SobType::Ship, 2);
  // The subsystem itself is unseen. It gets in because the subsystemShip hook names a ship that is
  // listed.
  WorldSob* part = Object(SobType::SubSystem, 0);
  Hooked::ship = ship;
  viewer->taskFunction(0.1f);
  EXPECT_TRUE(viewer->getRenderListType(SobType::SubSystem).contains(part));
}

TEST_F(ViewerTest, LeavingObjectsAreCountedAndListedUnlessFlagged) {
  WorldSob* a = Object(SobType::Ship, 2);
  WorldSob* b = Object(SobType::Ship, 2);
  viewer->taskFunction(0.1f);
  // Clearing the visibility is what makes both ships leave. They part ways only in the removed
  // list, where the zombie is counted but not kept.
  a->getVisibility()->clearAll();
  b->getVisibility()->clearAll();
  b->makeZombie();  // object flag 0x10; it leaves the awake lists for the dying list
  universe->getZombieList().push_back(b);
  viewer->taskFunction(0.1f);
  EXPECT_EQ(Removed(), 2u);
  EXPECT_TRUE(viewer->getRemovedList().contains(a));
  EXPECT_FALSE(viewer->getRemovedList().contains(b));
  EXPECT_FALSE(viewer->getRenderList().contains(a));
  EXPECT_FALSE(a->isInRenderList());
  // The removed list holds only the last update's leavers.
  viewer->taskFunction(0.1f);
  EXPECT_TRUE(viewer->getRemovedList().empty());
}

TEST_F(ViewerTest, ObjectsOutsideTheViewAreFlaggedButWeaponFireNever) {
  WorldSob* ahead = Object(SobType::Ship, 2, vector3(0, 0, -100));
  // The camera looks along negative z, so z = 100 lies behind it. The ship there is still listed
  // and only gets the outside-view flag, so being listed does not mean being in view.
  WorldSob* behind = Object(SobType::Ship, 2, vector3(0, 0, 100));
  WorldSob* fire = Object(SobType::WeaponFire, 2, vector3(0, 0, 100));
  viewer->taskFunction(0.1f);
  EXPECT_FALSE(ahead->isLocalFlagSet(Sob::LocalOutsideView));
  EXPECT_TRUE(behind->isLocalFlagSet(Sob::LocalOutsideView));
  EXPECT_FALSE(fire->isLocalFlagSet(Sob::LocalOutsideView));
  // The computeNlips hook is called for weapon fire and not for the two ships, and once in a
  // single update.
  EXPECT_EQ(Hooked::nlips, (std::vector<Sob*>{fire}));
  EXPECT_TRUE(viewer->getRenderListType(SobType::WeaponFire).contains(fire));
}

// A shot of a battle: weapon fire flies on a zero-mass body, which it loses when it dies.
class Shot : public SobZeroMassBody {
 public:
  explicit Shot(const vector3& at) : SobZeroMassBody(SobType::WeaponFire, "TestSob") { setPosition(at); }
};

TEST_F(ViewerTest, DeadShotsAreListedAndCulledFromWhereTheyDied) {
  struct Case {
    vector3 at;
    bool outside;
  };
  const Case cases[] = {{vector3(0, 0, -100), false}, {vector3(0, 0, 100), true}};
  std::vector<Shot*> shots;
  for (const Case& c : cases) {
    auto* shot = new Shot(c.at);
    universe->addAwakeSob(shot);
    shot->setNewborn(false);
    shot->getVisibility()->primarySensorsSpot(0);
    // The flag starts as the opposite of the result expected at the end. If no update touched it,
    // both cases would fail.
    shot->setLocalFlag(Sob::LocalOutsideView, !c.outside);
    shots.push_back(shot);
  }
  viewer->taskFunction(0.1f);
  // The end of the step they died in: out of the simulation, bodiless, in the zombie list.
  for (Shot* shot : shots) {
    shot->makeZombie();
    shot->setInRenderList(false);
    universe->getZombieList().push_back(shot);
  }
  // Drops the calls made while the shots were alive, so the comparison below sees only those made
  // for dead ones.
  Hooked::nlips.clear();
  viewer->taskFunction(0.1f);
  for (size_t i = 0; i < shots.size(); ++i) {
    EXPECT_TRUE(viewer->getRenderListType(SobType::WeaponFire).contains(shots[i])) << i;
    // Unlike live weapon fire, a dead shot can be flagged: the one that died at z = 100 is outside
    // the view, the one at z = -100 is not.
    EXPECT_EQ(shots[i]->isLocalFlagSet(Sob::LocalOutsideView), cases[i].outside) << i;
  }
  EXPECT_EQ(Hooked::nlips, (std::vector<Sob*>(shots.begin(), shots.end())));
  // The next step deletes them, and with them their entries.
  while (!universe->getZombieList().empty()) delete universe->getZombieList()[0];
  // No update has run since the deletion, so the entries went away with the objects. The loop
  // above relies on the same thing: it ends because deleting an object also takes it out of the
  // zombie list.
  EXPECT_TRUE(viewer->getRenderList().empty());
  PhysicsEngine::shutdown();
}

TEST_F(ViewerTest, EngineTrailsOfUnseenShipsAdvance) {
  WorldSob* hidden = Object(SobType::Ship, 0);
  WorldSob* newborn = Object(SobType::Missile, 2);
  newborn->setNewborn(true);
  viewer->taskFunction(0.25f);
  EXPECT_FALSE(hidden->isInRenderList());
  // One call in all: the unseen ship gets its trail advanced although it is not listed, and the
  // newborn missile gets none.
  ASSERT_EQ(Hooked::trails.size(), 1u);
  EXPECT_EQ(Hooked::trails[0].first, hidden);
  EXPECT_EQ(Hooked::trails[0].second, 0.25f);
}

TEST_F(ViewerTest, TheDistanceTaskMeasuresFromTheCamera) {
  WorldSob* close = Object(SobType::Ship, 0, vector3(0, 0, -30));
  WorldSob* pebble = Object(SobType::Pebble, 0, vector3(40, 0, 0));
  // No viewer update has run and both objects are unseen, so the distance depends neither on
  // visibility nor on the render list. The expected 30 and 40 are the lengths of the two
  // positions.
  g_pCameraDistanceTask->taskFunction(0.1f);
  EXPECT_FLOAT_EQ(close->getDistanceToCamera(), 30.0f);
  EXPECT_FLOAT_EQ(pebble->getDistanceToCamera(), 40.0f);
}

TEST_F(ViewerTest, ADeletedObjectLeavesTheLists) {
  WorldSob* ship = Object(SobType::Ship, 2);
  viewer->taskFunction(0.1f);
  ASSERT_EQ(viewer->getRenderList().size(), 1u);
  delete ship;
  EXPECT_TRUE(viewer->getRenderList().empty());
  EXPECT_TRUE(viewer->getRenderListType(SobType::Ship).empty());
}

TEST_F(ViewerTest, OnlyANormalSaveKeepsTheViewer) {
  // One object came and went: the lists are empty and the last update removed one.
  WorldSob* ship = Object(SobType::Ship, 2);
  viewer->taskFunction(0.1f);
  ship->getVisibility()->clearAll();
  viewer->taskFunction(0.1f);
  // The deterministic save still succeeds and can be restored, but it carries no viewer fields.
  // The restored count is then 0, where the normal save brings back the 1 removed above.
  for (SaveType type : {ST_Deterministic, ST_Normal}) {
    SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Text);
    data.beginSaving(type);
    ASSERT_TRUE(viewSave(&data, type));
    data.endSaving();
    const std::vector<uint8_t> bytes = data.stream()->bytes();
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("numAddedToRenderList") != std::string::npos, type == ST_Normal) << text;

    // A fresh viewer, so a count of 1 can only have come from the save.
    Viewer restored;
    SaveGameData in(bytes, SSWM_Text, "viewer.sav");
    ASSERT_TRUE(restored.restore(&in)) << in.failure();
    unsigned removed = 0;
    restored.getUpdateStats(nullptr, &removed);
    EXPECT_EQ(removed, type == ST_Normal ? 1u : 0u);
  }
}

TEST_F(ViewerTest, AFrameWithoutChangesAllocatesNothing) {
  if (!VR2_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer build does not count allocations";
  for (int i = 0; i < 200; ++i) {
    // A grid of 20 columns and 10 rows, 50 apart, all at z = -300. For example, i = 45 gives
    // column 5 and row 2, which is x = -250 and y = -150.
    const vector3 at(float(i % 20) * 50.0f - 500.0f, float(i / 20) * 50.0f - 250.0f, -300.0f);
    Object(i % 3 == 0 ? SobType::Asteroid : SobType::Ship, i % 4 == 0 ? 0 : 2, at);
  }
  Object(SobType::WeaponFire, 2);
  // The first round lets the lists grow to their working size before anything is counted.
  viewer->taskFunction(0.1f);
  g_pCameraDistanceTask->taskFunction(0.1f);
  // Every fourth of the 200 objects is unseen, which leaves 150, and the weapon fire makes 151.
  ASSERT_EQ(viewer->getRenderList().size(), 151u);
  // The test's own recording hooks would allocate.
  ViewUpCalls calls = viewUpCalls();
  calls.updateEngineTrails = [](Sob*, float, float) {};
  calls.computeNlips = [](Sob*, const Camera&) {};
  setViewUpCalls(calls);

  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int frame = 0; frame < 5; ++frame) {
    g_pCameraDistanceTask->taskFunction(0.1f);
    viewer->taskFunction(0.1f);
  }
  // Counting stops before the check, so that the test framework's own allocations are not
  // included.
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
}

}  // namespace
