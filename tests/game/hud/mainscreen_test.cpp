// The main game screen: game events through their enable flags to the command interface's
// commands or to the key actions, the saved enable states, and the key actions that reach the
// world, the order senders and the game's save.

#include "game/hud/mainscreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/session/order.h"
#include "support/report_capture.h"
#include "tests/game/hud/hud_fixture.h"
#include "ui/region/region.h"

namespace hudtest {
namespace {

constexpr int32_t kMoveEvent = 9;       // mapped to MUI_MoveCommand
constexpr int32_t kCancelEvent = 1;     // mapped to MUI_CancelCommand
constexpr int32_t kFiltersEvent = 72;   // a key action
constexpr int32_t kTacticsEvent = 45;   // a key action taking its argument

// Records the id of each command handler that runs. The trace hook is a lambda without captures,
// so the list it writes to has to be static.
class MainScreenTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The static list outlives the fixture object, so what the last test left in it is removed
    // here.
    s_ran.clear();
    MainUI::setCommandTraceForTests([](int32_t id) { s_ran.push_back(id); });
  }
  void TearDown() override {
    // Both hooks are global and would stay in place for later tests. The save hook is cleared for
    // each test, including those that don't set it.
    MainUI::setCommandTraceForTests(nullptr);
    MainScreen::setSaveGameForTests(nullptr);
    HudTest::TearDown();
  }
  static inline std::vector<int32_t> s_ran;
};

TEST_F(MainScreenTest, TheTablesMapEachEventOnce) {
  // 36 events map to commands (31 is stored twice), 28 to key actions, none to both.
  int mapped = 0, actions = 0;
  for (int32_t event = 0; event < MainScreen::kGameEvents; ++event) {
    // CommandOf answers -1 for an event without a command.
    const bool command = MainScreen::CommandOf(event) != -1;
    mapped += command ? 1 : 0;
    actions += MainScreen::HasKeyAction(event) ? 1 : 0;
    EXPECT_FALSE(command && MainScreen::HasKeyAction(event)) << event;
  }
  EXPECT_EQ(mapped, 36);
  EXPECT_EQ(actions, 28);
  struct Case {
    int32_t event, command;
  };
  // Event 31 is stored twice and still gives one command. The numbers 76 and -1 lie outside the
  // table and answer -1, just as an unmapped event such as 3 does.
  for (const Case& c : {Case{27, MUI_WaypointCommand}, Case{31, MUI_SensorsManagerToggleCommand},
                        Case{1, MUI_CancelCommand}, Case{73, MUI_TempWaypointCommand}, Case{3, -1}, Case{0, -1},
                        Case{42, -1}, Case{76, -1}, Case{-1, -1}})
    EXPECT_EQ(MainScreen::CommandOf(c.event), c.command) << c.event;
}

TEST_F(MainScreenTest, DisabledEventsAndDisabledCommands) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas can't capture the fixture and reach the interface
    // through MainUI::i().
    void (*prepare)();
    int32_t event;
    std::vector<int32_t> commands;  // handlers that ran
    std::vector<std::string> calls;  // key actions that reached a screen
  };
  const Case cases[] = {
      {"enabled command", [] {}, kCancelEvent, {MUI_CancelCommand}, {}},
      {"enabled key action", [] {}, kFiltersEvent, {}, {"filters menu"}},
      {"disabled mapped event", [] { MainScreen::EnableGameEvent(kCancelEvent, false); }, kCancelEvent, {}, {}},
      {"disabled key event", [] { MainScreen::EnableGameEvent(kFiltersEvent, false); }, kFiltersEvent, {}, {}},
      {"every event disabled", [] { MainScreen::EnableAllGameEvents(false); }, kCancelEvent, {}, {}},
      // The interface with its commands off keeps cancel, which still arrives; other mapped
      // commands reach uiCommand, which refuses them; key actions do nothing.
      {"commands off, cancel", [] { MainUI::i()->disableAllCommands(); }, kCancelEvent, {MUI_CancelCommand}, {}},
      {"commands off, move", [] { MainUI::i()->disableAllCommands(); }, kMoveEvent, {}, {}},
      {"commands off, key action", [] { MainUI::i()->disableAllCommands(); }, kFiltersEvent, {}, {}},
      {"interface off, key action", [] { MainUI::i()->enableMainUI(false); }, kFiltersEvent, {}, {}},
  };
  for (const Case& c : cases) {
    // Each row leaves something switched off, so the event flags and the whole interface are
    // switched on again before the next row prepares its own case.
    MainScreen::EnableAllGameEvents(true);
    ui->enableMainUI(true);
    c.prepare();
    // Cleared after prepare(), so that whatever the preparation itself causes isn't counted as a
    // result of the event.
    s_ran.clear();
    hudCalls().clear();
    MainScreen::MainRegionUserEvent(c.event, 0, 0);
    EXPECT_EQ(s_ran, c.commands) << c.what;
    EXPECT_EQ(hudCalls(), c.calls) << c.what;
  }
}

