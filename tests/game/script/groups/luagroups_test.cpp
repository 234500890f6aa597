// The named groups' weapon-fire watches as a script calls them: a watch is set between the
// first ships of two groups, marked when that ship fires the exact weapon at the other, read
// once, and refused for groups without ships or with unknown names.

#include "game/script/groups/luagroups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadronhold.h"
#include "game/weapons/weaponfireevent.h"
#include "game/weapons/weaponstatic.h"
#include "lua/luaconfig.h"
#include "tests/game/squadrons/squadron_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/save_image.h"

namespace squadtest {
namespace {

class GroupScripts : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(SOBGroupManager::install());
    WorldUpCalls world = worldUpCalls();
    PlayersUpCalls players = playersUpCalls();
    SOBGroupManager::fillUpCalls(world, players);
    weaponFireEventsFillUpCalls(world);
    setWorldUpCalls(world);
    setPlayersUpCalls(players);
    // A world made with its group manager and its list of watches.
    Universe::Shutdown();
    ASSERT_TRUE(Universe::Startup());
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2)));
    DefineFighter("Fighter");
    weaponFireEventsInstall();
    luaGroupLibrariesInstall();
    m_lua = std::make_unique<LuaConfig>("group scripts");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaTeamQueryLib::kName));
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaTeamActionsLib::kName));
  }
  void TearDown() override {
    m_lua.reset();
    SaveObjectRegistryInstall("SOBGroup", nullptr);
    SquadronTest::TearDown();
  }
  double Call(const char* call) {
    const std::string text = std::string("result = ") + call;
    EXPECT_TRUE(m_lua->RunString(text.c_str(), false)) << call;
    double value = -1;
    EXPECT_TRUE(m_lua->GetDouble("result", value)) << call;
    return value;
  }
  static SOBGroup* Group(const char* name, Squadron* squadron) {
    SOBGroup* group = SOBGroupManager::ofWorld()->addSOBGroup(name);
    if (squadron != nullptr) group->addSquadronToSOBGroup(squadron);
    return group;
  }

  std::unique_ptr<LuaConfig> m_lua;
};

TEST_F(GroupScripts, AWatchIsMarkedByItsOwnShotAndAnswersTrueOnce) {
  Squadron* a = NewSquadron("Fighter", 0, 2, "a");
  Squadron* b = NewSquadron("Fighter", 1, 1, "b");
  Squadron* c = NewSquadron("Fighter", 1, 1, "c");
  Group("A", a);
  Group("B", b);
  Group("C", c);
  EXPECT_EQ(Call("SobGroup_SetFiredAtSobGroup('A', 'B', 'Gun')"), 1.0);
  EXPECT_EQ(Call("SobGroup_SetFiredAtSobGroup('A', 'B', 'Gun')"), 1.0);  // the one watch kept
  EXPECT_EQ(Call("SobGroup_HasFiredAtSobGroup('A', 'B', 'Gun')"), 0.0);
  const WeaponStatic gun("Gun");
  const WeaponStatic other("gun");
  Sob* shooter = a->getShips()[0];
  wfMarkWeaponFireEvent(a->getShips()[1], b->getShips()[0], &gun);  // not the group's first ship
  wfMarkWeaponFireEvent(shooter, c->getShips()[0], &gun);           // another target
  wfMarkWeaponFireEvent(shooter, b->getShips()[0], &other);         // the name in another case
  EXPECT_EQ(Call("SobGroup_HasFiredAtSobGroup('A', 'B', 'Gun')"), 0.0);
  wfMarkWeaponFireEvent(shooter, b->getShips()[0], &gun);
  EXPECT_EQ(Call("SobGroup_HasFiredAtSobGroup('A', 'B', 'gun')"), 0.0);
  EXPECT_EQ(Call("SobGroup_HasFiredAtSobGroup('A', 'B', 'Gun')"), 1.0);
  // Read once: the watch is gone, so the next answer is false until a new watch is set.
  EXPECT_EQ(Call("SobGroup_HasFiredAtSobGroup('A', 'B', 'Gun')"), 0.0);
  EXPECT_TRUE(weaponFireEvents()->empty());
}

