/*
 * Checks the command interface first on its own and then with squadrons in a world. MainUI::i()
 * creates it on first use and release() drops it; both fixtures release it after each test, so the
 * next one starts without it. Tests of commands watch a trace that adds the id of each handler
 * that runs to a shared list, and tests of switches read the implementation's flags directly.
 * Others fill the call tables of the scene, world, screens, sensors and view, or install the named
 * calls, and check that calls through them arrive.
 */
#include "game/hud/mainui.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/gamemodules.h"
#include "game/hud/upcalls.h"
#include "game/sensors/pieplate.h"
#include "game/sensors/selpredicates.h"
#include "game/sensors/sensorsview/sensorsmanager.h"
#include "game/sensors/upcalls.h"
#include "game/view/gamerender3d.h"
#include "game/view/upcalls.h"
#include "game/world/upcalls.h"
#include "support/report_capture.h"
#include "tests/game/squadrons/squadron_fixture.h"
#include "ui/screens/upcalls.h"

namespace {

class MainUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ran.clear();
    MainUI::setCommandTraceForTests([](int32_t id) { s_ran.push_back(id); });
  }
  void TearDown() override {
    MainUI::setCommandTraceForTests(nullptr);
    MainUI::release();
  }
  // Calling this creates the interface if there is none, so a test of its absence must not use it
  // too early.
  MainUI& ui() { return *MainUI::i(); }
  std::vector<int32_t>& ran() { return s_ran; }
  static inline std::vector<int32_t> s_ran;
};

TEST_F(MainUITest, MadeOnFirstUseAndReleased) {
  EXPECT_FALSE(MainUI::isCreated());
  MainUI* first = MainUI::i();
  EXPECT_TRUE(MainUI::isCreated());
  EXPECT_EQ(MainUI::i(), first);
  EXPECT_TRUE(first->renderEnabled());
  EXPECT_FALSE(first->allCommandsDisabled());
  EXPECT_EQ(&first->pieplate(), first->impl().pieplate);
  EXPECT_EQ(&first->selector(), first->impl().selector);
  // The answer is 1 both when there was an interface to release and, two lines further down, when
  // there was none.
  EXPECT_EQ(MainUI::release(), 1);
  EXPECT_FALSE(MainUI::isCreated());
  EXPECT_EQ(MainUI::release(), 1);
}

TEST_F(MainUITest, EveryCommandButTheOverlaysRunsItsHandlerOnceWithItsArguments) {
  // The table holds each id once, ended by a row without handler.
  std::vector<int> seen(kMainUICommands, 0);
  const MainUICommandRow* row = g_commandCallbacks;
  // The row without a handler ends the table. at() throws for an id outside the vector, and a
  // negative id becomes a huge index, so a bad row fails the test and doesn't write out of bounds.
  for (; row->handler != nullptr; ++row) ++seen.at(static_cast<size_t>(row->id));
  // Id 13 is the one command that has no row in the table.
  for (int id = 0; id < kMainUICommands; ++id) EXPECT_EQ(seen[static_cast<size_t>(id)], id == 13 ? 0 : 1) << id;
  // The arguments differ for each id, so the last pair identifies the last call: id 41 leaves 82
  // and -41. The command without a handler is called here too and must simply do nothing.
  for (int id = 0; id < kMainUICommands; ++id) ui().uiCommand(id, id * 2, -id);
  std::vector<int32_t> expected;
  for (int id = 0; id < kMainUICommands; ++id)
    if (id != MUI_TacticalOverlayToggleCommand) expected.push_back(id);
  EXPECT_EQ(ran(), expected);
  EXPECT_EQ(ui().impl().commandArg1, 82);
  EXPECT_EQ(ui().impl().commandArg2, -41);
}

