// Drawn and named paths travel in a full save with their way points, and a deterministic save
// carries none of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/waypoints/waypoint.h"
#include "game/commands/waypoints/waypointmanager.h"
#include "game/squadrons/sobfactory.h"
#include "game/world/upcalls.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {
namespace {

// Builds a world with drawn and named paths, saves it to an image in memory and checks what a load
// gives back or refuses. Set-up installs the way point classes, adds the manager's calls to the
// world calls already set, and only then restarts the universe and refills its player slots.
// RoundTrip saves, starts a new game and loads, so pointers to the manager, the named list and
// their paths must be fetched again afterwards. The refusal test instead patches one value at a
// time in a good image and loads each copy into a new game.
class WaypointSaveTest : public SquadronCommandTest {
 protected:
  void SetUp() override {
    SquadronCommandTest::SetUp();
    ASSERT_TRUE(Waypoint::install());
    WorldUpCalls world = worldUpCalls();
    WaypointManager::fillUpCalls(world);
    setWorldUpCalls(world);
    // The fixture's world was made before the manager's maker was there.
    Universe::Shutdown();
    ASSERT_TRUE(Universe::Startup());
    std::vector<Universe::SlotInfo> slots(worldPlayers());
    for (size_t p = 0; p < slots.size(); ++p) slots[p].race = worldRace(p);
    ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  }
  void TearDown() override {
    // Null entries replace what set-up registered under these two names, so the classes do not
    // stay registered for tests that run later.
    for (const char* name : {"Waypoint", "WaypointPath"}) SaveObjectRegistryInstall(name, nullptr);
    SquadronCommandTest::TearDown();
  }
  static std::vector<uint8_t> RoundTrip(SaveType type) {
    const std::vector<uint8_t> image = vr2test::SaveGameImage(type, SSWM_Binary);
    NewGame();
    SaveGameData data(image, SSWM_Binary, "paths.sav");
    EXPECT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    return image;
  }
  static PathList* Named() {
    return universe != nullptr ? dynamic_cast<PathList*>(universe->getMember(Universe::MemberAIPaths)) : nullptr;
  }
  static std::vector<std::vector<vector3>> Points(const std::list<WaypointPath*>& paths) {
    std::vector<std::vector<vector3>> out;
    for (WaypointPath* path : paths) out.push_back(path->getPathPoints());
    return out;
  }
};

TEST_F(WaypointSaveTest, AFullSaveKeepsThePathsAndADeterministicOneHasNone) {
  WaypointManager* manager = WaypointManager::current();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(Named(), nullptr);
  for (float z : {0.0f, 3000.0f}) {
    manager->newPath();
    for (float x : {0.0f, 1000.0f, 2000.0f}) manager->addPoint({x, 0, z});
    manager->endPath();
  }
  auto* patrol = new WaypointPath("Patrol");
  patrol->append(SobFactory::instance()->createWayPoint({5, 6, 7}));
  Named()->addPath(patrol);
  // The coordinates are copied out before the save, because the new game inside RoundTrip replaces
  // the paths they came from.
  const std::vector<std::vector<vector3>> drawn = Points(manager->getPaths());

  const std::vector<uint8_t> deterministic = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  // The string is built from the whole byte range, so zero bytes in the binary image do not cut
  // the search short.
  const std::string bytes(deterministic.begin(), deterministic.end());
  for (const char* token : {"WaypointPath", "WaypointManager", "PathList"})
    EXPECT_EQ(bytes.find(token), std::string::npos) << token;

  RoundTrip(ST_Normal);
  manager = WaypointManager::current();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(Points(manager->getPaths()), drawn);
  ASSERT_NE(Named(), nullptr);
  WaypointPath* restored = Named()->getPathByName("Patrol");
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->getPathPoints(), (std::vector<vector3>{{5, 6, 7}}));
  // The point's back pointer must lead to the restored path, not to the path that existed before
  // the load.
  EXPECT_EQ(restored->at(0)->pPath, restored);
  // Two drawn paths of three points and Patrol's single point make 2 * 3 + 1 = 7.
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Waypoint).size(), 7u);
}

// The manager and the named list delete the paths they list, and a path deletes its points: a
// damaged image naming other objects there, or a current point past the path's end, fails the
// load naming chunk and key, and the good image loads after.
TEST_F(WaypointSaveTest, PathsThatNameOtherObjectsOrPointsPastTheEndFailTheLoad) {
  WaypointManager* manager = WaypointManager::current();
  ASSERT_NE(manager, nullptr);
  manager->newPath();
  for (float x : {0.0f, 1000.0f, 2000.0f}) manager->addPoint({x, 0, 0});
  manager->endPath();
  auto* patrol = new WaypointPath("Patrol");
  patrol->append(SobFactory::instance()->createWayPoint({5, 6, 7}));
  Named()->addPath(patrol);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // The image uses this number for a real Waypoint, so a patched reference leads to an existing
  // object of the wrong class rather than to nothing.
  const uint32_t point = vr2test::IndexOf(image, "Waypoint");
  struct Case {
    const char* chunk;  // the text that opens the chunk
    const char* key;
    size_t skip;  // bytes of the record before the value (a list's count)
    uint32_t value;
    const char* failure;
  } cases[] = {
      {":WaypointManager:", "m_pathList:", 4, point, "the chunk WaypointManager lists a Waypoint as a path"},
      {":WaypointManager:", "m_pEditingPath:", 0, point, "the chunk WaypointManager names a Waypoint as a path"},
      {"m_aiPaths:PathList:", "m_pathList:", 4, point, "the chunk PathList lists a Waypoint as a path"},
      {"\n\rWaypointPath:", "currentIndex:", 0, 4, "a path's current point 4 is outside 0 to 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<uint8_t> patched = image;
    // The key is searched from the chunk's opening text onwards, because m_pathList: occurs in
    // both the manager's and the named list's chunk. For a list the four count bytes are stepped
    // over, so the patch lands on its first entry. The drawn path has three points and the message
    // still allows 3, so 4 is the smallest index refused.
    vr2test::Patch32(patched, vr2test::After(patched, c.key, vr2test::After(patched, c.chunk)) + c.skip,
                     c.value);
    // Each damaged image gets a new game, so whatever a failed load left behind cannot affect the
    // next case.
    NewGame();
    SaveGameData data(patched, SSWM_Binary, "paths.sav");
    vr2test::ReportCapture capture;
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find(c.failure), std::string::npos) << data.failure();
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "paths.sav");
  EXPECT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
}

}  // namespace
}  // namespace squadtest