TEST_F(MainScreenTest, SavedEnableStates) {
  constexpr int32_t kPause = MainScreen::ePause;
  // Push, disable, pop: enabled again.
  MainScreen::PushEnabledGameEvents();
  EXPECT_TRUE(MainScreen::EnableGameEvent(kPause, false));
  // Pop answers 0 when it restored a state and another value when the stack was empty.
  EXPECT_EQ(MainScreen::PopEnabledGameEvents(), 0);
  EXPECT_TRUE(MainScreen::IsGameEventEnabled(kPause));
  // Disable, push, pop: it stays disabled.
  MainScreen::EnableGameEvent(kPause, false);
  MainScreen::PushEnabledGameEvents();
  EXPECT_EQ(MainScreen::PopEnabledGameEvents(), 0);
  EXPECT_FALSE(MainScreen::IsGameEventEnabled(kPause));
  // An empty stack changes nothing and says so.
  EXPECT_NE(MainScreen::PopEnabledGameEvents(), 0);
  EXPECT_FALSE(MainScreen::IsGameEventEnabled(kPause));
  // Nested pushes come back in order; popping all empties the stack.
  MainScreen::EnableAllGameEvents(true);
  // Saves the state with everything enabled; the next push saves it with event 3 off. The first
  // pop brings back the second state, so 3 is off and 4 is on.
  MainScreen::PushEnabledGameEvents();
  MainScreen::EnableGameEvent(3, false);
  MainScreen::PushEnabledGameEvents();
  MainScreen::EnableAllGameEvents(false);
  EXPECT_EQ(MainScreen::SavedEnableStates(), 2u);
  MainScreen::PopEnabledGameEvents();
  EXPECT_FALSE(MainScreen::IsGameEventEnabled(3));
  EXPECT_TRUE(MainScreen::IsGameEventEnabled(4));
  MainScreen::PushEnabledGameEvents();
  // The stack again holds two states, the oldest with event 3 on and the newest with it off. Event
  // 3 is on afterwards, so popping them all ends with the oldest state.
  MainScreen::PopAllEnabledGameEvents();
  EXPECT_EQ(MainScreen::SavedEnableStates(), 0u);
  EXPECT_TRUE(MainScreen::IsGameEventEnabled(3));
}

TEST_F(MainScreenTest, AnEventOutsideTheTableIsTracedAndIgnored) {
  // The capture has to be in place before the events are sent, as it is what collects their
  // traces.
  vr2test::ReportCapture reports;
  for (int32_t event : {76, -1, 1000}) MainScreen::MainRegionUserEvent(event, 0, 0);
  EXPECT_TRUE(s_ran.empty());
  EXPECT_TRUE(reports.contains("MainScreen: game event 76 is not one of 0 to 75; ignored"));
  EXPECT_TRUE(reports.contains("MainScreen: game event -1 is not one of 0 to 75; ignored"));
}

