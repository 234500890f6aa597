// The game switches of "luagamemisc" as a script of a running match calls them: the numbers
// the library sets, the tactical overlay's flags, the camera's pan keys, the mission's end,
// the build and research dependencies, alliance and pause orders, the computer taking over the
// local player outside networked games, and the message of every call with wrong arguments.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/gamesettings.h"
#include "game/players/prerequisites.h"
#include "game/script/gameio/luagameio.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/session/upcalls.h"
#include "game/view/camera/cameratuning.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "tests/game/session/running_match.h"

namespace vr2test {
namespace {

// Runs the library's calls as script text and checks what they change: the match, the overlay, the
// camera's keys, the dependency switch or the orders sent. For orders, Catch puts a sink in place
// of the normal sending, which notes each order as a Sent in the list behind sent(). A test starts
// its match first and calls Catch after it, so the start itself adds nothing to the list. The
// sink, the overlay, the camera tuning and the dependency switch outlive a test, so TearDown puts
// them back.
struct Sent {
  OrderType type;
  int player;
  // Filled for alliance orders only. They stay 0 for others, so an expected pause can be written
  // as {OT_Pause, 0}.
  uint32_t other = 0, action = 0;
  bool operator==(const Sent&) const = default;
};

// The sink captures nothing, so the list it fills has to be reachable without the fixture.
std::vector<Sent>& sent() {
  static std::vector<Sent> s_sent;
  return s_sent;
}

class GameMiscScripts : public RunningMatch {
 protected:
  void SetUp() override {
    RunningMatch::SetUp();
    gameIOLibrariesInstall();
    m_lua = std::make_unique<LuaConfig>("game switches");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaGameMiscLib::kName));
    sent().clear();
  }
  void TearDown() override {
    // The sink goes before the match does, so orders sent while the match comes down are not
    // noted.
    SendersSetSink(nullptr);
    DependencyData::s_dependenciesAlwaysTrue = false;
    TacticalOverlay::destroy();
    CameraTuning::shutdown();
    m_lua.reset();
    RunningMatch::TearDown();
  }
  void Script(const char* text) { ASSERT_TRUE(m_lua->RunString(text, false)) << text; }
  static void Catch() {
    SendersSetSink([](std::unique_ptr<Order> order) {
      // The order belongs to the sink and dies when it returns, so the values needed are copied
      // out instead of keeping a pointer.
      Sent s{order->getType(), order->getPlayer()};
      if (const auto* alliance = dynamic_cast<const AllianceOrder*>(order.get())) {
        s.other = alliance->m_other;
        s.action = alliance->m_action;
      }
      sent().push_back(s);
    });
  }

  std::unique_ptr<LuaConfig> m_lua;
};

TEST_F(GameMiscScripts, TheLibrarySetsItsNumbersAndTheOverlayFlagsFollowThem) {
  const struct {
    const char* name;
    // The gr_ and TO_ values are bits that a script adds into a mask, as gr_all = 1 + 2 + 4 = 7.
    // The PS_ values are plain indices from 0 to 5.
    double value;
  } numbers[] = {
      {"gr_skirmish", 1},        {"gr_campaign", 2},     {"gr_multiplayer", 4},        {"gr_all", 7},
      {"TO_SphereModifiers", 1}, {"TO_DistantTOs", 4},   {"TO_Friendly", 8},           {"TO_Enemy", 16},
      {"TO_Resources", 32},      {"TO_NoATIAtAll", 64},  {"TO_RallyPointsAll", 2048}, {"PS_Up", 0},
      {"PS_ModDown", 5},
  };
  for (const auto& n : numbers) {
    double value = -1.0;
    EXPECT_TRUE(m_lua->GetDouble(n.name, value)) << n.name;
    EXPECT_EQ(value, n.value) << n.name;
  }
  Script("SetTOSettings(TO_Friendly + TO_Enemy + TO_Resources + TO_NoATIAtAll)");
  EXPECT_EQ(TacticalOverlay::i()->m_settings, 8u + 16u + 32u + 64u);
  // The mask was 8 + 16 + 32 + 64 = 120. Clearing 8 + 16 takes out just those bits and leaves 96.
  Script("ClearTOSettings(TO_Friendly + TO_Enemy)");
  EXPECT_EQ(TacticalOverlay::i()->m_settings, 32u + 64u);
}