TEST_F(MainUITest, DisablingAllCommandsLeavesCancelAndBlocksTheKeysUntilOneIsEnabled) {
  // Starts in attack mode so that the fall back to normal mode, caused by disabling the commands,
  // can be seen.
  ui().impl().commandModeTransition(MUI_CM_Attack, true, false);
  ui().disableAllCommands();
  EXPECT_TRUE(ui().allCommandsDisabled());
  EXPECT_EQ(ui().impl().commandMode, MUI_CM_Normal);
  ui().uiCommand(MUI_MoveCommand, 0, 0);
  ui().uiCommand(MUI_CancelCommand, 0, 0);
  // The move was refused, and only cancel ran its handler.
  EXPECT_EQ(ran(), std::vector<int32_t>{MUI_CancelCommand});
  // Enabling a single command ends the "all disabled" state, but the others stay off one by one,
  // as the attack command shows.
  ui().enableCommand(MUI_MoveCommand);
  EXPECT_FALSE(ui().allCommandsDisabled());
  EXPECT_FALSE(ui().isCommandEnabled(MUI_AttackCommand));
  ui().uiCommand(MUI_MoveCommand, 0, 0);
  ui().uiCommand(MUI_AttackCommand, 0, 0);
  EXPECT_EQ(ran(), (std::vector<int32_t>{MUI_CancelCommand, MUI_MoveCommand}));
  ui().disableCommand(MUI_MoveCommand);
  EXPECT_FALSE(ui().isCommandEnabled(MUI_MoveCommand));
  ui().enableAllCommands();
  EXPECT_TRUE(ui().isCommandEnabled(MUI_AttackCommand));
}

TEST_F(MainUITest, TheWholeInterfaceSwitchesOffAndBackOn) {
  MainUIImpl& impl = ui().impl();
  // Dock mode is entered first, because switching the interface off must also leave the current
  // command mode.
  impl.commandModeTransition(MUI_CM_Dock, true, false);
  ui().enableMainUI(false);
  EXPECT_EQ(impl.commandMode, MUI_CM_Normal);
  EXPECT_TRUE(ui().allCommandsDisabled());
  // Cancel stays enabled even with the whole interface off.
  EXPECT_TRUE(ui().isCommandEnabled(MUI_CancelCommand));
  EXPECT_FALSE(ui().isCommandEnabled(MUI_MoveCommand));
  EXPECT_FALSE(impl.drawGUIEnabled);
  EXPECT_FALSE(impl.mouseSelectionEnabled);
  for (int b = 0; b < 3; ++b) EXPECT_FALSE(impl.clickEnabled[b] || impl.dragEnabled[b]) << b;
  for (uint32_t mode = 0; mode < kMainUICommandModes; ++mode) EXPECT_FALSE(ui().isCommandModeEnabled(mode)) << mode;
  // With the command modes disabled a transition is refused and answers false; the same call
  // succeeds once the interface is on again.
  EXPECT_FALSE(impl.commandModeTransition(MUI_CM_Attack, false, false));

  ui().enableMainUI(true);
  EXPECT_FALSE(ui().allCommandsDisabled());
  EXPECT_TRUE(impl.drawGUIEnabled);
  EXPECT_TRUE(impl.mouseSelectionEnabled);
  for (int b = 0; b < 3; ++b) EXPECT_TRUE(impl.clickEnabled[b] && impl.dragEnabled[b]) << b;
  for (int id = 0; id < kMainUICommands; ++id) EXPECT_TRUE(ui().isCommandEnabled(id)) << id;
  EXPECT_TRUE(impl.commandModeTransition(MUI_CM_Attack, false, false));

  // The right-click switchboard alone.
  ui().disableAllRightClickCommands();
  EXPECT_EQ(impl.commandMode, MUI_CM_Normal);
  EXPECT_FALSE(ui().isCommandModeEnabled(MUI_CM_Normal));
  ui().enableAllRightClickCommands();
  EXPECT_TRUE(ui().isCommandModeEnabled(MUI_CM_Military));
}

TEST_F(MainUITest, TheCursorHideCount) {
  // The hides are counted: two calls with true and one with false leave 1, so the cursor is still
  // hidden. showCursor(true) then brings the count to 0, and showCursor(false) raises it to 1
  // again.
  ui().hideCursor(true);
  ui().hideCursor(true);
  ui().hideCursor(false);
  EXPECT_TRUE(ui().cursorHidden());
  ui().showCursor(true);
  EXPECT_FALSE(ui().cursorHidden());
  ui().showCursor(false);
  EXPECT_EQ(ui().impl().cursorHideCount, 1);
}