TEST_F(MainScreenTest, PauseInANetworkedGameOnlySendsAnOrder) {
  struct Case {
    int rubric;
    bool paused;
    std::vector<std::string> sent;
    std::vector<std::string> calls;
  };
  // With rubric 3 the world isn't paused locally and only an order goes out. With rubrics 1 and 2
  // the world pauses at once, the pause screen shows and no order is sent.
  const Case cases[] = {
      {3, false, {"pause"}, {}},
      {2, true, {}, {"pause screen on"}},
      {1, true, {}, {"pause screen on"}},
  };
  for (const Case& c : cases) {
    s_rubric = c.rubric;
    // The pause event toggles, so each row has to start from a running world.
    universe->pauseUniverse(false);
    senders.sent.clear();
    hudCalls().clear();
    MainScreen::MainRegionUserEvent(MainScreen::ePause, 0, 0);
    EXPECT_EQ(universe->isPaused(), c.paused) << c.rubric;
    EXPECT_EQ(senders.names(), c.sent) << c.rubric;
    EXPECT_EQ(hudCalls(), c.calls) << c.rubric;
  }
  // The order asks for the opposite of the world's state.
  s_rubric = 3;
  universe->pauseUniverse(true);
  senders.sent.clear();
  MainScreen::MainRegionUserEvent(MainScreen::ePause, 0, 0);
  ASSERT_EQ(senders.sent.size(), 1u);
  // The world is already paused, so the order asks for 0, meaning not paused.
  EXPECT_EQ(senders.sent[0].value, 0);
  // Unpausing a game that is not networked hides the pause screen.
  s_rubric = 2;
  hudCalls().clear();
  // The world is still paused here, because the order sent above didn't change it. The same event
  // therefore unpauses it now.
  MainScreen::MainRegionUserEvent(MainScreen::ePause, 0, 0);
  EXPECT_FALSE(universe->isPaused());
  EXPECT_EQ(hudCalls(), std::vector<std::string>{"pause screen off"});
}

TEST_F(MainScreenTest, TacticsStepAndWrapFromTheFirstSelectedShip) {
  Squadron* wing = Wing("Fighter", 0, 3);
  Squadron* other = Wing("Frigate", 0, 1);
  // The order of the selection matters: the wing comes first, so its first ship decides which
  // tactics the step starts from.
  Select({wing, other});
  struct Case {
    int32_t event;
    SquadronTactics tactics;
    int32_t sent;
  };
  for (const Case& c : {Case{MainScreen::eNextTactic, Aggressive, 2}, Case{MainScreen::eNextTactic, Passive, 1},
                        Case{MainScreen::ePreviousTactic, Passive, 0},
                        Case{MainScreen::ePreviousTactic, Aggressive, 1}}) {
    wing->setTactics(c.tactics);
    // The other squadron holds Defensive in each row, so the differing results can only come from
    // the wing.
    other->setTactics(Defensive);
    senders.sent.clear();
    MainScreen::MainRegionUserEvent(c.event, 0, 0);
    ASSERT_EQ(senders.sent.size(), 1u) << c.event;
    EXPECT_EQ(senders.sent[0].what, "tactics");
    EXPECT_EQ(senders.sent[0].value, c.sent) << c.event << " from " << c.tactics;
    // One order carries the ids of both squadrons, in the order they were selected, although only
    // the first one's tactics were read.
    EXPECT_EQ(senders.sent[0].ids, (std::vector<uint32_t>{wing->getID(), other->getID()}));
  }
  // The tactics key gives its argument; nothing selected sends nothing.
  senders.sent.clear();
  MainScreen::MainRegionUserEvent(kTacticsEvent, 1, 0);
  ASSERT_EQ(senders.sent.size(), 1u);
  EXPECT_EQ(senders.sent[0].value, 1);
  ui->selector().clearSelected();
  senders.sent.clear();
  // The enumerators are converted to int32_t because a braced list in a range-based for needs a
  // single element type.
  for (int32_t event : {int32_t{MainScreen::eNextTactic}, int32_t{MainScreen::ePreviousTactic}, kTacticsEvent})
    MainScreen::MainRegionUserEvent(event, 2, 0);
  EXPECT_TRUE(senders.sent.empty());
}

TEST_F(MainScreenTest, TurboMultipliesTheSpeedOutsideMultiplayer) {
  struct Case {
    int rubric;
    int32_t arg;
    float speed;
  };
  // The speed becomes the old speed times half the argument: 1.0 with argument 3 gives 1.5, and
  // with 4 gives 2.0. The arguments 0 and 5 leave it alone, and so does rubric 3.
  for (const Case& c : {Case{2, 3, 1.5f}, Case{2, 1, 0.5f}, Case{2, 4, 2.0f}, Case{2, 0, 1.0f}, Case{2, 5, 1.0f},
                        Case{3, 3, 1.0f}}) {
    s_rubric = c.rubric;
    // Set back to 1 for each row, since the event changes the world's current speed and the rows
    // would otherwise build on each other.
    universe->setSpeedMultiple(1.0f);
    MainScreen::MainRegionUserEvent(MainScreen::eTurboEnable, c.arg, 0);
    EXPECT_FLOAT_EQ(universe->getSpeedMultiple(), c.speed) << c.rubric << " " << c.arg;
  }
}

