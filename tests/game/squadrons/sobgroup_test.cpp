// Named squadron groups: names, finding squadrons by name, run-time groups, squadrons that die
// or change owner, and the groups' save.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/players/alliance.h"
#include "game/players/player.h"
#include "game/squadrons/sobgroup.h"
#include "tests/game/squadrons/squadron_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/save_image.h"

namespace squadtest {
namespace {

class SOBGroupTest : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(SOBGroupManager::install());
    WorldUpCalls world = worldUpCalls();
    PlayersUpCalls players = playersUpCalls();
    SOBGroupManager::fillUpCalls(world, players);
    setWorldUpCalls(world);
    setPlayersUpCalls(players);
    // A world made with the hooks in place: its manager, and the players' ships groups.
    Universe::Shutdown();
    ASSERT_TRUE(Universe::Startup());
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2)));
    DefineFighter("Fighter");
  }
  void TearDown() override {
    SaveObjectRegistryInstall("SOBGroup", nullptr);
    SquadronTest::TearDown();
  }
  static SOBGroupManager& groups() { return *SOBGroupManager::ofWorld(); }
};

TEST_F(SOBGroupTest, NamesAreExactAndRunTimeNamesCount) {
  SOBGroup* fleet = groups().addSOBGroup("Fleet");
  EXPECT_EQ(groups().addSOBGroup("Fleet"), fleet);
  EXPECT_NE(groups().addSOBGroup("fleet"), fleet);
  EXPECT_EQ(groups().getSOBGroup("FLEET"), nullptr);
  SOBGroup* first = groups().createRunTimeSOBGroup();
  SOBGroup* second = groups().createRunTimeSOBGroup();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->getName(), "rtsob0");
  EXPECT_EQ(second->getName(), "rtsob1");
  // A script took the next name: that number is used up and answers none.
  groups().addSOBGroup("rtsob2");
  EXPECT_EQ(groups().createRunTimeSOBGroup(), nullptr);
  ASSERT_NE(groups().createRunTimeSOBGroup(), nullptr);
  EXPECT_NE(groups().getSOBGroup("rtsob3"), nullptr);
}

TEST_F(SOBGroupTest, SquadronsByNameIgnoreCaseAndTakeTheLowestId) {
  NewSquadron("Fighter", 0, 0, "Other");
  Squadron* first = NewSquadron("Fighter", 0, 0, "Fleet1");
  NewSquadron("Fighter", 1, 0, "fleet1");
  SOBGroup* group = groups().addSOBGroup("g");
  group->addSquadronToSOBGroup("FLEET1");
  ASSERT_EQ(group->getSquadrons().size(), 1u);
  EXPECT_EQ(group->getSquadrons()[0], first);
  vr2test::ReportCapture capture;
  group->addSquadronToSOBGroup("nobody");
  EXPECT_TRUE(capture.contains("Warning: addSquadronToSOBGroup could not find squadron (nobody)"));
  EXPECT_EQ(group->getSquadrons().size(), 1u);
}

TEST_F(SOBGroupTest, PositionOrientationAndPlayer) {
  SOBGroup* group = groups().addSOBGroup("g");
  EXPECT_EQ(group->getPlayerIndex(), -1);
  EXPECT_EQ(group->getPosition(), vector3(0.0f, 0.0f, 0.0f));
  Squadron* a = NewSquadron("Fighter", 1, 0, "a");
  Squadron* b = NewSquadron("Fighter", 0, 0, "b");
  group->addSquadronToSOBGroup(a);
  group->addSquadronToSOBGroup(a);
  group->addSquadronToSOBGroup(static_cast<Squadron*>(nullptr));
  EXPECT_EQ(group->getSquadrons().size(), 1u);
  matrix3 one;
  group->getOrientation(one);
  EXPECT_EQ(one, a->getOrientationDtrm());
  group->addSquadronToSOBGroup(b);
  matrix3 two;
  group->getOrientation(two);
  EXPECT_EQ(two, matrix3{});
  EXPECT_EQ(group->getPlayerIndex(), 1);
  const vector3 mean = (a->getPositionDtrm() + b->getPositionDtrm()) * 0.5f;
  EXPECT_EQ(group->getPosition(), mean);
  // Merging: push_back skips what is present, push_back_no_find does not look.
  SOBGroup* other = groups().addSOBGroup("h");
  other->addSquadronToSOBGroup(b);
  other->push_back(group);
  EXPECT_EQ(other->getSquadrons().size(), 2u);
  EXPECT_EQ(other->getSquadrons()[1], a);
}