TEST_F(MainUITest, NumbersOutsideTheSwitchboardsThrowInsideAndFailCallsFromData) {
  struct Case {
    const char* what;
    void (*call)();
    const char* message;
  };
  // Commands run from 0 to 41, so 42 is the first number past the end. Reading a switch throws
  // from test, and writing one throws from set.
  const Case cases[] = {
      {"uiCommand 42", [] { MainUI::i()->uiCommand(42, 0, 0); }, "index out of range of bitset_fixed::test"},
      {"uiCommand -1", [] { MainUI::i()->uiCommand(-1, 0, 0); }, "index out of range of bitset_fixed::test"},
      {"enableCommand 42", [] { MainUI::i()->enableCommand(42); }, "index out of range of bitset_fixed::set"},
      {"disableCommand 99", [] { MainUI::i()->disableCommand(99); }, "index out of range of bitset_fixed::set"},
  };
  for (const Case& c : cases) {
    // Caught by hand and not with EXPECT_THROW, because the text of the exception is compared as
    // well.
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no throw";
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), c.message) << c.what;
    }
  }
  // From a script or a key file the call fails with a trace and the program goes on.
  vr2test::ReportCapture reports;
  // These free functions catch the exception that the methods above let through; they answer false
  // and leave a trace naming the command or mode.
  EXPECT_FALSE(mainUIRunCommand(42, 0, 0));
  EXPECT_TRUE(reports.contains("MainUI command 42: index out of range of bitset_fixed::test"));
  EXPECT_FALSE(mainUISetCommandEnabled(-3, true));
  EXPECT_FALSE(mainUICommandModeTransition(24, false, false));
  EXPECT_TRUE(reports.contains("MainUI command mode 24"));
  // Valid numbers still work after the failures and answer true.
  EXPECT_TRUE(mainUIRunCommand(MUI_StopCommand, 0, 0));
  EXPECT_TRUE(mainUICommandModeTransition(MUI_CM_Guard, false, false));
  EXPECT_EQ(ui().impl().commandMode, MUI_CM_Guard);
}

TEST_F(MainUITest, SwitchesAnswerTheirPreviousValue) {
  using Switch = bool (MainUI::*)(bool);
  const Switch switches[] = {&MainUI::enableRightClickMenu, &MainUI::enableMouseOver, &MainUI::enableMousePanning,
                             &MainUI::enablePanning, &MainUI::enableMouseSelection};
  for (Switch s : switches) {
    // The switches start on, so the answers to off, off and on are true, false and false: the
    // value before each call, not the one it sets.
    EXPECT_TRUE((ui().*s)(false));
    EXPECT_FALSE((ui().*s)(false));
    EXPECT_FALSE((ui().*s)(true));
  }
}

TEST_F(MainUITest, SensorsThresholdsAndTheWideScreenValue) {
  struct Case {
    float a, b, c;
    float ship, blob, factor;
  };
  // The two distances are stored in order, so 300 and 200 become ship 200 and blob 300. The factor
  // is kept between 0 and 1, so 2.0 becomes 1.0 and -1.0 becomes 0.0.
  const Case cases[] = {{100, 200, 0.5f, 100, 200, 0.5f}, {300, 200, 2.0f, 200, 300, 1.0f}, {5, 5, -1.0f, 5, 5, 0.0f}};
  for (const Case& c : cases) {
    ui().setSensorsThreshold(c.a, c.b, c.c);
    EXPECT_EQ(ui().impl().sensorsShipDistance, c.ship);
    EXPECT_EQ(ui().impl().sensorsBlobDistance, c.blob);
    EXPECT_EQ(ui().impl().backgroundColourFactor, c.factor);
    // The threshold keeps the first argument as it was given, even where the two distances change
    // places.
    EXPECT_EQ(ui().impl().sensorsThreshold, c.a);
  }
  ui().wideScreenInNoSound(1.0f, 1.85f, false);
  // Setting the value directly leaves the state at 0, although a change was started on the line
  // before. A value of 3.0 is then cut to 1.0.
  ui().setWidescreenValue(0.0f);
  EXPECT_EQ(ui().impl().wideScreenState, 0);
  EXPECT_EQ(ui().impl().wideScreenValue, 0.0f);
  ui().setWidescreenValue(3.0f);
  EXPECT_EQ(ui().impl().wideScreenValue, 1.0f);
}

