/*
 * Loads small Lua build files into a player's BuildManager and checks which entries become build
 * items, how they are ordered and when their dependencies are met. The types named in the files
 * come from the fixture's table, so an entry loads only if SetUp() has a row of that name and
 * kind. Errors are read from a report capture, and refused entries leave the others in place. Two
 * tests go on to restrict items and to check subsystem room against a fake ship.
 */
#include "game/players/buildrules.h"

#include <gtest/gtest.h>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/player.h"
#include "base/cmdline.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "tests/game/players/build_fixture.h"
#include "tests/game/players/players_fixture.h"

namespace {

using vr2test::BuildTypeDef;
using vr2test::BuildWorld;
using vr2test::FakeShip;

// Fixture with a table of good and deliberately unusable types, and one player who owns the loaded
// items.
class BuildRules : public vr2test::PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    BuildWorld::install();
    ASSERT_TRUE(FilePath::AddAlias("temp", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    BuildWorld::types()["SCOUT"] = BuildTypeDef{SobType::Ship, 50, 5, 0, 0, 0, 0};
    BuildWorld::types()["FRIGATE"] = BuildTypeDef{SobType::Ship, 500, 40, 0, -1, 0, 0};
    BuildWorld::types()["IONTURRET"] = BuildTypeDef{SobType::SubSystem, 200, 20, 0, -1, 0, 7};
    // A build time of 0 gives no cost per second, as the cost would be divided by zero.
    BuildWorld::types()["SLOW"] = BuildTypeDef{SobType::Ship, 10, 0, 0, -1, 0, 0};
    // 2097152 is 2^21. Times the 1024 of the fixed-point amounts it is 2^31, one past the largest
    // signed 32-bit value.
    BuildWorld::types()["DEAR"] = BuildTypeDef{SobType::Ship, 2097152, 10, 0, -1, 0, 0};
    // Display family 0 has the parameter 2. SCOUT is in that family and the other types are in
    // none.
    BuildWorld::displayNumParams()[0] = 2;
  }
  void TearDown() override {
    FilePath::RemoveAllAliases();
    BuildWorld::uninstall();
    PlayersTest::TearDown();
  }

  // Loads text as the build file into the player's table.
  bool load(const std::string& text) {
    // Each call overwrites the same file, so a test can load several texts in turn. The result is
    // false as soon as one entry is refused, even if others were loaded.
    m_dir.write("build.lua", text);
    return m_player.getBuildManager()->LoadScripts("temp:build.lua");
  }
  static uint32_t id(const char* name) { return BuildWorld::idOf(name); }

  vr2test::TempDir m_dir;
  Player m_player{0, 0};
};

TEST_F(BuildRules, EntriesLoadInOrderWithFamiliesAndDisplayPriority) {
  ASSERT_TRUE(load("build = {\n"
                   " { Type = 0, ThingToBuild = 'Scout', DisplayPriority = 5, RequiredResearch = 'Engines' },\n"
                   " { Type = 0, ThingToBuild = 'Frigate', DisplayPriority = 5 },\n"
                   " { Type = 1, ThingToBuild = 'IonTurret', RequiredShipSubSystems = 'Bay' },\n"
                   "}\n"));
  const auto& items = m_player.getBuildManager()->getBuildData();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->m_Name, "Scout");
  EXPECT_EQ(items[0]->m_typeid, id("SCOUT"));
  // The family puts its items in a band of their own, and the entry's own priority of 5 orders
  // them inside it.
  EXPECT_EQ(items[0]->m_nDisplayPriority, 20006) << "numParam 2 x 10000 + 1 + 5";
  EXPECT_EQ(items[0]->m_displayFamilyIndex, 0);
  EXPECT_EQ(items[0]->m_pPlayer, &m_player);
  EXPECT_EQ(items[1]->m_nDisplayPriority, 5) << "no display family";
  EXPECT_EQ(items[2]->m_TypeToBuild, BT_SubSystem);
  // Generic types belong to subsystems only: the turret takes 7 from its row, while a ship has 0.
  EXPECT_EQ(items[2]->m_genericSubSystemType, 7u);
  EXPECT_EQ(items[1]->m_genericSubSystemType, 0u);
  EXPECT_FALSE(items[0]->allDependenciesMet(nullptr)) << "Engines is not researched";
  // Nothing is reloaded here; the prerequisites are evaluated again at each call, so finished
  // research counts at once.
  BuildWorld::researchDone().insert(BuildWorld::researchId("Engines"));
  EXPECT_TRUE(items[0]->allDependenciesMet(nullptr));
}

TEST_F(BuildRules, NoBuildOptionOffersNothing) {
  const char* argv[] = {"vr2", "-nobuild"};
  // The command line is shared by the whole program, so it is set back to a plain one below before
  // later tests load build files.
  CmdLine::Setup(2, argv);
  // Skipping the file under this option counts as success, not as a failed load.
  EXPECT_TRUE(load("build = { { Type = 0, ThingToBuild = 'Scout' } }\n"));
  const char* plain[] = {"vr2"};
  CmdLine::Setup(1, plain);
  EXPECT_TRUE(m_player.getBuildManager()->getBuildData().empty());
}