TEST_F(SOBGroupTest, DyingAndTransferredSquadronsLeaveGroupsAsTheirFlagsSay) {
  Squadron* dying = NewSquadron("Fighter", 0, 0, "dying");
  Squadron* given = NewSquadron("Fighter", 0, 0, "given");
  SOBGroup* lets = groups().addSOBGroup("lets");
  SOBGroup* keeps = groups().addSOBGroup("keeps");
  keeps->setSwitchOwnerFlag(false);
  for (SOBGroup* group : {lets, keeps}) {
    group->addSquadronToSOBGroup(dying);
    group->addSquadronToSOBGroup(given);
  }
  SOBGroup* ships0 = groups().getSOBGroup("Player_Ships0");
  ASSERT_NE(ships0, nullptr);
  PlayerAt(0)->rouseSquadronOnly(given);
  EXPECT_TRUE(ships0->findSquadron(given));

  PlayerAt(0)->transferOneOfOurSquadronsTo(given, PlayerAt(1));
  EXPECT_FALSE(lets->findSquadron(given));
  EXPECT_TRUE(keeps->findSquadron(given));
  EXPECT_FALSE(ships0->findSquadron(given));  // it left player 0's own list, not by the rule
  EXPECT_TRUE(groups().getSOBGroup("Player_Ships1")->findSquadron(given));
  groups().removeSwitchOwnerSquadron(given);
  EXPECT_TRUE(groups().getSOBGroup("Player_Ships1")->findSquadron(given));

  for (Sob* ship : std::vector<Sob*>(dying->getShips().begin(), dying->getShips().end())) delete ship;
  for (SOBGroup* group : {lets, keeps}) EXPECT_FALSE(group->findSquadron(dying));
}

TEST_F(SOBGroupTest, SavedGamesHoldOwnedGroupsInNameOrder) {
  Squadron* squadron = NewSquadron("Fighter", 0, 0, "wing");
  PlayerAt(0)->rouseSquadronOnly(squadron);
  for (const char* name : {"zeta", "alpha", "Mid"}) groups().addSOBGroup(name)->addSquadronToSOBGroup(squadron);
  groups().getSOBGroup("alpha")->setSwitchOwnerFlag(false);
  groups().createRunTimeSOBGroup();
  groups().createRunTimeSOBGroup();
  const auto id = squadron->getID();  // the squadron goes with the old game
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "groups.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_NE(SOBGroupManager::ofWorld(), nullptr);
  // Three owned groups, two run-time ones and the players' ships groups again.
  EXPECT_EQ(groups().size(), 7u);
  const Squadron* loaded = universe->findSquadron(id);
  for (const char* name : {"zeta", "alpha", "Mid"}) {
    SOBGroup* group = groups().getSOBGroup(name);
    ASSERT_NE(group, nullptr) << name;
    EXPECT_TRUE(group->findSquadron(loaded));
    EXPECT_FALSE(group->isPlayerGroup());
  }
  EXPECT_FALSE(groups().getSOBGroup("alpha")->getSwitchOwnerFlag());
  SOBGroup* ships0 = groups().getSOBGroup("Player_Ships0");
  ASSERT_NE(ships0, nullptr);
  EXPECT_TRUE(ships0->findSquadron(loaded));
  ASSERT_NE(groups().createRunTimeSOBGroup(), nullptr);
  EXPECT_NE(groups().getSOBGroup("rtsob2"), nullptr);
  // The manager's entries come in name order (byte order), not the hash map's: somewhere the
  // names follow each other closely in that order.
  const std::string bytes(image.begin(), image.end());
  bool inOrder = false;
  for (size_t at = bytes.find("Mid"); at != std::string::npos && !inOrder; at = bytes.find("Mid", at + 1)) {
    size_t last = at;
    inOrder = true;
    for (const char* next : {"alpha", "rtsob0", "rtsob1", "zeta"}) {
      const size_t found = bytes.find(next, last);
      inOrder = inOrder && found != std::string::npos && found - last < 64;
      last = found;
    }
  }
  EXPECT_TRUE(inOrder);
}

// The manager deletes every group it lists: an image that lists one group under two names fails
// its load, and the good image loads after it.
TEST_F(SOBGroupTest, AGroupListedUnderTwoNamesFailsTheLoad) {
  for (const char* name : {"alpha", "beta"}) groups().addSOBGroup(name);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  // Each entry of the list is a name, its end and the group's reference.
  const size_t list = vr2test::After(image, "m_SOBGroups:");
  const size_t alpha = vr2test::After(image, "alpha", list) + 1;
  std::vector<uint8_t> damaged = image;
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(alpha), 4,
              damaged.begin() + static_cast<std::ptrdiff_t>(vr2test::After(image, "beta", list) + 1));
  NewGame();
  {
    SaveGameData data(damaged, SSWM_Binary, "groups.sav");
    vr2test::ReportCapture capture;
    EXPECT_FALSE(vr2test::LoadGameImage(data));
    EXPECT_NE(data.failure().find("one group is listed as alpha and as beta"), std::string::npos) << data.failure();
    EXPECT_EQ(data.failurePlace(), "the chunk SOBGroupManager, key m_SOBGroups");
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "groups.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  EXPECT_NE(groups().getSOBGroup("beta"), nullptr);
}

}  // namespace
}  // namespace squadtest