TEST_F(MainUITest, QueriesOfMoveAndWaypoints) {
  struct Case {
    MUI_States state;
    bool move;
  };
  for (const Case& c : {Case{MOVE, true}, Case{MOVEATTACK, true}, Case{HYPERSPACE, false}, Case{SELECTION, false}}) {
    ui().impl().uiState = c.state;
    EXPECT_EQ(ui().isMoveMode(), c.move) << c.state;
  }
  EXPECT_FALSE(ui().isWaypointVisible());
  ui().impl().waypointMode = true;
  EXPECT_TRUE(ui().isWaypointVisible());
  EXPECT_FALSE(ui().inCameraMotion());
  // The addresses are compared, so the origin must be the pieplate's own and not a copy that could
  // fall behind.
  EXPECT_EQ(&ui().getMoveOrigin(), &ui().pieplate().getOrigin());
}

TEST_F(MainUITest, TheSlotsItFillsReachTheInterfaceOnlyWhileItExists) {
  SceneFrameUpCalls scene;
  WorldUpCalls world;
  ScreensUpCalls screens;
  SensorsUpCalls sensors;
  // The slots are filled before there is an interface, so each has to look for it when called and
  // not keep a pointer from now.
  mainUIFillSceneUpCalls(scene);
  mainUIFillWorldUpCalls(world);
  mainUIFillScreensUpCalls(screens);
  mainUIFillSensorsUpCalls(sensors);
  // Without an interface nothing is made.
  scene.mainUIRenderTimeUpdate(0.1f);
  world.fadeBack();
  screens.textInputFocus(true);
  // Without an interface waypoints count as visible. Once it exists the same slot answers false,
  // as waypoint mode is off.
  EXPECT_TRUE(scene.waypointsVisible());
  EXPECT_FALSE(sensors.mouseTaken());
  EXPECT_FALSE(MainUI::isCreated());

  // ui() creates the interface here, and the same filled slots now reach it.
  ui().fadeSet(1.0f);
  world.fadeBack();
  EXPECT_EQ(ui().impl().fadeState, 3);
  EXPECT_FALSE(scene.waypointsVisible());
  // A text input with the focus takes the keys and the panning.
  screens.textInputFocus(true);
  EXPECT_TRUE(ui().allCommandsDisabled());
  EXPECT_FALSE(ui().impl().panningEnabled);
  screens.textInputFocus(false);
  EXPECT_FALSE(ui().allCommandsDisabled());
  EXPECT_TRUE(ui().impl().panningEnabled);
}

// Ships and missiles too far for their meshes ask the view's slot for their dot: the sensors'
// tuning answers the three relations and missiles; any other number leaves the caller's own.
TEST_F(MainUITest, TheDotsTakeTheSensorsColoursAndSizes) {
  using D = SensorsManager::DotInfo;
  // Each relation gets its own red value and size, so an answer taken from the wrong one would
  // show.
  D::friendlyPixelColour = vector4(0.1f, 0.2f, 0.3f, 1.0f), D::friendlyPixelSize = 2.0f;
  D::alliedPixelColour = vector4(0.4f, 0.5f, 0.6f, 1.0f), D::alliedPixelSize = 3.0f;
  D::enemyPixelColour = vector4(0.7f, 0.8f, 0.9f, 1.0f), D::enemyPixelSize = 5.0f;
  D::missilePixelColour = vector4(1.0f, 0.5f, 0.25f, 0.5f), D::missilePixelSize = 6.0f;
  HudUpCalls hud;
  ViewUpCalls view;
  mainUIFillSensorsViewUpCalls(hud, view);
  const struct {
    int relation;
    bool answered;
    float red, size;
  } cases[] = {{0, true, 0.1f, 2.0f}, {1, true, 0.4f, 3.0f}, {2, true, 0.7f, 5.0f}, {3, true, 1.0f, 6.0f}, {4, false, -1.0f, -1.0f}};
  for (const auto& c : cases) {
    // The value -1 marks what wasn't written: for relation 4 the call answers false and must leave
    // the colour and size alone.
    vector4 colour(-1.0f, -1.0f, -1.0f, -1.0f);
    float size = -1.0f;
    EXPECT_EQ(view.dotSettings(c.relation, &colour, &size), c.answered) << c.relation;
    EXPECT_EQ(colour.x, c.red) << c.relation;
    EXPECT_EQ(size, c.size) << c.relation;
  }
  // These values are static and would otherwise stay for later tests.
  D::reset();
}