TEST_F(GroupScripts, GroupsWithoutShipsOrUnknownNamesAnswerFalse) {
  Squadron* a = NewSquadron("Fighter", 0, 1, "a");
  Group("A", a);
  Group("Empty", nullptr);
  struct Case {
    const char* call;
    const char* report;  ///< the unknown name reported; null: nothing reported
  };
  for (const Case& k : {Case{"SobGroup_SetFiredAtSobGroup('A', 'Empty', 'Gun')", nullptr},
                        Case{"SobGroup_SetFiredAtSobGroup('Empty', 'A', 'Gun')", nullptr},
                        Case{"SobGroup_HasFiredAtSobGroup('A', 'Empty', 'Gun')", nullptr},
                        Case{"SobGroup_SetFiredAtSobGroup('Lost', 'Gone', 'Gun')", "(Lost)"},
                        Case{"SobGroup_SetFiredAtSobGroup('A', 'Gone', 'Gun')", "(Gone)"},
                        Case{"SobGroup_HasFiredAtSobGroup('A', 'Gone', 'Gun')", "(Gone)"}}) {
    SCOPED_TRACE(k.call);
    vr2test::ReportCapture capture;
    EXPECT_EQ(Call(k.call), 0.0);
    if (k.report != nullptr)
      EXPECT_TRUE(capture.contains(std::string("SobGroup_SetFiredAtSobGroup: could not find sobgroup ") + k.report));
    else
      EXPECT_FALSE(capture.contains("could not find sobgroup"));
  }
  EXPECT_TRUE(weaponFireEvents()->empty());
}

// The watch is the world's: it lives in the save with its mark, and a restored game answers.
TEST_F(GroupScripts, AMarkedWatchSurvivesASaveAndRestore) {
  Squadron* a = NewSquadron("Fighter", 0, 1, "a");
  Squadron* b = NewSquadron("Fighter", 1, 1, "b");
  PlayerAt(0)->rouseSquadronOnly(a);
  PlayerAt(1)->rouseSquadronOnly(b);
  Group("A", a);
  Group("B", b);
  ASSERT_EQ(Call("SobGroup_SetFiredAtSobGroup('A', 'B', 'Gun')"), 1.0);
  const WeaponStatic gun("Gun");
  wfMarkWeaponFireEvent(a->getShips()[0], b->getShips()[0], &gun);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "watches.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_NE(weaponFireEvents(), nullptr);
  ASSERT_FALSE(weaponFireEvents()->empty());
  EXPECT_EQ(Call("SobGroup_HasFiredAtSobGroup('A', 'B', 'Gun')"), 1.0);
  EXPECT_EQ(Call("SobGroup_HasFiredAtSobGroup('A', 'B', 'Gun')"), 0.0);
}

// Where the nebulae and dust clouds hold a group's squadrons, asked of either kind through the
// same table of calls.
class EnvironmentScripts : public GroupScripts {
 protected:
  void SetUp() override {
    GroupScripts::SetUp();
    ShipsUpCalls ships = shipsUpCalls();
    squadronHoldFillUpCalls(ships);
    setShipsUpCalls(ships);
  }
  void TearDown() override {
    NebulaGroupManager::shutdown();
    DustCloudGroupManager::shutdown();
    GroupScripts::TearDown();
  }
  // Squadron s counts as inside the named nebula or dust-cloud group.
  static void Inside(bool nebula, const char* name, const Squadron* s) {
    NebulaGroupBase* group = nebula ? static_cast<NebulaGroupBase*>(NebulaGroupManager::instance()->findOrCreateGroup(name, nullptr))
                                    : DustCloudGroupManager::instance()->findOrCreateGroup(name, nullptr);
    group->addCollidingSquadron(s);
  }
};