TEST_F(GameMiscScripts, APanCommandPressesOrReleasesOneOfTheSixDirections) {
  Script("Camera_PanCmd(0, PS_Left)");  // no tuning yet: nothing to press
  CameraTuning::startup();
  const CameraTuning& tuning = *CameraTuning::i();
  const struct {
    const char* script;
    // The state of all six directions after the script. Keys stay down from one case to the next:
    // PS_Left (index 2) pressed in the first is still down in the second and goes up in the third,
    // where the first argument is 1 for release. The last case passes 6 and -1, both outside 0 to
    // 5, and changes nothing.
    std::vector<bool> down;
  } cases[] = {
      {"Camera_PanCmd(0, PS_Left)", {false, false, true, false, false, false}},
      {"Camera_PanCmd(0, PS_ModDown)", {false, false, true, false, false, true}},
      {"Camera_PanCmd(1, PS_Left)", {false, false, false, false, false, true}},
      {"Camera_PanCmd(0, 6) Camera_PanCmd(0, -1)", {false, false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    Script(c.script);
    std::vector<bool> down;
    for (int d = 0; d < CameraTuning::kPanStates; ++d) down.push_back(tuning.IsStateDown(d));
    EXPECT_EQ(down, c.down) << c.script;
  }
}

TEST_F(GameMiscScripts, WinLoseAndUnlockSetTheMatchesSwitches) {
  GameObj& game = Start();
  Script("winLose(0)");
  EXPECT_FALSE(game.getWinLose());
  Script("unlock(1)");
  EXPECT_TRUE(DependencyData::s_dependenciesAlwaysTrue);
  Script("unlock(0) lose()");
  EXPECT_FALSE(DependencyData::s_dependenciesAlwaysTrue);
  EXPECT_TRUE(game.isGameOver());
  EXPECT_FALSE(game.getSuccess());
  // The match is already over and lost here, yet win() still turns its result into a success.
  Script("winLose(1) win()");
  EXPECT_TRUE(game.getWinLose());
  EXPECT_TRUE(game.getSuccess());
}

TEST_F(GameMiscScripts, AlliancesAndPauseAreSentAsOrders) {
  Start();
  Catch();
  const struct {
    const char* script;
    // The orders expected, in the order sent. setAlliance sends one from each player to the other,
    // while breakAlliance and sharedVision send one from the first player only. The last number is
    // the action: 0 allies, 1 breaks, 2 shares vision and 3 stops sharing it.
    std::vector<Sent> orders;
  } cases[] = {
      {"setAlliance(0, 1)", {{OT_Alliance, 0, 1, 0}, {OT_Alliance, 1, 0, 0}}},
      {"breakAlliance(1, 0)", {{OT_Alliance, 1, 0, 1}}},
      {"sharedVision(0, 1, 1)", {{OT_Alliance, 0, 1, 2}}},
      {"sharedVision(0, 1, 0)", {{OT_Alliance, 0, 1, 3}}},
      {"proposeAlliance('$1234')", {}},
      {"_pause(1)", {{OT_Pause, 0}}},
      {"_pause(0)", {{OT_Unpause, 0}}},
  };
  for (const auto& c : cases) {
    sent().clear();
    Script(c.script);
    EXPECT_EQ(sent(), c.orders) << c.script;
  }
}

std::vector<int>& cpuAskedFor() {
  static std::vector<int> s_players;
  return s_players;
}

// The computer takes over the local player in a skirmish, never in a networked game.
TEST_F(GameMiscScripts, LocalPlayerToCpuOnlyOutsideNetworkedGames) {
  // Starts from a copy of the calls in use, so all but makeCpuPlayer keep working.
  SessionUpCalls calls = sessionUpCalls();
  calls.makeCpuPlayer = [](int player) -> CpuPlayer* {
    cpuAskedFor().push_back(player);
    return nullptr;
  };
  setSessionUpCalls(calls);
  cpuAskedFor().clear();
  // Rubric 3 is the networked game and 2 is not. Two matches run, but the list must end with a
  // single request, for player 0.
  for (const int rubric : {3, 2}) {
    GameSettings::Instance()->setGameRubric(rubric);
    GameObj& game = Start();
    Script("LocalPlayerToCpu(0)");
    game.ExitGame();
  }
  EXPECT_EQ(cpuAskedFor(), std::vector<int>{0});
}

TEST_F(GameMiscScripts, CallsWithWrongArgumentsFailWithAMessageNamingTheFunction) {
  // With a match running, a call that got past its argument check would have something to act on.
  GameObj& game = Start();
  Catch();
  const struct {
    const char* script;
    // Arguments are numbered from 1, and an explicit nil counts as one: sharedVision(0, 1) has the
    // wrong number of them, while sharedVision(0, 1, nil) has a third of the wrong type.
    const char* message;
  } cases[] = {
      {"win(1)", "[win]: invalid number of arguments"},
      {"lose(1)", "[lose]: invalid number of arguments"},
      {"winLose()", "[winLose]: invalid number of arguments"},
      {"winLose('yes')", "[winLose]: argument 1 must be a number"},
      {"unlock({})", "[unlock]: argument 1 must be a number"},
      {"setHealth()", "[setHealth]: invalid number of arguments"},
      {"setHealth('full')", "[setHealth]: argument 1 must be a number"},
      {"setAlliance(0)", "[setAlliance]: invalid number of arguments"},
      {"breakAlliance(0, 'b')", "[breakAlliance]: argument 2 must be a number"},
      {"sharedVision(0, 1)", "[sharedVision]: invalid number of arguments"},
      {"sharedVision(0, 1, nil)", "[sharedVision]: argument 3 must be a number"},
      {"_pause()", "[_pause]: invalid number of arguments"},
      {"proposeAlliance(nil)", "[proposeAlliance]: argument 1 must be a string"},
      {"formStrikeGroup('wall')", "[formStrikeGroup]: argument 1 must be a number"},
      {"SetTOSettings()", "[SetTOSettings]: invalid number of arguments"},
      {"ClearTOSettings('all')", "[ClearTOSettings]: argument 1 must be a number"},
      {"Camera_PanCmd(0)", "[Camera_PanCmd]: invalid number of arguments"},
      {"UI_ToggleScreenGameRubrick('a', 'b', 0)", "[UI_ToggleScreenGameRubrick]: invalid number of arguments"},
      {"UI_ToggleScreenGameRubrick('a', {}, 0, 7)", "[UI_ToggleScreenGameRubrick]: argument 2 must be a string"},
      {"LocalPlayerToCpu()", "[LocalPlayerToCpu]: invalid number of arguments"},
      {"setOutOfSync('now')", "[setOutOfSync]: argument 1 must be a number"},
      {"maxActiveLights()", "[maxActiveLights]: invalid number of arguments"},
      {"SelectNextIdleHarvester(1)", "[SelectNextIdleHarvester]: invalid number of arguments"},
  };
  // A known value, so that the check at the end shows the failed SetTOSettings and ClearTOSettings
  // left the flags alone.
  TacticalOverlay::i()->m_settings = 5;
  ReportCapture reports;
  for (const auto& c : cases) {
    // Cleared each time, so a message left by an earlier case cannot satisfy this one.
    reports.clear();
    EXPECT_FALSE(m_lua->RunString(c.script, false)) << c.script;
    EXPECT_TRUE(reports.contains(c.message)) << c.script;
  }
  // Nothing happened: no order, the match runs on with its switches and its human player.
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(game.isGameOver());
  EXPECT_TRUE(game.getWinLose());
  EXPECT_FALSE(DependencyData::s_dependenciesAlwaysTrue);
  EXPECT_EQ(TacticalOverlay::i()->m_settings, 5u);
  EXPECT_TRUE(game.cpuPlayers().empty());
}

}  // namespace
}  // namespace vr2test