TEST_F(MainUITest, TheProfilesNamedCallsAndTheSavePreparationReachIt) {
  // Installs the named calls; the AppCall functions used below depend on it.
  mainUIInstall();
  AppCall::MainUIEnableMousePanning(false);
  EXPECT_FALSE(ui().impl().mousePanningEnabled);
  AppCall::MainUIEnableRightClickMenu(false);
  EXPECT_FALSE(ui().impl().rightClickMenuEnabled);
  AppCall::MainUISetMilitary(true);
  EXPECT_TRUE(ui().selector().getMilitarySelection());
  // Marks a button as held by hand, so that the reset has something to clear.
  ui().impl().buttonDown[2] = true;
  AppCall::MainUIResetKeys();
  EXPECT_FALSE(ui().impl().buttonDown[2]);
  // The first row "Campaign" of the game's modules prepares saves and restores.
  const InitItem* row = initGameModuleList;
  while (row->name != nullptr && std::string(row->name) != "Campaign") ++row;
  ASSERT_NE(row->name, nullptr);
  // Checked before use because both are called through their pointers further down.
  ASSERT_NE(row->save, nullptr);
  ASSERT_NE(row->restore, nullptr);
  EXPECT_TRUE(row->save(nullptr, SaveType{}));
  EXPECT_TRUE(row->restore(nullptr));
}

}  // namespace

namespace squadtest {
namespace {

class MainUIGameTest : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    DefineFighter("Fighter", 2);
    // Player 0 is the local player, so squadrons made for player 1 count as someone else's.
    selSetLocalPlayerForTests(PlayerAt(0));
  }
  void TearDown() override {
    // The interface and the local player go before the base fixture takes down the world and
    // players they refer to.
    MainUI::release();
    selSetLocalPlayerForTests(nullptr);
    SquadronTest::TearDown();
  }
};

TEST_F(MainUIGameTest, HotKeyGroupsOneToTwentyComeBackAfterALoad) {
  Squadron* mine = NewSquadron("Fighter", 0, 2);
  Squadron* theirs = NewSquadron("Fighter", 1, 2);
  // Fatal, because the loop below takes the first ship without checking.
  ASSERT_EQ(mine->getShipCount(), 2u);
  for (int group : {1, 19, 20}) {
    // Marks one ship of each squadron, including the other player's, in the groups 1, 19 and 20,
    // which cover both ends of the range.
    mine->getShips()[0]->setInGroup(group, true);
    theirs->getShips()[0]->setInGroup(group, true);
  }
  MainUI::i()->restoreLocalPlayerHotkeys();
  Selector& selector = MainUI::i()->selector();
  for (int group = 1; group <= kNumHotKeyGroups; ++group) {
    const bool marked = group == 1 || group == 19 || group == 20;
    // Only one of my ships was marked, yet the group has 2: the ship brings its whole squadron.
    // The other player's two ships aren't added, or the size would be 4.
    EXPECT_EQ(selector.getHotKeyGroup(group).size(), marked ? 2u : 0u) << group;
  }
  // Saving clears the selections; the groups stay, marked on the ships.
  selector.addToSelected(mine->getShips());
  // A selection is made first so that the save preparation has something to clear, while group 20
  // has to keep its two ships.
  EXPECT_TRUE(muiSavePrepare(nullptr, SaveType{}));
  EXPECT_TRUE(selector.getSelected().empty());
  EXPECT_EQ(selector.getHotKeyGroup(20).size(), 2u);
}

}  // namespace
}  // namespace squadtest