TEST_F(EnvironmentScripts, NebulaeAndDustCloudsAnswerWhichSquadronsAreInsideThem) {
  for (const bool nebula : {true, false}) {
    const std::string kind = nebula ? "Nebula" : "DustCloud";
    SCOPED_TRACE(kind);
    // The world's groups of each round carry the kind's letter: '@' in a call stands for it.
    const std::string letter = kind.substr(0, 1);
    const auto named = [&](std::string text) {
      for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) text.replace(at, 1, letter);
      return text;
    };
    Squadron* in = NewSquadron("Fighter", 0, 1, "in");
    Squadron* out = NewSquadron("Fighter", 0, 1, "out");
    Squadron* enemy = NewSquadron("Fighter", 1, 1, "enemy");
    Squadron* asleep = NewSquadron("Fighter", 0, 1, "asleep");  // in a hold: never counts
    for (Squadron* awake : {in, out, enemy}) awake->rouseSquadronOnly();
    Inside(nebula, "Veil", in);
    Inside(nebula, "Veil", enemy);
    Inside(nebula, "Veil", asleep);
    Inside(nebula, "Haze", out);
    Group(named("In@").c_str(), in);
    Group(named("Both@").c_str(), in)->addSquadronToSOBGroup(out);
    Group(named("Asleep@").c_str(), asleep);
    SOBGroup* gathered = Group(named("Gathered@").c_str(), out);
    const std::string inside = "SobGroup_AreAnySquadronsInside" + kind, outside = "SobGroup_AreAnySquadronsOutside" + kind;
    struct Case {
      std::string call;
      double answer;
      const char* report;  ///< a line the call reports; null: none
    };
    const Case cases[] = {
        {inside + "('In@', 'Veil')", 1, nullptr},
        {inside + "('In@', ' Haze ,, Veil ')", 1, nullptr},
        {inside + "('In@', 'Haze')", 0, nullptr},
        {inside + "('Asleep@', 'Veil')", 0, nullptr},
        {inside + "('In@', 'Lost, Veil')", 1, ": could not find dustcloud/nebula (Lost)"},
        {inside + "('In@', '" + std::string(255, 'x') + ", Veil')", 0, ": Name of the dustcloud/nebula cannot exceed 254"},
        {inside + "('Gone', 'Veil')", 0, ": could not find sobgroup (Gone)"},
        {outside + "('Both@', 'Veil')", 1, nullptr},
        {outside + "('Both@', 'Veil,Haze')", 0, nullptr},
        {outside + "('In@', 'Veil')", 0, nullptr},
        {outside + "('Asleep@', 'Haze')", 0, nullptr},
        {outside + "('Gone', 'Veil')", 0, ": could not find sobgroup (Gone)"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.call.substr(0, 80));
      vr2test::ReportCapture capture;
      EXPECT_EQ(Call(named(c.call).c_str()), c.answer);
      if (c.report != nullptr) EXPECT_TRUE(capture.contains(c.report)) << ::testing::PrintToString(capture.lines());
      else EXPECT_TRUE(capture.lines().empty()) << ::testing::PrintToString(capture.lines());
    }
    // The player's squadrons inside are added to the group, which keeps what it held.
    const std::string get = "SobGroup_GetSquadronsInside" + kind;
    ASSERT_TRUE(m_lua->RunString(named(get + "('Gathered@', 'Veil', 0)").c_str(), false));
    EXPECT_EQ(gathered->getSquadrons().size(), 3u);
    EXPECT_TRUE(gathered->findSquadron(out));
    EXPECT_TRUE(gathered->findSquadron(in));
    EXPECT_FALSE(gathered->findSquadron(enemy));
    vr2test::ReportCapture capture;
    ASSERT_TRUE(m_lua->RunString(named(get + "('Gathered@', 'Veil ', 1)").c_str(), false));  // exact names only
    EXPECT_TRUE(capture.contains(get + ": could not find " + (nebula ? "nebula" : "DustCloud") + " (Veil )"));
    ASSERT_TRUE(m_lua->RunString((get + "('Gone', 'Veil', 1)").c_str(), false));
    EXPECT_TRUE(capture.contains(get + ": could not find sobgroup (Gone)"));
    EXPECT_EQ(gathered->getSquadrons().size(), 3u);
  }
}

}  // namespace
}  // namespace squadtest
