// Levels built into a running match on the bundled data: the bundled "TwinRocks" as a new
// game builds it, and small level files the test writes, run through the level manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/gamesettings.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "game/script/levels/levelcalls.h"
#include "game/script/levels/levelmanager.h"
#include "game/script/rules/gameruleslibrary.h"
#include "game/session/gameobj.h"
#include "game/ships/resource.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera/orbitcamera.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/report_capture.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

// Runs short headless matches and checks what the level manager puts into the world. The tests
// start a SimMatch from scenario(), stop if it did not start, and then read the global universe;
// most of them also write a small level through fixture() and load it into the match already
// running. Hooks given to setLevelCalls have to be in place before the load that calls them. The
// headless engine is shared by the whole suite, while the temp folder, the "fixture" alias and the
// hooks last for one test.
class LevelBuild : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SimMatch::startHeadless()); }
  static void TearDownTestSuite() { SimMatch::stopHeadless(); }
  // The alias and the hooks are global, so they would outlive the test object. A left-over alias
  // would make the next test's fixture() skip its own AddAlias and look in the folder of the test
  // before. This also runs after tests that never added the alias.
  void TearDown() override {
    FilePath::RemoveAlias("fixture", "levels");
    setLevelCalls({});
  }

  // A two-player match; on the bundled level when level is given.
  static Scenario scenario(const char* level = "") {
    Scenario s;
    s.level = level;
    s.steps = 4;
    // Only a match without a level names its two players here, one entry per player in both lists.
    // With a level the lists keep the defaults of Scenario.
    if (s.level.empty()) {
      s.races = {1, 2};
      s.resources = {-1, -1};
    }
    return s;
  }
  // The level file text at "fixture:<name>.level" for LevelManager::LoadLevel.
  std::string fixture(const std::string& name, const std::string& text) {
    m_levels.write(name + ".level", text);
    // The check takes a path, so "x" is only a filler name; no such file has to exist. The alias
    // is added on the first call of a test and reused by later ones, which matters to the test
    // that loads many levels in a loop.
    if (!FilePath::ContainsAlias("fixture:x"))
      FilePath::AddAlias("fixture", "levels", 10, FilePathHD::Create(m_levels.path().c_str(), SM_Read));
    return "fixture:" + name + ".level";
  }

  // The alias points into this folder. The test framework calls TearDown before it destroys the
  // members, so the alias is gone before the folder object is.
  vr2test::TempDir m_levels;
};

TEST_F(LevelBuild, TheBundledLevelBuildsItsAsteroidsPointsAndBounds) {
  const Scenario s = scenario("TwinRocks");
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  // The counts here are those of the bundled level file, so a change to that file's asteroids,
  // salvage or volumes has to be matched here. The save test further down repeats the 19.
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Asteroid).size(), 19u);
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Salvage).size(), 2u);
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Volume).size(), 3u);
  const Volume* start = FindAwakeVolume(*universe, "startpos1");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->getPosition(), vector3(0.0f, 0.0f, 9000.0f));
  EXPECT_EQ(universe->getWorldBoundsInner(), vector3(16000.0f, 6000.0f, 16000.0f));
  // The outer bounds follow the inner ones by the world's factor of 1.2.
  EXPECT_EQ(universe->getWorldBoundsOuter(), vector3(16000.0f * 1.2f, 6000.0f * 1.2f, 16000.0f * 1.2f));
  EXPECT_EQ(universe->playerCount(), 2u);
}

