// The ping script functions in a Lua state of their own, over a world with squadron groups.

#include "game/sensors/pings/luaping.h"

#include <gtest/gtest.h>

#include <string>

#include "game/sensors/pings/pings.h"
#include "game/squadrons/sobgroup.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"
#include "support/report_capture.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// Runs the ping script functions as Lua text in a private state, then checks what they return,
// what they report and what PingManager holds. Setup goes from the group manager and its calls to
// a fresh universe with two player slots, then the ping templates, the ping manager and finally
// the script library; teardown removes the library before the manager it works on.
class LuaPingTest : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(SOBGroupManager::install());
    // Both call tables are read, filled and written back, so entries that others put there are
    // kept. This comes before the universe restarts, so the new world starts with the group calls
    // in place.
    WorldUpCalls world = worldUpCalls();
    PlayersUpCalls players = playersUpCalls();
    SOBGroupManager::fillUpCalls(world, players);
    setWorldUpCalls(world);
    setPlayersUpCalls(players);
    Universe::Shutdown();
    ASSERT_TRUE(Universe::Startup());
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2)));
    DefineFighter("Fighter", 3);
    m_dir.write("UI/Pings/Pings.lua", "templates = { objective = { maxGrowSize = 100 } }\n");
    ASSERT_TRUE(PingManager::Startup());
    luaPingLibraryInstall();
    state.RegisterDefaultLibs(LuaConfig::kLibBase);
    ASSERT_TRUE(state.RegisterLibrary(LuaPingLib::kName));
  }
  void TearDown() override {
    state.DeRegisterLibrary(LuaPingLib::kName);
    PingManager::Shutdown();
    SaveObjectRegistryInstall("SOBGroup", nullptr);
    SquadronTest::TearDown();
  }
  // Assigns the expression to the Lua global `result` and reads it back as an integer. The -1
  // start value keeps "nothing was read" apart from 0, which the add functions return when they
  // make no ping.
  int Result(const std::string& expression) {
    EXPECT_TRUE(state.RunString(("result = " + expression).c_str(), false)) << expression;
    int value = -1;
    state.GetInt("result", value);
    return value;
  }
  PingManager& pings() { return *PingManager::Instance(); }

  LuaConfig state{"pings"};
};

TEST_F(LuaPingTest, AGroupsShipsArePingedAndTheOperationsReachThePing) {
  SOBGroupManager& groups = *SOBGroupManager::ofWorld();
  SOBGroup* fleet = groups.addSOBGroup("Fleet");
  Squadron* wing = NewSquadron("Fighter", 0, 3);
  fleet->addSquadronToSOBGroup(wing);
  groups.addSOBGroup("Empty");

  // The id is asserted, not just expected, because the scripts below address the ping by a literal
  // 1.
  const int id = Result("Ping_AddSobGroup('Look', 'objective', 'Fleet')");
  ASSERT_EQ(id, 1);
  const PingBase& ping = *pings().pings().at(1);
  EXPECT_EQ(ping.getType(), PingBase::SelectionList);
  EXPECT_TRUE(ping.marks(wing->getShips()[0])) << "the list follows its first ship";
  EXPECT_EQ(ping.label(), L"Look");

  const LuaErrorCapture capture(state.GetState());
  // For index 4 the test asks only that the script runs without an error.
  ASSERT_TRUE(state.RunString("Ping_LabelVisible(1, 1) Ping_AddDescription(1, 3, 'last')"
                              " Ping_AddDescription(1, 4, 'none')",
                              false))
      << capture.Message();
  EXPECT_TRUE(ping.labelShown());
  EXPECT_EQ(ping.description(3), L"last");

  // An empty group must fail silently, so the check for no lines has to run before the calls that
  // do report.
  vr2test::ReportCapture report;
  EXPECT_EQ(Result("Ping_AddSobGroup('x', 'objective', 'Empty')"), 0) << "a group without ships";
  EXPECT_TRUE(report.lines().empty());
  EXPECT_EQ(Result("Ping_AddSobGroup('x', 'objective', 'Nowhere')"), 0);
  EXPECT_TRUE(report.contains("Ping_AddSobGroup: could not find sobgroup (Nowhere)"));
  EXPECT_EQ(Result("Ping_AddPoint('x', 'objective', 'Nowhere')"), 0);
  EXPECT_TRUE(report.contains("Ping_AddPoint: could not find volume (Nowhere)"));
  for (const char* call : {"Ping_Remove(0)", "Ping_LabelVisible(0, 0)", "Ping_AddDescription(0, 1, 'x')"}) {
    EXPECT_TRUE(state.RunString(call, false)) << call;
    // Cuts the call at its bracket: "Ping_Remove(0)" gives "Ping_Remove", the prefix of the
    // expected report.
    const std::string name = std::string(call).substr(0, std::string(call).find('('));
    EXPECT_TRUE(report.contains(name + ": invalid PingID")) << call;
  }
  // None of the failed adds left a ping behind.
  EXPECT_EQ(pings().pings().size(), 1u);
  // Id 7 was never handed out, and removing it must not stop the script. `ping` refers to the
  // removed entry, so it is not read after this.
  ASSERT_TRUE(state.RunString("Ping_Remove(1) Ping_Remove(7)", false));
  EXPECT_TRUE(pings().pings().empty());
}

}  // namespace
}  // namespace squadtest
