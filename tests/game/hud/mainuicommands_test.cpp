// The command handlers through MainUI::uiCommand over the squadrons' small game: the movement
// disc, command modes, orders, modifier keys, groups and the camera, and Escape's cascade.

#include "game/hud/mainuicommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sensors/pieplate.h"
#include "game/session/order.h"
#include "support/report_capture.h"
#include "tests/game/hud/hud_fixture.h"

namespace hudtest {
namespace {

// These two numbers index input.down, the fixture's table of held keys. The modifier handlers look
// at the same entries, so a wrong number here would leave the "held" rows testing an unheld key.
constexpr int kShift = 16;
constexpr int kControl = 17;

// A sensor ping that is not pinging.
class IdlePing : public ShipCompanion {
 public:
  bool isActive() const override { return false; }
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "TestPing"; }
};

// Each test sends its command through ui->uiCommand, so the enable switches apply as in play.
// Results are read from the state in impl() and from the fixture's recorders: orders, senders,
// camera and eventLog.
class CommandsTest : public HudTest {
 protected:
  void Run(int32_t id, int32_t data1 = 0, int32_t data2 = 0) { ui->uiCommand(id, data1, data2); }
  bool DiscShown() { return ui->pieplate().isMode(Pieplate::Shown); }
};

TEST_F(CommandsTest, TheDiscCommandsShowTheDiscInTheirStateAndTakeItAwayAgain) {
  Select({Wing("Fighter", 0, 3, {AB_Move, AB_Hyperspace})});
  struct Case {
    int32_t command;
    MUI_States state;
    OrderType order;
  };
  for (const Case& c : {Case{MUI_MoveCommand, MOVE, OT_Move}, Case{MUI_HyperspaceCommand, HYPERSPACE, OT_Hyperspace}}) {
    // Attack mode is set first so that the Normal expected below has to come from the disc command
    // itself.
    impl().commandModeTransition(MUI_CM_Attack, true, false);
    Run(c.command);
    EXPECT_EQ(impl().uiState, c.state) << c.command;
    EXPECT_TRUE(DiscShown()) << c.command;
    EXPECT_EQ(ui->pieplate().getCommand(), c.order) << c.command;
    EXPECT_EQ(ui->pieplate().getSelection().size(), 3u) << c.command;
    EXPECT_EQ(impl().commandMode, MUI_CM_Normal) << c.command;
    // The same command in its own state is the way out: the first run goes from SELECTION to the
    // case's state, the second goes back and hides the disc.
    Run(c.command);
    EXPECT_EQ(impl().uiState, SELECTION) << c.command;
    EXPECT_FALSE(DiscShown()) << c.command;
  }
  // Another disc state is left alone.
  Run(MUI_HyperspaceCommand);
  // The selected ships can move, so the only thing that stops this command is the hyperspace disc
  // already being up. Cancel is then what ends that state.
  Run(MUI_MoveCommand);
  EXPECT_EQ(impl().uiState, HYPERSPACE);
  Run(MUI_CancelCommand);
  EXPECT_EQ(impl().uiState, SELECTION);
  EXPECT_FALSE(DiscShown());
}

TEST_F(CommandsTest, TheDiscCommandsNeedAbleShipsAndTheirSwitch) {
  Select({Wing("Fighter", 0, 3, {AB_Move})});
  Run(MUI_DropMinesCommand);  // nobody can mine
  EXPECT_EQ(impl().uiState, SELECTION);
  ui->disableCommand(MUI_MoveCommand);
  Run(MUI_MoveCommand);
  EXPECT_EQ(impl().uiState, SELECTION);
  // The switch goes back on before the selection is emptied, which leaves the empty selection as
  // the only reason for the next refusal.
  ui->enableCommand(MUI_MoveCommand);
  ui->selector().clearSelected();
  Run(MUI_MoveCommand);
  EXPECT_EQ(impl().uiState, SELECTION);
  EXPECT_FALSE(DiscShown());
}

TEST_F(CommandsTest, AttackWithoutArgumentsTogglesTheMode) {
  Run(MUI_AttackCommand);
  EXPECT_EQ(impl().commandMode, MUI_CM_Attack);
  EXPECT_TRUE(impl().commandModeLocked);
  Run(MUI_AttackCommand);
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
  Run(MUI_AttackCommand);
  EXPECT_EQ(impl().commandMode, MUI_CM_Attack);
}

TEST_F(CommandsTest, HarvestKeyDownThenUpWithoutAClickSendsAHarvestWithoutTarget) {
  // Only this frigate can harvest. The fighters are selected beside it to show that the order
  // lists just the squadrons with the ability.
  Squadron* collectors = Wing("Frigate", 0, 1, {AB_Harvest});
  Select({collectors, Wing("Fighter", 0, 3, {AB_Move})});
  // The first argument is the key's direction, 0 for down and 1 for up. Down only enters the mode;
  // the order waits for up, because a click in between could have given it a target.
  Run(MUI_HarvestCommand, 0);
  EXPECT_EQ(impl().commandMode, MUI_CM_Harvest);
  EXPECT_TRUE(orders.empty());
  Run(MUI_HarvestCommand, 1);
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
  ASSERT_EQ(OrderTypes(), std::vector<OrderType>{OT_Resource});
  const auto* harvest = dynamic_cast<const SquadronList2SelectionBase*>(orders[0].get());
  ASSERT_NE(harvest, nullptr);
  EXPECT_EQ(harvest->getSquadrons(), std::vector<uint32_t>{collectors->getID()});
  EXPECT_TRUE(harvest->getTargets().empty());
  // Key up outside the harvest mode sends nothing.
  Run(MUI_HarvestCommand, 1);
  EXPECT_EQ(orders.size(), 1u);
}

TEST_F(CommandsTest, ModifierKeysChooseTheModeByTheKeysHeld) {
  Select({Wing("Fighter", 0, 3)});
  struct Case {
    const char* what;
    int32_t command;
    int32_t up;
    std::vector<int> held;
    uint32_t mode;
    bool modifier;
  };
  // The rows pair a key event with the other keys still held. Control down alone gives Attack with
  // the modifier flag set, but with shift held it gives ForceAttack and the flag stays clear.
  // Releasing shift while control is held also ends in Attack, yet without the flag.
  const Case cases[] = {
      {"shift down", MUI_ShiftModifierCommand, 0, {}, MUI_CM_Add, false},
      {"shift up", MUI_ShiftModifierCommand, 1, {}, MUI_CM_Normal, false},
      {"shift down, control held", MUI_ShiftModifierCommand, 0, {kControl}, MUI_CM_ForceAttack, false},
      {"shift up, control held", MUI_ShiftModifierCommand, 1, {kControl}, MUI_CM_Attack, false},
      {"control down", MUI_ControlModifierCommand, 0, {}, MUI_CM_Attack, true},
      {"control down, shift held", MUI_ControlModifierCommand, 0, {kShift}, MUI_CM_ForceAttack, false},
      {"control up, shift held", MUI_ControlModifierCommand, 1, {kShift}, MUI_CM_Attack, true},
      {"control up", MUI_ControlModifierCommand, 1, {}, MUI_CM_Normal, false},
      {"focus down", MUI_FocusModifierCommand, 0, {}, MUI_CM_Eye, false},
      {"focus up, shift and control held", MUI_FocusModifierCommand, 1, {kShift, kControl}, MUI_CM_ForceAttack, false},
      {"focus up, shift held", MUI_FocusModifierCommand, 1, {kShift}, MUI_CM_Add, false},
      {"focus up, control held", MUI_FocusModifierCommand, 1, {kControl}, MUI_CM_Attack, true},
  };
  for (const Case& c : cases) {
    // Repair is not the expected mode of any row, so a handler that did nothing would fail every
    // one of them.
    impl().commandModeTransition(MUI_CM_Repair, false, false);
    // The key table outlives a row, so both keys are released before this row's are pressed.
    for (int key : {kShift, kControl}) input.down[key] = false;
    for (int key : c.held) input.down[key] = true;
    Run(c.command, c.up);
    EXPECT_EQ(impl().commandMode, c.mode) << c.what;
    EXPECT_EQ(impl().modifierModeActive, c.modifier) << c.what;
    if (c.mode != MUI_CM_Normal) {
      EXPECT_TRUE(impl().commandModeLocked) << c.what;
    }
  }
  // Control down with nothing selected changes nothing; outside the idle states no key does.
  for (int key : {kShift, kControl}) input.down[key] = false;
  // The rows above had fighters selected, and there control down gave Attack. Without a selection
  // the mode has to stay Normal.
  ui->selector().clearSelected();
  impl().commandModeTransition(MUI_CM_Normal, false, false);
  Run(MUI_ControlModifierCommand, 0);
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
  // MOVE is a disc state. Shift down would give Add in an idle state, so an unchanged Normal shows
  // that the handler looked at the state first.
  impl().setUIState(MOVE);
  Run(MUI_ShiftModifierCommand, 0);
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
}

TEST_F(CommandsTest, AGroupKeyTwiceWithinAQuarterSecondFocusesTheCamera) {
  Squadron* wing = Wing("Fighter", 0, 3);
  // The group is filled without selecting its ships, so the selection seen after the first key
  // press is the key's own work.
  ui->selector().addToHotKeyGroup(2, wing->getShips());
  Run(MUI_SelectGroupCommand, 2);
  EXPECT_EQ(ui->selector().getSelected().size(), 3u);
  EXPECT_TRUE(camera.focused.empty());
  EXPECT_EQ(impl().lastSelectedGroup, 2);
  // The timer looks started in the future: no time has passed.
  impl().groupKeyTimer.m_startTime = Timer::getCurrentTime() + 10 * impl().groupKeyTimer.m_frequency;
  // The ten seconds of margin keep a slow run from turning this press into a late one. Being the
  // second within the quarter second, it hands the group's three ships to the camera.
  Run(MUI_SelectGroupCommand, 2);
  ASSERT_EQ(camera.focused.size(), 1u);
  EXPECT_EQ(camera.focused[0].size(), 3u);
  // A second later the key selects again.
  impl().groupKeyTimer.m_startTime = Timer::getCurrentTime() - impl().groupKeyTimer.m_frequency;
  // One frequency's worth of ticks is one second, four times the limit, so the press counts as a
  // first one and the camera's list stays at one entry.
  Run(MUI_SelectGroupCommand, 2);
  EXPECT_EQ(camera.focused.size(), 1u);
  // The event is raised for each press on a filled group, the focusing one included: three
  // presses, three events.
  EXPECT_EQ(eventLog->count(GE_HotkeyGroupSelected), 3);
  // An empty group does nothing at all.
  Run(MUI_SelectGroupCommand, 5);
  EXPECT_EQ(impl().lastSelectedGroup, 2);
  EXPECT_EQ(eventLog->count(GE_HotkeyGroupSelected), 3);
}

TEST_F(CommandsTest, CreatingAGroupWithNothingSelectedEmptiesIt) {
  Squadron* wing = Wing("Fighter", 0, 3);
  Select({wing});
  Run(MUI_CreateGroupCommand, 4);
  EXPECT_EQ(ui->selector().getHotKeyGroup(4).size(), 3u);
  // No group has been selected by key in this test, so the one event comes from creating the
  // group.
  EXPECT_EQ(eventLog->count(GE_HotkeyGroupSelected), 1);
  ui->selector().clearSelected();
  Run(MUI_CreateGroupCommand, 4);
  EXPECT_TRUE(ui->selector().getHotKeyGroup(4).empty());
}

TEST_F(CommandsTest, TheSelectionComesOnlyThroughItsTypedEntry) {
  Squadron* wing = Wing("Fighter", 0, 3);
  Selection given(UntrackedMask, wing->getShips());
  vr2test::ReportCapture reports;
  Run(MUI_SetSelectionCommand, 12345, 0);
  EXPECT_TRUE(ui->selector().getSelected().empty());
  EXPECT_TRUE(reports.contains("MUI_SetSelectionCommand: takes a selection, not the number 12345; refused"));
  ui->setSelection(given);
  EXPECT_EQ(ui->selector().getSelected().size(), 3u);
  // A disabled command takes no selection either.
  ui->selector().clearSelected();
  ui->disableCommand(MUI_SetSelectionCommand);
  ui->setSelection(given);
  EXPECT_TRUE(ui->selector().getSelected().empty());
}

TEST_F(CommandsTest, EscapeSkipsOnceThenClearsTheModeAndTheSelection) {
  Select({Wing("Fighter", 0, 3)});
  universe->EnableSkip(true);
  // Three things are now there for escape to undo: the skippable scene, the mode and the
  // selection. Each press takes one of them, in that order.
  impl().commandModeTransition(MUI_CM_Attack, true, false);
  Run(MUI_CancelCommand);
  EXPECT_TRUE(universe->isSkipping());
  EXPECT_EQ(impl().fadeState, 2);
  // The press was used up by the skip, so the attack mode is still on.
  EXPECT_EQ(impl().commandMode, MUI_CM_Attack);
  // The fade is not started again; the next escapes cancel the mode, then the selection.
  impl().fadeUpdate(0.1f);
  // One update has moved the fade along from its start. A fade begun again by the next escape
  // would show as a different level.
  const float level = impl().fadeLevel;
  Run(MUI_CancelCommand);
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
  EXPECT_EQ(impl().fadeLevel, level);
  Run(MUI_CancelCommand);
  EXPECT_TRUE(ui->selector().getSelected().empty());
  // With a second argument escape only returns to normal.
  impl().commandModeTransition(MUI_CM_Guard, true, false);
  Select({Wing("Fighter", 0, 1)});
  // The second argument stops the cascade after the mode, so the ship selected just before stays
  // selected.
  Run(MUI_CancelCommand, 0, 1);
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
  EXPECT_FALSE(ui->selector().getSelected().empty());
}

TEST_F(CommandsTest, TheCameraCommands) {
  // Zoom takes its direction from the argument: 1 is in, 0 is out. The recorder keeps the calls in
  // order, so the list below checks the sequence as well.
  Run(MUI_ZoomCommand, 1);
  Run(MUI_ZoomCommand, 0);
  Run(MUI_NextFocusCommand);
  Run(MUI_PreviousFocusCommand);
  EXPECT_FLOAT_EQ(camera.zoomFactor, 2.15f);
  EXPECT_EQ(camera.calls, (std::vector<std::string>{"zoom in", "zoom out", "forward", "back"}));
}

TEST_F(CommandsTest, SensorPingAndScuttleGoThroughTheSenders) {
  // The maker is consulted while a ship is being built, so it has to be in place before the wing
  // is made. It is taken away straight after, since it is set for the whole Ship class and would
  // reach other ships.
  Ship::setCompanionMakerForTests(ShipCompanionKind::SensorPingManager, [](Ship&) -> ShipCompanion* { return new IdlePing; });
  Squadron* pingers = Wing("Frigate", 0, 1, {AB_SensorPing});
  Ship::setCompanionMakerForTests(ShipCompanionKind::SensorPingManager, nullptr);
  Select({pingers});
  Run(MUI_SensorPingCommand);
  ASSERT_EQ(senders.names(), std::vector<std::string>{"ping"});
  EXPECT_EQ(senders.sent[0].ids, std::vector<uint32_t>{pingers->getID()});
  senders.sent.clear();
  ui->selector().clearSelected();
  // This frigate has no ping ability, and the list of sent commands was cleared before, so
  // anything in it now would come from the second command.
  Select({Wing("Frigate", 0, 1, {AB_Move})});
  Run(MUI_SensorPingCommand);
  EXPECT_TRUE(senders.sent.empty());
}

TEST_F(CommandsTest, StopAndScuttleOrderOnlyTheLocalPlayersShips) {
  // Both wings have the same abilities, which leaves the owner as the only difference the handlers
  // can act on.
  Squadron* own = Wing("Frigate", 0, 1, {AB_Move, AB_Stop, AB_Scuttle});
  Squadron* enemy = Wing("Frigate", 1, 1, {AB_Move, AB_Stop, AB_Scuttle});
  // A selection holding another player's ship is not stopped at all.
  Select({own, enemy});
  // The mode serves as a witness: a refused stop leaves Attack alone, while the accepted one at
  // the end returns it to Normal.
  impl().commandModeTransition(MUI_CM_Attack, true, false);
  Run(MUI_StopCommand);
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(impl().commandMode, MUI_CM_Attack);
  // Scuttling takes the own ship that can scuttle, and nothing else.
  Run(MUI_ScuttleCommand);
  ASSERT_EQ(senders.names(), std::vector<std::string>{"scuttle"});
  // Scuttle sends the ids of ships, unlike the sensor ping, which sends the ids of squadrons.
  EXPECT_EQ(senders.sent[0].ids, std::vector<uint32_t>{own->getShips()[0]->getSobID().getID()});
  ui->selector().clearSelected();
  Select({own});
  Run(MUI_StopCommand);
  EXPECT_EQ(OrderTypes(), std::vector<OrderType>{OT_Halt});
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
}

TEST_F(CommandsTest, SelectAllVisibleTakesTheOwnSelectableShipsInView) {
  Squadron* near = Wing("Fighter", 0, 3);
  Squadron* away = Wing("Frigate", 0, 1);
  Wing("Frigate", 1, 1);
  away->getShips()[0]->setLocalFlag(Sob::LocalOutsideView, true);
  Run(MUI_SelectAllVisibleCommand);
  const Selection& selected = ui->selector().getSelected();
  // Three is the fighter wing alone. The frigate outside the view or the enemy's frigate would
  // each make it four.
  EXPECT_EQ(selected.size(), 3u);
  for (Sob* sob : near->getShips()) EXPECT_TRUE(selected.contains(sob));
}

TEST_F(CommandsTest, MilitaryTogglesOnKeyDownOnlyInTheIdleStates) {
  struct Case {
    MUI_States state;
    uint32_t before;
    int32_t up;
    uint32_t after;
  };
  for (const Case& c : {Case{SELECTION, MUI_CM_Normal, 0, MUI_CM_Military}, Case{SELECTION, MUI_CM_Military, 0, MUI_CM_Normal},
                        Case{BANDBOX, MUI_CM_Attack, 0, MUI_CM_Military}, Case{SELECTION, MUI_CM_Normal, 1, MUI_CM_Normal},
                        Case{MOVE, MUI_CM_Attack, 0, MUI_CM_Normal}}) {
    // The state is set before the mode, so the command starts from the row's mode whatever the
    // state change does to it. The last row shows that in MOVE the key does not just do nothing:
    // it takes Attack back to Normal.
    impl().setUIState(c.state);
    impl().commandModeTransition(c.before, false, false);
    Run(MUI_MilitaryCommand, c.up);
    EXPECT_EQ(impl().commandMode, c.after) << c.state << " " << c.before << " " << c.up;
  }
}

}  // namespace
}  // namespace hudtest