// The bundled rule set is the only one, so it is the default; its level folder lists the
// bundled levels under their digests with their player entries.
TEST_F(LevelBuild, TheBundledRulesAreTheDefaultAndListTheirLevels) {
  const Scenario s = scenario("TwinRocks");
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  const GameRulesLibrary* rules = GameRulesLibrary::Instance();
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->size(), 1u);
  MD5Hash fallback;
  ASSERT_TRUE(rules->GetDefaultRules(fallback));
  const MD5Hash* skirmish = rules->GetGuid("Skirmish");
  ASSERT_NE(skirmish, nullptr);
  EXPECT_EQ(fallback, *skirmish);

  LevelManager* levels = LevelManager::instance();
  ASSERT_NE(levels, nullptr);
  // Pairs of a level's name and the number by which GetLevel finds it.
  std::vector<std::pair<std::string, unsigned long>> listed;
  ASSERT_TRUE(levels->GetMultiplayerLevels(listed));
  struct Expected {
    const char* name;
    uint32_t players;
    std::vector<int32_t> races;
  };
  // Compared by position, so the order of the listing is checked too: by name, in lower case. The
  // list of races has one entry for each player the level takes.
  const Expected kExpected[] = {
      {"proving", 1, {1}}, {"quartet", 4, {1, 2, 1, 2}}, {"twinrocks", 2, {1, 2}}, {"veils", 2, {1, 2}}};
  // Has to stop the test on a mismatch, because the loop indexes kExpected with positions of the
  // listed levels.
  ASSERT_EQ(listed.size(), std::size(kExpected));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const Expected& expected = kExpected[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(listed[i].first, expected.name);
    const LevelDesc* level = levels->GetLevel(listed[i].second);
    ASSERT_NE(level, nullptr);
    // The digest is worked out again from the file on disk, so the stored one has to match the
    // level's present content. Looking the level up by that digest must then give the very same
    // object as looking it up by number, which is why the pointers are compared.
    uint8_t digest[MD5::DIGEST_SIZE];
    ASSERT_TRUE(MD5::GetFileMD5Hash(level->path, digest));
    EXPECT_EQ(level->md5, MD5Hash(digest));
    EXPECT_EQ(levels->GetLevel(level->md5), level);
    EXPECT_EQ(level->maxPlayers, expected.players);
    // Goes through the unused player slots as well. For "twinrocks" slots 0 and 1 hold races 1 and
    // 2 and have a name; from slot 2 on the race must be 0 and the name empty.
    for (std::size_t p = 0; p < LevelDesc::kPlayers; ++p) {
      EXPECT_EQ(level->players[p].raceID, p < expected.races.size() ? expected.races[p] : 0) << p;
      EXPECT_EQ(level->players[p].name[0] != L'\0', p < expected.races.size()) << p;
    }
  }
}

// Plays the level three times and records the sync value after each step. Equal lists mean equal
// worlds at every step, not only at the end, and an equal number of steps. The match is local to
// the loop body, so one is torn down before the next starts.
TEST_F(LevelBuild, TheSameLevelBuildsTheSameWorldAndASaveRestoresIt) {
  const Scenario s = scenario("TwinRocks");
  std::vector<uint32_t> first, second, resumed;
  for (std::vector<uint32_t>* run : {&first, &second, &resumed}) {
    SimMatch match(s, vr2test::RunDataPath());
    ASSERT_TRUE(match.started());
    while (!match.over()) {
      ASSERT_TRUE(match.step());
      run->push_back(GameObj::Instance()->SyncValue());
      // The third run is saved after the first step and restored, which runs only the
      // level's non-deterministic chunk.
      if (run == &resumed && match.played() == 1) {
        ASSERT_TRUE(match.saveAndReload());
      }
    }
    // The restore does not run the chunk that adds asteroids, so they have to come from the save.
    // A count of 0 would mean they were lost, and 38 that they were built a second time.
    if (run == &resumed) {
      EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Asteroid).size(), 19u);
    }
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, resumed);
}