TEST_F(BuildRules, BadEntriesAreRefusedByNameAndTheRestLoad) {
  struct Case {
    const char* entry;
    const char* message;
  };
  // Each entry breaks one rule: a missing or mistyped field, an unbalanced expression, an unknown
  // type, a type of the wrong kind, a time or cost out of range, or something that is no table.
  const Case cases[] = {
      {"{ ThingToBuild = 'Frigate' }", "Error: build entry (2) of (temp:build.lua) has no \"Type\""},
      {"{ Type = 0, ThingToBuild = 'Frigate', RequiredResearch = 'A)' }",
       "Error: prerequisite expression (A)) closes more groups than it opens in build entry (2)"},
      {"{ Type = 0, ThingToBuild = 'Nowhere' }", "Error: could not find static data for build data (Nowhere)"},
      {"{ Type = 1, ThingToBuild = 'Frigate' }", "Error: could not find static data for build data (Frigate)"},
      {"{ Type = 0, ThingToBuild = 'Slow' }", "Error: build type (Slow) has a build time of 0"},
      {"{ Type = 0, ThingToBuild = 'Dear' }", "Error: build type (Dear) has a build cost of 2097152"},
      {"{ Type = 'ship', ThingToBuild = 'Frigate' }", "Error: build entry (2) of (temp:build.lua): \"Type\" is no number"},
      {"'Frigate'", "Error: build entry (2) of (temp:build.lua) is no table"},
  };
  for (const Case& c : cases) {
    // A new player for each case, so items from the case before cannot add to the count.
    Player player(1, 0);
    vr2test::ReportCapture report;
    // The bad entry stands between two good ones. That makes it entry 2 in the messages, and
    // Frigate loading after it shows that reading goes on.
    m_dir.write("build.lua", std::string("build = { { Type = 0, ThingToBuild = 'Scout' }, ") + c.entry +
                                 ", { Type = 0, ThingToBuild = 'Frigate' } }\n");
    EXPECT_FALSE(player.getBuildManager()->LoadScripts("temp:build.lua")) << c.entry;
    EXPECT_TRUE(report.contains(c.message)) << c.entry;
    const auto& items = player.getBuildManager()->getBuildData();
    ASSERT_EQ(items.size(), 2u) << c.entry;
    EXPECT_EQ(items[0]->m_Name, "Scout");
    EXPECT_EQ(items[1]->m_Name, "Frigate");
  }
  vr2test::ReportCapture report;
  EXPECT_FALSE(m_player.getBuildManager()->LoadScripts("temp:missing.lua"));
  EXPECT_TRUE(report.contains("Error: loading build file (temp:missing.lua)"));
  EXPECT_TRUE(load("other = 1\n")) << "a file without \"build\" gives an empty table";
  EXPECT_TRUE(m_player.getBuildManager()->getBuildData().empty());
}

TEST_F(BuildRules, RestrictingAndGivingBackMovesTheItemToTheEnd) {
  ASSERT_TRUE(load("build = { { Type = 0, ThingToBuild = 'Scout' }, { Type = 0, ThingToBuild = 'Frigate' } }\n"));
  BuildManager& manager = *m_player.getBuildManager();
  BuildData* scout = manager.GetBuildData(id("SCOUT"));
  ASSERT_NE(scout, nullptr);
  // The first call takes the item out of the list and the second finds nothing to take, hence
  // false. Unrestrict() answers in the same way.
  EXPECT_TRUE(manager.Restrict(id("SCOUT")));
  EXPECT_FALSE(manager.Restrict(id("SCOUT")));
  EXPECT_EQ(manager.GetBuildData(id("SCOUT")), nullptr);
  EXPECT_TRUE(manager.IsRestricted(id("SCOUT")));
  EXPECT_FALSE(manager.canBuild(scout));
  EXPECT_TRUE(manager.Unrestrict(id("SCOUT")));
  EXPECT_FALSE(manager.Unrestrict(id("SCOUT")));
  ASSERT_EQ(manager.getBuildData().size(), 2u);
  EXPECT_EQ(manager.getBuildData()[0]->m_Name, "Frigate");
  // The same object comes back, so the pointer taken before the restriction is still good. Only
  // its place changes, from first to last.
  EXPECT_EQ(manager.getBuildData()[1].get(), scout);
}

TEST_F(BuildRules, SubSystemItemsNeedRoomAndNoFittedSubSystemOfTheirGenericType) {
  ASSERT_TRUE(load("build = { { Type = 1, ThingToBuild = 'IonTurret' } }\n"));
  const BuildData& turret = *m_player.getBuildManager()->getBuildData()[0];
  FakeShip ship;
  EXPECT_FALSE(turret.allDependenciesMet(ship.ship())) << "no free hardpoint";
  // An empty hardpoint list refuses the turret; one that takes its type id is enough.
  ship.freeHardpoints.push_back({id("IONTURRET")});
  EXPECT_TRUE(turret.allDependenciesMet(ship.ship()));
  // Generic type 7 is the turret's own, so one fitted subsystem of that type blocks it even though
  // the hardpoint is still free.
  ship.fittedGeneric[7] = 1;
  EXPECT_FALSE(turret.allDependenciesMet(ship.ship()));
  // This variant leaves out the check for a fitted subsystem, so the same ship passes.
  EXPECT_TRUE(turret.allDependenciesMetNoBuild(ship.ship()));
  EXPECT_TRUE(turret.allDependenciesMet(nullptr)) << "without a ship only the prerequisites count";
}

}  // namespace