TEST_F(MainScreenTest, QuickSavesReportTheirResult) {
  struct Case {
    int rubric;
    int32_t event;
    int result;
    const char* trace;  // null: no save
  };
  constexpr int32_t kQuickSave = 37;
  const Case cases[] = {
      {2, MainScreen::eQuickSaveDeterministic, 0, "\nsaveGame: Success!!"},
      {2, MainScreen::eQuickSaveDeterministic, 1, "\nsaveGame: ** FAILED **"},
      {3, MainScreen::eQuickSaveDeterministic, 0, nullptr},
      // The plain quick save of a skirmish says only when it fails.
      {2, kQuickSave, 1, "\nsaveGame: ** FAILED **"},
  };
  for (const Case& c : cases) {
    // Static so that the hook below, a lambda without captures, can use them. They keep their
    // values from row to row, which is why they are set again right after.
    static int s_result = 0;
    static std::vector<std::string> s_saves;
    s_result = c.result;
    s_saves.clear();
    // Stands in for the real save: it notes the path and the type, and answers the row's result,
    // where 0 is success and 1 is failure.
    MainScreen::setSaveGameForTests([](const char* path, SaveType type) {
      s_saves.push_back(std::string(path) + " " + std::to_string(type));
      return s_result;
    });
    s_rubric = c.rubric;
    vr2test::ReportCapture reports;
    MainScreen::MainRegionUserEvent(c.event, 0, 0);
    // The row without a trace is the networked one. The save function must not even be called
    // there, so there is nothing more to compare.
    if (c.trace == nullptr) {
      EXPECT_TRUE(s_saves.empty()) << c.event;
      continue;
    }
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(s_saves.size(), 1u) << c.event;
    EXPECT_EQ(s_saves[0], c.event == kQuickSave ? "player:quick.sav 0" : "player:quickdet.sav 1");
    EXPECT_TRUE(reports.contains(c.trace)) << c.event << " " << c.result;
  }
}

TEST_F(MainScreenTest, TheRegionPassesKeysAsGameEventsAndButtonsToTheInterface) {
  hudCalls().clear();
  // The action runs for a press, a release and a repeat alike: the region passes on whatever
  // arrives and doesn't filter by the kind of key message.
  for (unsigned int key : {RPE_KeyDown, RPE_KeyUp, RPE_KeyRepeat}) mainRegProcess(nullptr, 77, key, kFiltersEvent, 0);
  EXPECT_EQ(hudCalls(), (std::vector<std::string>{"filters menu", "filters menu", "filters menu"}));
  // The binding's argument is the event's data1.
  Select({Wing("Fighter", 0, 1)});
  // The last parameter becomes the event's data1, which the tactics action sends as the order's
  // value.
  mainRegProcess(nullptr, 77, RPE_KeyDown, kTacticsEvent, 2);
  ASSERT_EQ(senders.sent.size(), 1u);
  EXPECT_EQ(senders.sent[0].value, 2);
  // A left press reaches the interface's buttons.
  EXPECT_EQ(mainRegProcess(nullptr, 77, RPE_PressLeft, 0, 0), 0u);
  EXPECT_TRUE(impl().buttonDown[0]);
}

TEST_F(MainScreenTest, ALocalPlayerChangeAttachesTheNewPlayerAndClearsTheSelection) {
  Select({Wing("Fighter", 0, 1)});
  // Makes sure there is a selection to lose; with an empty one the check after the change would
  // prove nothing.
  ASSERT_FALSE(ui->selector().getSelected().empty());
  MainUI::localPlayerChanged(1);
  EXPECT_TRUE(ui->selector().getSelected().empty());
  EXPECT_EQ(impl().currentPlayer, PlayerAt(1));
}

}  // namespace
}  // namespace hudtest