TEST_F(LevelBuild, AsteroidsTakeTheResourcesSettingOfTheGame) {
  const Scenario s = scenario("TwinRocks");
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  // Has to come before the load, as the asteroid's amount is set from it when the level builds it.
  ASSERT_TRUE(GameSettings::Instance()->setSetting("resources", "0.5"));
  // The place at x = 31000 marks the new asteroid, so the search below can tell it from those of
  // the bundled level. A float holds 31000 exactly, so comparing with == works.
  const std::string path = fixture("Rich", "function DetermChunk()\n"
                                           "  addAsteroid(\"Asteroid_Grey\", { 31000, 0, 0 }, 100, 0, 0, 0, 1)\n"
                                           "end\n");
  ASSERT_TRUE(LevelManager::LoadLevel(path.c_str(), true));
  const Resource* rock = nullptr;
  // The list holds asteroids only, which the unchecked cast to Resource relies on.
  for (Sob* sob : universe->getAwakeSobsOfType(SobType::Asteroid))
    if (sob->getPosition().x == 31000.0f) rock = static_cast<const Resource*>(sob);
  ASSERT_NE(rock, nullptr);
  // The setting of 0.5 halves the amount of the asteroid's type: a type worth 1000 would give 500.
  EXPECT_EQ(rock->getResourceValue().whole(), rock->getStatic()->m_resourceValue / 2);
  EXPECT_TRUE(rock->canBeToppedUpByReactiveFleet());
}

// The first call turns { -100, 50, 100 } into inner bounds of 100, 50, 100 and, by the factor 1.2,
// outer bounds of 120, 60, 120. The second call moves the inner bounds to 400 but leaves the outer
// ones, which therefore end up smaller than the inner. The match is started without a level so
// that the first call here is the one that counts.
TEST_F(LevelBuild, BoundsAreAbsoluteAndTheOuterFollowsTheFirstInnerOnly) {
  const Scenario s = scenario();
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  const std::string path = fixture("Bounds", "function NonDetermChunk()\n"
                                             "  setWorldBoundsInner({ 0, 0, 0 }, { -100, 50, 100 })\n"
                                             "  setWorldBoundsInner({ 0, 0, 0 }, { 400, 400, 400 })\n"
                                             "end\n");
  ASSERT_TRUE(LevelManager::LoadLevel(path.c_str(), true));
  EXPECT_EQ(universe->getWorldBoundsInner(), vector3(400.0f, 400.0f, 400.0f));
  EXPECT_EQ(universe->getWorldBoundsOuter(), vector3(100.0f * 1.2f, 50.0f * 1.2f, 100.0f * 1.2f));
}

// Lets the hook, a lambda without captures, reach the list that is local to the running test. It
// has to be set before the level is loaded.
std::vector<std::pair<Squadron*, int>>* s_despawned = nullptr;

TEST_F(LevelBuild, SquadronsOutsideTheWorldCannotBeSelectedAndDespawnOnRequest) {
  const Scenario s = scenario();
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  std::vector<std::pair<Squadron*, int>> despawned;
  s_despawned = &despawned;
  LevelCalls calls;
  calls.orderDespawn = [](Squadron* squadron, int player) { s_despawned->emplace_back(squadron, player); };
  setLevelCalls(calls);
  // The inner bounds of 1000 give outer ones of 1200, so "Out" at x = 5000 lies beyond both and
  // "In" at the centre within both. Only "Out" has 1 as its last argument, the one that asks for
  // the despawn.
  const std::string path = fixture("Edge", "function NonDetermChunk()\n"
                                           "  setWorldBoundsInner({ 0, 0, 0 }, { 1000, 500, 1000 })\n"
                                           "end\n"
                                           "function DetermChunk()\n"
                                           "  addSquadron(\"In\", \"Tarn_Fighter\", { 0, 0, 0 }, 0, { 0, 0, 0 }, 1, 0)\n"
                                           "  addSquadron(\"Out\", \"Velic_Fighter\", { 5000, 0, 0 }, 1, { 0, 90, 0 }, 1, 1)\n"
                                           "end\n");
  ASSERT_TRUE(LevelManager::LoadLevel(path.c_str(), true));
  int inside = 0, outside = 0;
  for (Sob* ship : universe->getAwakeSobsOfType(SobType::Ship)) {
    // The limit lies well between the two squadrons at 0 and 5000, so a ship standing some way off
    // its squadron's place is still counted on the right side.
    const bool far = ship->getPosition().x > 2000.0f;
    (far ? outside : inside) += 1;
    // Checks both directions: ships outside must carry the flag and ships inside must not.
    EXPECT_EQ((ship->getLocalFlags() & Sob::LocalNotSelectable) != 0, far);
  }
  // Without these two checks the loop would also pass if one of the squadrons had made no ships.
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
  ASSERT_EQ(despawned.size(), 1u);
  EXPECT_EQ(despawned[0].first->getName(), "Out");
  EXPECT_EQ(despawned[0].second, 1);
  s_despawned = nullptr;
}

// Serves the addPath hook in the way s_despawned serves orderDespawn.
std::vector<std::pair<std::string, std::vector<vector3>>>* s_paths = nullptr;

TEST_F(LevelBuild, VolumesPathsAndCamerasJoinTheWorld) {
  const Scenario s = scenario();
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  std::vector<std::pair<std::string, std::vector<vector3>>> paths;
  s_paths = &paths;
  LevelCalls calls;
  calls.addPath = [](const char* name, const std::vector<vector3>& points) { s_paths->emplace_back(name, points); };
  setLevelCalls(calls);
  // The path shows how names are resolved: "a" finds the volume "A" whatever the case, "Nowhere"
  // is left out without failing the load, and nothing after the number 7 is taken. Only the places
  // of "A" and "B" remain.
  const std::string path = fixture("Route", "function DetermChunk()\n"
                                            "  addPoint(\"A\", { 1, 2, 3 }, { 0, 0, 0 })\n"
                                            "  addSphere(\"B\", { 40, 50, 60 }, 10)\n"
                                            "  addAxisAlignBox(\"C\", { 700, 800, 900 }, 20)\n"
                                            "  addPath(\"route\", \"a\", \"Nowhere\", \"B\", 7, \"C\")\n"
                                            "  addCamera(\"overview\", { 1, 2, 3 }, { 0, 500, -2000 })\n"
                                            "end\n");
  ASSERT_TRUE(LevelManager::LoadLevel(path.c_str(), true));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].first, "route");
  EXPECT_EQ(paths[0].second, (std::vector<vector3>{{1.0f, 2.0f, 3.0f}, {40.0f, 50.0f, 60.0f}}));
  // The box's place is its minimum corner.
  const Volume* box = FindAwakeVolume(*universe, "C");
  ASSERT_NE(box, nullptr);
  // The size of 20 is the full edge, so the box reaches 10 to each side of its centre: on x from
  // 690 to 710. That puts 709 just inside; with the size taken from the centre, the corner would
  // be at 680.
  EXPECT_EQ(box->getPosition(), vector3(690.0f, 790.0f, 890.0f));
  EXPECT_TRUE(box->Inside(vector3(709.0f, 800.0f, 900.0f)));
  // The camera joins the world's focus points, which the save holds.
  const std::vector<FocusPoint>* points = focusPoints(*universe);
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), 1u);
  EXPECT_EQ(points->front().name, "overview");
  EXPECT_EQ(points->front().position, vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(points->front().orientation, vector3(0.0f, 500.0f, -2000.0f));
  s_paths = nullptr;
}

// All cases are loaded into the same running match, so a load that fails must leave the manager
// able to take the next one. The test sets no hooks, which the cases with "Missing" in their name
// depend on.
TEST_F(LevelBuild, LevelsThatCannotBeBuiltFailTheirLoadWithTheirMessage) {
  const Scenario s = scenario();
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  struct Case {
    const char* name;
    const char* text;
    // Passed on as the second argument of LoadLevel: true for a new game, false for a restored
    // one.
    bool fresh;
    bool builds;
    // Part of a line that must be reported, also for a level that builds; when empty, the reports
    // are not checked.
    const char* message;
  };
  // In Lua 1/0 gives infinity and 0/0 gives NaN without an error, so such values do reach the
  // level calls. "Bare" shows that a level may leave out both chunk functions.
  const Case cases[] = {
      {"Bare", "maxPlayers = 2\n", true, true, ""},
      {"Unrunnable", "maxPlayers = = 2\n", true, false, "Error: Cannot load level file (fixture:Unrunnable.level)"},
      {"ChunkError", "function DetermChunk() noSuchFunction() end\n", true, false, "DetermChunk of level file"},
      {"PathName", "function DetermChunk() addPath(5, \"a\") end\n", true, false,
       "DtmLoad::addPath : Incorrect type for parameter"},
      {"InfiniteBounds", "function NonDetermChunk() setWorldBoundsInner({ 0, 0, 0 }, { 1/0, 1, 1 }) end\n", true, false,
       "setWorldBoundsInner: Invalid inner value, check .level file"},
      {"InfiniteCentre", "function NonDetermChunk() setWorldBoundsInner({ -1/0, 0, 0 }, { 1, 1, 1 }) end\n", true,
       false, "setWorldBoundsInner: Invalid centre value, check .level file"},
      {"NaNBounds", "function NonDetermChunk() setWorldBoundsInner({ 0, 0, 0 }, { 1, 0/0, 1 }) end\n", true, false,
       "setWorldBoundsInner: Invalid inner value, check .level file"},
      // Every number that places, turns or sizes what the level makes must be finite.
      {"NaNSquadron",
       "function DetermChunk() addSquadron(\"S\", \"Tarn_Fighter\", { 0, 0/0, 0 }, 0, { 0, 0, 0 }, 1, 0) end\n", true,
       false, "addSquadron: position is not a finite number (fixture:NaNSquadron.level)"},
      {"TurnedAsteroid", "function DetermChunk() addAsteroid(\"Asteroid\", { 0, 0, 0 }, 100, 0, 1/0, 0, 0) end\n", true,
       false, "addAsteroid: rotation is not a finite number (fixture:TurnedAsteroid.level)"},
      {"HugeSphere", "function DetermChunk() addSphere(\"s\", { 0, 0, 0 }, -1/0) end\n", true, false,
       "addSphere: radius is not a finite number (fixture:HugeSphere.level)"},
      {"OuterBounds", "function NonDetermChunk() setWorldBoundsOuter({ 0/0, 0, 0 }, { 1, 1, 1 }) end\n", true, false,
       "setWorldBoundsOuter: centre is not a finite number (fixture:OuterBounds.level)"},
      {"UnknownShip", "function DetermChunk() addSquadron(\"S\", \"No_Ship\", { 0, 0, 0 }, 0, { 0, 0, 0 }, 1, 0) end\n",
       true, false, "addSquadron: could not find ship type (No_Ship)"},
      {"MissingOwner", "function DetermChunk() addNebula(\"g\", \"n\", { 0, 0, 0 }, { 1, 1, 1, 1 }, 0, 10) end\n", true,
       false, "level needs LevelCalls.spawnNebula, which this build lacks"},
      {"MissingDespawn",
       "function DetermChunk() addSquadron(\"S\", \"Tarn_Fighter\", { 0, 0, 0 }, 0, { 0, 0, 0 }, 1, 1) end\n", true,
       false, "level needs LevelCalls.orderDespawn, which this build lacks"},
      // What only this copy sees may be missing: the level goes on.
      {"MissingLocal", "function NonDetermChunk() setFXWind({ 1, 0, 0 }) end\n", true, true,
       "LevelCalls.setFXWind: not in this build"},
      // A restored game runs only the non-deterministic chunk.
      {"Restored", "function DetermChunk() noSuchFunction() end\nfunction NonDetermChunk() end\n", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name becomes the file's name, and several expected messages quote it, so renaming
    // a case means changing its message too.
    const std::string path = fixture(c.name, c.text);
    // Made anew for each case, so a message reported by an earlier level cannot satisfy a later
    // one.
    vr2test::ReportCapture capture;
    EXPECT_EQ(LevelManager::LoadLevel(path.c_str(), c.fresh), c.builds);
    if (*c.message != '\0') {
      EXPECT_TRUE(capture.contains(c.message)) << testing::PrintToString(capture.lines());
    }
  }
}

}  // namespace
