// The command interface's command handlers: the movement-disc commands, the command-mode
// commands, the orders given at once, the modifier keys, groups and the camera, waypoints and
// Escape's cascade.

#include "game/commands/waypoints/waypoint.h"
#include "game/commands/waypoints/waypointmanager.h"
#include "game/hud/mainuicommands.h"

#include <cstdint>

#include "base/tkstring.h"
#include "core/debug.h"
#include "game/hud/cameraview.h"
#include "game/hud/mainscreen.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/hud/ordersenders.h"
#include "game/hud/upcalls.h"
#include "game/players/gameevents.h"
#include "game/players/player.h"
#include "game/sensors/pieplate.h"
#include "game/sensors/selpredicates.h"
#include "game/session/order.h"
#include "game/session/recorder.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobtype.h"
#include "game/world/universe.h"
#include "platform/platinterface.h"
#include "ui/screens/screen.h"
#include "ui/screens/screenmanager.h"

// Maps command numbers, through the table at the end, to handlers that share one MainUIImpl. Input
// reaches them through its fields: commandArg1 is a target's id, a key-up flag or a group number
// depending on the command, and a nonzero commandArg2 selects a direct form in several handlers.
// Two fields steer the flow: uiState, for a disc, band box or path in progress, and commandMode,
// for a pending order. Handlers usually filter the selector's ships by ability into a temporary
// selection, then hand it to an issue method, an order sender or the disc. Cancelling undoes
// whichever state is open.
const char* const g_hideScreens[12] = {"RightClickMenu", "ObjectivesList",  "DiplomacyScreen", "EventsScreen",
                                       "NewBuildMenu",   "NewResearchMenu", "NewLaunchMenu",   "BuildQueueMenu",
                                       "UnitCapInfoPopup", "StrikeGroupsMenu", "TacticsMenu",  "ChatScreen"};

namespace {

constexpr int kCommandKeyShift = 16;
constexpr int kCommandKeyControl = 17;
constexpr int kKeyAlt = 18;
constexpr int kLeftButton = 0;
// A second press of a group key within this many seconds focuses on the group.
constexpr float kGroupDoubleTap = 0.25f;
constexpr float kZoomFactor = 2.15f;
constexpr float kMineDiscRaise = 400.0f;
// The statistics category of waypoints in the selector's lists.
constexpr int32_t kCategoryWaypoint = 2;
// The selection MainUI::setSelection hands to the set-selection command for one call.
const Selection* s_givenSelection = nullptr;

// With no input interface, keys count as up, so the modifier handlers fall through to their plain
// cases.
bool keyDown(int key) {
  InputInterface* input = MainUIImpl::input();
  return input != nullptr && input->keyIsDown(key);
}

bool playback() { return RecorderPlayingBack(); }

// A band box in progress counts as idle, so key-driven mode changes still work during a drag. The
// disc and waypoint states do not.
bool idle(const MainUIImpl* impl) { return impl->uiState == SELECTION || impl->uiState == BANDBOX; }

void toNormal(MainUIImpl* impl) { impl->commandModeTransition(MUI_CM_Normal, false, false); }
// Escape in SELECTION leaves a mode only if commandModeLocked is set. Modes entered with false as
// the second argument, such as capture, do not ask for the lock here.
void enterLocked(MainUIImpl* impl, uint32_t mode) { impl->commandModeTransition(mode, true, false); }

// This is the selector's live selection, not a copy. Handlers that clear or change the selection
// and still need the old contents copy it first.
Selection& selected(MainUIImpl* impl) { return impl->selector->getSelected(); }

// The selected ships able to use ability now.
Selection ableTo(MainUIImpl* impl, AbilityType ability) {
  Selection out(UntrackedMask);
  // The predicate gets the ability by address, as a pointer to this parameter, so it has to stay
  // in scope until the filtering is done.
  selected(impl).getElementsParam(selShipIsCurrentlyAble, &ability, out);
  return out;
}

Selection ableToBoth(const Selection& from, AbilityType a, AbilityType b) {
  // The predicate takes a single parameter pointer, so the two abilities travel together as an
  // array.
  AbilityType both[2] = {a, b};
  Selection out(UntrackedMask);
  from.getElementsParam(selShipIsCurrentlyAbleExt, both, out);
  return out;
}

Selection filtered(const Selection& from, bool (*pred)(Sob*)) {
  Selection out(UntrackedMask);
  from.getElements(pred, out);
  return out;
}

// The object commandArg1 names, when it is given and alive.
Sob* target(const MainUIImpl* impl) {
  // Zero means that no target was given. An id whose object has died also ends as null, so callers
  // treat a lost target like a missing one.
  if (impl->commandArg1 == 0) return nullptr;
  const SobID id(static_cast<uint32_t>(impl->commandArg1));
  return id.getAliveSobPtr();
}

// A null object gives an empty selection rather than one holding null, so callers can pass the
// result of a failed test straight in.
Selection single(Sob* sob) {
  Selection out(UntrackedMask);
  if (sob != nullptr) out.push_back(sob);
  return out;
}

uint32_t localPlayerIndex() {
  const Player* player = selLocalPlayer();
  // Without a local player the result is 0, which is also what a player with index 0 would give,
  // so callers cannot tell the two apart.
  return player != nullptr ? static_cast<uint32_t>(player->getPlayerIndex()) : 0u;
}

bool mayHyperspace() {
  return hudUpCalls().mayHyperspace();
}

// The disc put away: reset, its effect off, back to plain selection.
void discOff(MainUIImpl* impl) {
  // The state goes back to SELECTION even when there is no disc, so the interface cannot stay
  // stuck in a disc state. The command mode is left to the caller.
  if (impl->pieplate != nullptr) {
    impl->pieplate->reset();
    impl->pieplate->enableEffect(false);
  }
  impl->setUIState(SELECTION);
}

// The disc shown for ships with an order type.
void discOn(MainUIImpl* impl, const Selection& ships, OrderType order) {
  Pieplate* disc = impl->pieplate;
  if (disc == nullptr) return;
  // Height and mode left from the last use are cleared before the disc is shown, so each order
  // starts from the reset height.
  disc->resetHeight();
  disc->setHeightMode(false);
  disc->setMode(Pieplate::Shown);
  disc->enableEffect(true);
  disc->setSelection(ships);
  disc->setCommand(order);
}

// The movement-disc commands' shared pattern: in their own state they put the disc away; in
// SELECTION they show it for their ships and enter their state.
template <class Setup>
void discCommand(MainUIImpl* impl, int32_t id, MUI_States state, Setup setup) {
  // These checks come before the toggle, so during playback, or while the command is disabled, a
  // press neither opens nor closes the disc.
  if (playback() || !impl->enabledCommands.test(static_cast<size_t>(id))) return;
  if (impl->uiState == state) {
    discOff(impl);
    return;
  }
  // One disc state cannot replace another directly. Pressing the move-attack key in MOVE does
  // nothing, and the player must first return to SELECTION.
  if (impl->uiState != SELECTION) return;
  Selection ships(UntrackedMask);
  OrderType order = OT_Move;
  // The callback fills in the ships and may change the order type from the OT_Move default. If it
  // leaves the ships empty, nothing has been changed yet and the command simply ends.
  setup(ships, order);
  if (ships.empty()) return;
  discOn(impl, ships, order);
  impl->setUIState(state);
  toNormal(impl);
}

void publishGroup(MainUIImpl* impl, int32_t group, int32_t kind) {
  // The event carries a pointer to the live selection, so it shows the selection as it stands when
  // published. The kind is 1 for selecting a group, and 2 or 3 for storing one.
  if (GameEventSys* events = GameEventSys::Instance())
    events->PublishEvent(NDGameEvent_HotkeyGroupSelected(impl->currentPlayer, &selected(impl), group, kind));
}

// Escape's skip: a mission that allows skipping is asked once, and the screen fades out.
bool requestSkip(MainUIImpl* impl) {
  // The isSkipping test makes a second request return false, so a repeated Escape does not restart
  // the fade and goes on to its ordinary work instead.
  if (universe == nullptr || !universe->canSkip() || universe->isSkipping()) return false;
  universe->setSkipping(true);
  impl->fadeOut(1.0f, impl->fadeBackTime);
  return true;
}

void closeFirstListedScreen() {
  UI::NewUIScreenManager* manager = UI::NewUIScreenManager::i();
  if (manager == nullptr) return;
  // The order of the active screens decides which one closes, not the order of the names. If
  // ChatScreen comes before TacticsMenu in the active list, ChatScreen closes, although its name
  // is last in the table.
  for (UI::NewUIScreen* screen : manager->GetActiveScreenList()) {
    for (const char* name : g_hideScreens) {
      // The comparison ignores case.
      if (lstrcmpi(screen->m_name.c_str(), name) == 0) {
        manager->DeactivateScreen(screen);
        // Leaving at once closes one screen per call and avoids walking on through a list that the
        // deactivation may have changed.
        return;
      }
    }
  }
}

// The modifier keys' part in the disc's height mode.
void heightModeKey(MainUIImpl* impl, bool keyUp) {
  Pieplate* disc = impl->pieplate;
  if (disc == nullptr || !disc->isMode(Pieplate::Shown)) return;
  if (!keyUp) {
    impl->enterPieplateHeightMode();
    return;
  }
  // While the left button is dragging, releasing the key does not end height mode, so the drag
  // carries on as it began.
  if (impl->buttonDragging[kLeftButton]) return;
  const bool wasHeight = disc->isHeightMode() || disc->isDepthMode();
  impl->leavePieplateHeightMode();
  // The cursor moves only when this release really ended the mode: the disc was in height or depth
  // mode before the call and is in neither after it. Otherwise the pointer would jump on an
  // unrelated key release.
  if (wasHeight && !disc->isHeightMode() && !disc->isDepthMode()) muiPutCursorOnDisc(*disc);
}

// Shared by a second press of the waypoint command and by Escape. It ends the path with endPath,
// where the temporary path uses cancelPath, and it leaves waypointMode as it was.
void endWaypointPath(MainUIImpl* impl) {
  if (WaypointManager* manager = WaypointManager::current()) manager->endPath();
  discOff(impl);
  toNormal(impl);
  impl->pathInProgress = false;
}

}  // namespace

// Only the pointer is kept, so the selection must stay alive until the set-selection command has
// run, and null must be given afterwards to stop a later command from using it.
void muiCmdGiveSelection(const Selection* selection) { s_givenSelection = selection; }

namespace muiCmd {

// ---- the movement disc -----------------------------------------------------------------------

void MoveCommand(MainUIImpl* impl) {
  discCommand(impl, MUI_MoveCommand, MOVE, [impl](Selection& ships, OrderType& order) {
    // A selection of waypoints alone skips the AB_Move ability filter and is moved as it is.
    if (impl->selector->isSelectedOnly(kCategoryWaypoint)) {
      ships.append(selected(impl));
      order = OT_Move;
      return;
    }
    ships.append(ableTo(impl, AB_Move));
    order = OT_Move;
    // One ship is enough to change the order for the whole group. If one of ten selected ships
    // belongs to a squadron whose active attack command can handle move requests, all ten get
    // OT_AttackMove, and the search stops there.
    for (Sob* sob : ships) {
      Ship* ship = sob->getShipPtr();
      Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
      Command* command = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
      if (command != nullptr && command->getCommandType() == COMMAND_Attack && command->canHandleMoveRequests()) {
        order = OT_AttackMove;
        break;
      }
    }
  });
}

void MoveAttackCommand(MainUIImpl* impl) {
  discCommand(impl, MUI_MoveAttackCommand, MOVEATTACK, [impl](Selection& ships, OrderType& order) {
    // A ship must be able both to move and to attack, so those with only one of the abilities are
    // left out of the order.
    ships.append(ableToBoth(selected(impl), AB_Move, AB_Attack));
    order = OT_AttackMove;
  });
}

void HyperspaceCommand(MainUIImpl* impl) {
  // Permission is checked ahead of the shared toggle, so it is needed for closing the disc with
  // this command as well as for opening it.
  if (!mayHyperspace()) return;
  discCommand(impl, MUI_HyperspaceCommand, HYPERSPACE, [impl](Selection& ships, OrderType& order) {
    ships.append(ableTo(impl, AB_Hyperspace));
    order = OT_Hyperspace;
  });
}

void SetRallyPoint(MainUIImpl* impl) {
  discCommand(impl, MUI_SetRallyPoint, RALLYPOINT, [impl](Selection& ships, OrderType& order) {
    ships.append(ableTo(impl, AB_AcceptDocking));
    order = OT_SetRallyPoint;
  });
}

void DropMinesCommand(MainUIImpl* impl) {
  // The state is noted before the toggle so that the box shape and the raise are applied only by
  // the press that opened the disc. Without it, a press refused in MINERADIUS, for instance during
  // playback, would raise the disc by another 400.
  const bool wasSelection = impl->uiState == SELECTION;
  discCommand(impl, MUI_DropMinesCommand, MINERADIUS, [impl](Selection& ships, OrderType& order) {
    ships.append(ableTo(impl, AB_Mine));
    order = OT_LayMines;
  });
  if (wasSelection && impl->uiState == MINERADIUS && impl->pieplate != nullptr) {
    impl->pieplate->setShape(Pieplate::Box);
    impl->pieplate->incHeight(kMineDiscRaise);
  }
}

// ---- command modes ----------------------------------------------------------------------------

void AttackCommand(MainUIImpl* impl) {
  // In the direct form a living target is attacked at once, and a missing one puts the interface
  // in attack mode to wait for it. The key form below just toggles the mode and does not check for
  // able ships.
  if (impl->commandArg2 != 0) {
    const Selection ships = ableTo(impl, AB_Attack);
    if (ships.empty()) return;
    if (Sob* t = target(impl)) {
      toNormal(impl);
      // An object that cannot be attacked is replaced by null, so the attack is issued with an
      // empty target selection rather than with that object.
      impl->issueAttackCommand(ships, single(selIsSobAttackable(t) ? t : nullptr), false);
    } else {
      enterLocked(impl, MUI_CM_Attack);
    }
    return;
  }
  if (impl->commandMode == MUI_CM_Attack)
    toNormal(impl);
  else
    enterLocked(impl, MUI_CM_Attack);
}

// Works like the attack command, but its key form needs an idle interface and at least one ship
// able to guard before it enters the mode. Leaving the mode needs no able ship.
void GuardCommand(MainUIImpl* impl) {
  const Selection ships = ableTo(impl, AB_Guard);
  if (impl->commandArg2 != 0) {
    if (ships.empty()) return;
    if (Sob* t = target(impl)) {
      toNormal(impl);
      impl->issueGuardCommand(ships, single(t));
    } else {
      enterLocked(impl, MUI_CM_Guard);
    }
    return;
  }
  if (!idle(impl)) return;
  if (impl->commandMode == MUI_CM_Guard)
    toNormal(impl);
  else if (!ships.empty())
    enterLocked(impl, MUI_CM_Guard);
}

void HarvestCommand(MainUIImpl* impl) {
  const Selection ships = ableTo(impl, AB_Harvest);
  if (impl->commandArg2 != 0) {
    if (ships.empty()) return;
    toNormal(impl);
    // Unlike attack and guard, a missing target does not lead to a mode here: the order goes out
    // without one.
    if (Sob* t = target(impl))
      impl->issueHarvestCommand(ships, single(t));
    else
      impl->issueHarvestCommand(ships);
    return;
  }
  if (!idle(impl)) return;
  // Here commandArg1 is the key-up flag: key down enters the mode and key up resolves it. If a
  // click has already ended the harvest mode, the key up does nothing.
  if (impl->commandArg1 != 0) {
    // Key up without a click in between: the harvesters find their own field.
    if (impl->commandMode == MUI_CM_Harvest) {
      if (!ships.empty()) impl->issueHarvestCommand(ships);
      toNormal(impl);
    }
  } else if (!ships.empty()) {
    enterLocked(impl, MUI_CM_Harvest);
  }
}

void SpecialAttackCommand(MainUIImpl* impl) {
  if (impl->commandArg2 != 0) {
    const int32_t n = impl->commandArg2;
    Selection ships(UntrackedMask);
    for (Sob* sob : ableTo(impl, AB_SpecialAttack)) {
      Ship* ship = sob->getShipPtr();
      // The number counts from 1 while the index counts from 0: a commandArg2 of 2 picks ships
      // whose index is 1. A ship with index -1 gives 0, which can never match, because this branch
      // runs only for nonzero numbers.
      if (hudUpCalls().specialAttackIndex(ship) + 1 == n) ships.push_back(sob);
    }
    if (ships.empty()) return;
    Sob* t = target(impl);
    // The target must be a ship. Any other living object is treated like no target, and the mode
    // is entered with the requested number stored.
    if (t != nullptr && t->getShipPtr() != nullptr) {
      impl->issueAttackCommand(ships, single(t), true);
    } else {
      enterLocked(impl, MUI_CM_SpecialAttack);
      impl->specialAttackIndex = n;
    }
    return;
  }
  if (!idle(impl)) return;
  // Key down enters the mode if some selected ship has the ability, and key up leaves it, but only
  // if the special attack mode is still the current one.
  if (impl->commandArg1 == 0) {
    if (!ableTo(impl, AB_SpecialAttack).empty()) enterLocked(impl, MUI_CM_SpecialAttack);
  } else if (impl->commandMode == MUI_CM_SpecialAttack) {
    toNormal(impl);
  }
}

void CaptureCommand(MainUIImpl* impl) {
  const Selection ships = ableTo(impl, AB_Capture);
  if (ships.empty()) return;
  // The target id is read only in the direct form. In the key form commandArg1 may hold something
  // else, so the command goes straight to capture mode.
  Sob* t = impl->commandArg2 != 0 ? target(impl) : nullptr;
  if (t != nullptr && t->getShipPtr() != nullptr)
    impl->issueCaptureCommand(ships, t->getShipPtr());
  else
    impl->commandModeTransition(MUI_CM_Capture, false, false);
}

void RepairCommand(MainUIImpl* impl) {
  if (!idle(impl)) return;
  if (impl->commandMode == MUI_CM_Repair) {
    toNormal(impl);
  } else if (!ableTo(impl, AB_Repair).empty()) {
    enterLocked(impl, MUI_CM_Repair);
    impl->modifierModeActive = true;
  }
}

void RallyObjectCommand(MainUIImpl* impl) {
  if (!idle(impl)) return;
  if (impl->commandMode == MUI_CM_SetRallyObject)
    toNormal(impl);
  else if (!ableTo(impl, AB_AcceptDocking).empty())
    enterLocked(impl, MUI_CM_SetRallyObject);
}

void DeployMinesCommand(MainUIImpl* impl) {
  if (!ableTo(impl, AB_Mine).empty()) impl->commandModeTransition(MUI_CM_Mine, false, false);
}

void MilitaryCommand(MainUIImpl* impl) {
  if (!impl->enabledCommands.test(MUI_MilitaryCommand)) return;
  // Any case other than a fresh key down while idle ends in normal mode: a second press, a key up,
  // or a press in a disc state.
  if (idle(impl) && impl->commandMode != MUI_CM_Military && impl->commandArg1 == 0)
    enterLocked(impl, MUI_CM_Military);
  else
    toNormal(impl);
}

// ---- orders given at once ----------------------------------------------------------------------

void StopCommand(MainUIImpl* impl) {
  const Selection& set = selected(impl);
  for (Sob* sob : set) {
    // One object owned by somebody else cancels the whole command, with neither a partial halt nor
    // a mode change.
    if (selOwnerOf(sob) != impl->currentPlayer) return;
  }
  toNormal(impl);
  impl->issueHaltCommand(Selection(UntrackedMask, set));
}

void DockCommand(MainUIImpl* impl) {
  const Selection ships = filtered(selected(impl), selShipCanDock);
  if (ships.empty()) return;
  if (impl->commandArg2 != 0) {
    // With no living target the ships are still ordered to dock, just without a named destination.
    if (Sob* t = target(impl))
      impl->issueDockCommand(ships, single(t));
    else
      impl->issueDockCommand(ships);
    toNormal(impl);
    return;
  }
  impl->issueDockCommand(ships);
}

void RetireCommand(MainUIImpl* impl) {
  // The selection is copied first, so the order covers what was selected at the call, whatever the
  // mode change does to the live selection.
  const Selection set(UntrackedMask, selected(impl));
  if (impl->commandArg2 != 0) {
    toNormal(impl);
    impl->issueRetireCommand(set);
  } else if (idle(impl)) {
    impl->issueRetireCommand(set);
  }
}

void ParadeCommand(MainUIImpl* impl) {
  if (!idle(impl)) return;
  const Selection ships = ableTo(impl, AB_Parade);
  if (!ships.empty()) impl->issueParadeCommand(ships);
}

void CloakCommand(MainUIImpl* impl) {
  const Selection ships = ableTo(impl, AB_Cloak);
  if (!ships.empty()) impl->issueCloakCommand(ships);
}

void DefenseFieldCommand(MainUIImpl* impl) {
  const Selection ships = ableTo(impl, AB_DefenseField);
  if (!ships.empty()) impl->issueDefenseFieldCommand(ships);
}

void SensorPingCommand(MainUIImpl* impl) {
  // The ability test only decides whether the order goes out. The squadron list is then built from
  // the whole selection, not from the able ships alone.
  if (ableTo(impl, AB_SensorPing).empty()) return;
  SquadronList squadrons(SquadronList::SL_NoObserve);
  squadrons.convert(selected(impl));
  OrderSenders::i().sendSensorPingOrder(squadrons, localPlayerIndex());
}

void ScuttleCommand(MainUIImpl* impl) {
  Selection ships(UntrackedMask);
  Selection subsystems(UntrackedMask);
  // The two tests are independent and feed two separate orders, so a mixed selection can scuttle
  // ships and retire subsystems in one press.
  for (Sob* sob : selected(impl)) {
    if (selIsSobControllableShip(sob) && selCanSobScuttle(sob)) ships.push_back(sob);
    if (selIsRetireableSubSystem(sob)) subsystems.push_back(sob);
  }
  if (!ships.empty()) OrderSenders::i().sendOrderScuttle(ships, localPlayerIndex());
  if (!subsystems.empty()) OrderSenders::i().sendRetireSubSystemsOrder(subsystems, localPlayerIndex());
}

// ---- modifier keys ---------------------------------------------------------------------------

void ShiftModifierCommand(MainUIImpl* impl) {
  // A nonzero commandArg1 means the key was released. On release the mode falls back to whichever
  // modifier is still held: with Control down, pressing Shift gives force attack, releasing Shift
  // gives attack, and releasing Control then gives normal.
  const bool keyUp = impl->commandArg1 != 0;
  if (idle(impl)) {
    if (!keyUp) {
      enterLocked(impl, keyDown(kCommandKeyControl) ? MUI_CM_ForceAttack : MUI_CM_Add);
    } else if (keyDown(kCommandKeyControl)) {
      enterLocked(impl, MUI_CM_Attack);
    } else if (keyDown(kKeyAlt)) {
      enterLocked(impl, MUI_CM_Eye);
    } else {
      toNormal(impl);
    }
  }
  // This runs outside the idle test because the disc is shown in states that are not idle, and
  // there the key changes height mode instead of the command mode.
  heightModeKey(impl, keyUp);
}

void ControlModifierCommand(MainUIImpl* impl) {
  const bool keyUp = impl->commandArg1 != 0;
  if (idle(impl)) {
    if (!keyUp) {
      // Control alone starts no attack mode with an empty selection. The release branches below do
      // not make this check.
      if (!selected(impl).empty()) {
        if (keyDown(kCommandKeyShift)) {
          enterLocked(impl, MUI_CM_ForceAttack);
        } else {
          enterLocked(impl, MUI_CM_Attack);
          impl->modifierModeActive = true;
        }
      }
    } else if (keyDown(kCommandKeyShift)) {
      enterLocked(impl, MUI_CM_Attack);
      impl->modifierModeActive = true;
    } else if (keyDown(kKeyAlt)) {
      enterLocked(impl, MUI_CM_Eye);
    } else {
      toNormal(impl);
    }
  }
  heightModeKey(impl, keyUp);
}

// Mirrors the Shift and Control handlers for the third modifier, but has no part in the disc's
// height mode. On release Shift is tested first, so Shift and Control held together give force
// attack.
void FocusModifierCommand(MainUIImpl* impl) {
  if (!idle(impl)) return;
  if (impl->commandArg1 == 0) {
    enterLocked(impl, MUI_CM_Eye);
  } else if (keyDown(kCommandKeyShift)) {
    enterLocked(impl, keyDown(kCommandKeyControl) ? MUI_CM_ForceAttack : MUI_CM_Add);
  } else if (keyDown(kCommandKeyControl)) {
    enterLocked(impl, MUI_CM_Attack);
    impl->modifierModeActive = true;
  } else {
    toNormal(impl);
  }
}

// ---- selection, groups and the camera -------------------------------------------------------

void SetSelectionCommand(MainUIImpl* impl) {
  if (s_givenSelection == nullptr) {
    dbTracef("MUI_SetSelectionCommand: takes a selection, not the number %d; refused", impl->commandArg1);
    return;
  }
  // The copy keeps the new contents intact even if the given pointer refers to the selector's own
  // selection, which the next calls clear.
  const Selection given(UntrackedMask, *s_givenSelection);
  impl->selector->clearSelected();
  impl->selector->clearSelectedUncontrollable();
  impl->selector->addToSelected(given);
  impl->selectedControllableShips();
  impl->selectionChanged();
}

void SelectGroupCommand(MainUIImpl* impl) {
  const int32_t n = impl->commandArg1;
  Selector& selector = *impl->selector;
  const Selection group(UntrackedMask, selector.getHotKeyGroup(n));
  if (group.empty()) return;
  // Pressing group 3 twice 0.2 seconds apart selects it and then focuses the camera on it; at 0.3
  // seconds the second press selects it again. The contents must still match, so a group added
  // with Shift to other ships is not focused. A start time of 0 means the timer has not run yet.
  if (selected(impl).equalContents(group) && n == impl->lastSelectedGroup &&
      impl->groupKeyTimer.m_startTime != 0 && impl->groupKeyTimer.getElapsedTimeReal() < kGroupDoubleTap) {
    CameraCommandView::i().focus(Selection(UntrackedMask, selected(impl)), true, false, true);
  } else {
    // Shift adds the group to the current selection. Uncontrollable objects are dropped in both
    // cases.
    if (!keyDown(kCommandKeyShift)) selector.clearSelected();
    selector.clearSelectedUncontrollable();
    selector.selectHotKeyGroup(n);
  }
  // The timer restarts after a focus too, so a quick third press focuses again.
  impl->groupKeyTimer.reset();
  impl->groupKeyTimer.start();
  impl->lastSelectedGroup = n;
  publishGroup(impl, n, 1);
}

void CreateGroupCommand(MainUIImpl* impl) {
  const int32_t n = impl->commandArg1;
  Selector& selector = *impl->selector;
  // An empty selection erases the group, but a selection without controllable ships leaves it
  // untouched.
  if (selected(impl).empty()) {
    selector.clearHotKeyGroup(n);
    return;
  }
  Selection ships = filtered(selected(impl), selIsSobControllableShip);
  if (ships.empty()) return;
  const Selection& group = selector.getHotKeyGroup(n);
  // Kind 3 means the old group was extended: a group of four stored again with the same four plus
  // two more gives 6 > 4 and kind 3. Six ships that lack one of the old four give kind 2. This
  // must be worked out before the clear below, while the old group still exists.
  const int32_t kind = ships.contains(group) && ships.size() > group.size() ? 3 : 2;
  selector.clearHotKeyGroup(n);
  selector.addToHotKeyGroup(n, ships);
  impl->issueHotkeyGroupCommand(&ships, n);
  publishGroup(impl, n, kind);
}

void SelectAllVisibleCommand(MainUIImpl* impl) {
  // The old selection goes first, even when there is no current player to select ships for.
  impl->selector->clearSelected();
  if (impl->currentPlayer == nullptr) return;
  for (Sob* sob : impl->currentPlayer->getAwakeShips()) {
    if (!sob->isLocalFlagSet(Sob::LocalOutsideView) && selIsSobSelectable(sob)) impl->selector->addToSelected(sob);
  }
}

void FocusCommand(MainUIImpl* impl) { impl->pressMiddle(); }

void NextFocusCommand(MainUIImpl*) { CameraCommandView::i().focusForward(); }

void PreviousFocusCommand(MainUIImpl*) { CameraCommandView::i().focusBack(); }

void FocusHomeCommand(MainUIImpl* impl) {
  if (impl->currentPlayer == nullptr) return;
  const Selection homes = ableToBoth(impl->currentPlayer->getAwakeShips(), AB_Builder, AB_AcceptDocking);
  if (homes.empty()) return;
  CameraCommandView& camera = CameraCommandView::i();
  // The first home is the default, used when the camera is not focused on exactly one of the
  // homes.
  Sob* next = homes[0];
  const Selection* focus = camera.getFocusSelection();
  if (camera.focusedOnShips() && homes.size() > 1 && focus != nullptr && focus->size() == 1) {
    for (uint32_t i = 0; i < homes.size(); ++i) {
      if (homes[i] == (*focus)[0]) {
        // The remainder wraps the cycle: with three homes and the focus on index 2, (2 + 1) % 3
        // gives index 0.
        next = homes[(i + 1) % homes.size()];
        break;
      }
    }
  }
  camera.focus(single(next), true, false, true);
}

void ZoomCommand(MainUIImpl* impl) {
  CameraCommandView& camera = CameraCommandView::i();
  // The factor is set before the zoom call, so that this zoom already uses it.
  camera.setZoomFactor(kZoomFactor);
  camera.cameraZoom(impl->commandArg1 != 0);
}

void SensorsManagerToggle(MainUIImpl* impl) {
  // The flag is the opposite of the present enabled state, so it is worked out before the toggle
  // call, which may change that state.
  if (impl->sensorsManager != nullptr) impl->sensorsManager->setSwitchingOn(!impl->sensorsManager->isEnabled());
  hudUpCalls().sensorsManagerToggle();
}

void OrderFeedbackCommand(MainUIImpl* impl) { hudUpCalls().orderFeedbackSetPersistentRender(impl->commandArg1 != 0); }

// ---- waypoints --------------------------------------------------------------------------------

void WaypointModeCommand(MainUIImpl* impl) {
  impl->waypointMode = !impl->waypointMode;
  // Only switching the mode off goes further: waypoints then leave the selection, while ships in
  // it stay selected.
  if (impl->waypointMode) return;
  Selection waypoints(UntrackedMask);
  SobType type = SobType::Waypoint;
  selected(impl).getElementsParam(selIsSobType, &type, waypoints);
  if (!waypoints.empty()) impl->selector->removeFromSelected(waypoints);
}

void DeleteCommand(MainUIImpl* impl) {
  WaypointManager* manager = WaypointManager::current();
  if (manager == nullptr || playback()) return;
  Selection waypoints(UntrackedMask);
  SobType type = SobType::Waypoint;
  selected(impl).getElementsParam(selIsSobType, &type, waypoints);
  if (waypoints.empty()) return;
  // The points leave the selection before the manager deletes them, so the selection does not go
  // on holding deleted objects.
  impl->selector->removeFromSelected(waypoints);
  manager->deletePoints(waypoints);
}

void WaypointCommand(MainUIImpl* impl) {
  if (playback()) return;
  if (impl->uiState == WAYPOINT) {
    endWaypointPath(impl);
    return;
  }
  if (impl->uiState != SELECTION || selected(impl).empty()) return;
  // The disc, the path search and the camera focus all work from this one copy, so a change to the
  // live selection along the way does not affect them.
  const Selection set(UntrackedMask, selected(impl));
  impl->waypointMode = true;
  discOn(impl, set, OT_WaypointMove);
  impl->pathInProgress = true;
  if (WaypointManager* manager = WaypointManager::current()) {
    // A selected way point edits its path from there; otherwise a new path starts.
    Sob* first = nullptr;
    for (Sob* sob : set)
      if (first == nullptr && sob->getSobType() == SobType::Waypoint) first = sob;
    if (first != nullptr)
      manager->editPath(first);
    else
      manager->newPath();
  }
  if (set.containsType(SobType::Waypoint)) CameraCommandView::i().focus(set, true, false, true);
  enterLocked(impl, MUI_CM_WaypointMove);
  impl->setUIState(WAYPOINT);
}

void TempWaypointCommand(MainUIImpl* impl) {
  if (playback()) return;
  if (impl->uiState == TEMP_WAYPOINT) {
    // A second press completes the path and issues its order, just as Escape does in this state.
    EndTempWaypointCommand(impl, true);
    return;
  }
  if (impl->uiState != SELECTION || selected(impl).empty()) return;
  impl->waypointMode = true;
  discOn(impl, Selection(UntrackedMask, selected(impl)), OT_WaypointMove);
  if (impl->pieplate != nullptr) impl->pieplate->setAllowMouseOver(true);
  impl->pathInProgress = true;
  if (WaypointManager* manager = WaypointManager::current()) manager->newPath();
  impl->setUIState(TEMP_WAYPOINT);
  impl->commandModeTransition(MUI_CM_WaypointMove, true, true);
}

void EndTempWaypointCommand(MainUIImpl* impl, bool toSelection) {
  // The temporary path's points become the order's, and the path goes.
  if (WaypointManager* manager = WaypointManager::current()) {
    if (WaypointPath* path = manager->getEditingPath()) {
      // The points have to be taken and the order issued before cancelPath, which discards the
      // path they come from. With no path being edited, no order is sent, but the clean-up still
      // runs.
      const std::vector<vector3> points = path->getPathPoints();
      const Selection ships(UntrackedMask, selected(impl));
      impl->issueMoveWaypointCommand(ships, points, SobID());
    }
    manager->cancelPath();
  }
  if (impl->pieplate != nullptr) {
    impl->pieplate->reset();
    impl->pieplate->enableEffect(false);
  }
  // With false the disc is still put away, but uiState and the command mode stay as they are, for
  // a caller that sets them itself.
  if (toSelection) {
    impl->setUIState(SELECTION);
    toNormal(impl);
  }
  impl->pathInProgress = false;
}

// ---- Escape -----------------------------------------------------------------------------------

void CancelCommand(MainUIImpl* impl) {
  UI::NewUIScreenManager* manager = UI::NewUIScreenManager::i();
  // The checks run from the outermost layer inwards and each one returns, so one press closes the
  // menu, ends a direct-form cancel or skips a playing sequence without also touching the state
  // below.
  if (manager != nullptr && manager->IsActive("InGameMenu")) {
    MainScreen::MainRegionUserEvent(MainScreen::eMenu, 0, 0);
    return;
  }
  if (impl->commandArg2 != 0) {
    toNormal(impl);
    return;
  }
  if (hudUpCalls().nisPlaying()) {
    hudUpCalls().nisSkip();
    return;
  }
  switch (impl->uiState) {
    case MOVE:
    case HYPERSPACE:
    case RALLYPOINT:
    case MINERADIUS:
    case MOVEATTACK:
      discOff(impl);
      break;
    case BANDBOX:
      // The hold function is cleared only if it is the selection hold and the camera mode is off,
      // so another hold in progress is not cut short.
      if (impl->holdFunction == MainUIImpl::uiSelectHold && !impl->inCameraMode) {
        impl->bandBoxActive = false;
        impl->holdFunction = MainUIImpl::uiNULL;
      }
      impl->selector->clearSelecting();
      impl->setUIState(SELECTION);
      break;
    case WAYPOINT:
      endWaypointPath(impl);
      break;
    case WAYPOINT_MOVE:
      discOff(impl);
      break;
    case TEMP_WAYPOINT:
      EndTempWaypointCommand(impl, true);
      break;
    case SELECTION:
      // In SELECTION a granted skip ends the command here and keeps the mode and the selection.
      // The other states are closed first and ask for the skip after the switch.
      if (requestSkip(impl)) return;
      // One press removes one layer: first a locked mode, then the selection, then a listed
      // screen. With ships selected in a locked mode and a menu open, it takes three presses to
      // clear them all.
      if (impl->commandMode != MUI_CM_Normal && impl->commandModeLocked) {
        toNormal(impl);
      } else if (!selected(impl).empty() || !impl->selector->getSelectedUncontrollable().empty()) {
        impl->selector->clearSelected();
        impl->selector->clearSelectedUncontrollable();
      } else {
        closeFirstListedScreen();
      }
      return;
  }
  requestSkip(impl);
}

}  // namespace muiCmd

// The row with the null handler closes the table, so new commands go before it.
const MainUICommandRow g_commandCallbacks[] = {
    {MUI_WaypointCommand, muiCmd::WaypointCommand},
    {MUI_WaypointModeCommand, muiCmd::WaypointModeCommand},
    {MUI_DeleteCommand, muiCmd::DeleteCommand},
    {MUI_FocusCommand, muiCmd::FocusCommand},
    {MUI_NextFocusCommand, muiCmd::NextFocusCommand},
    {MUI_PreviousFocusCommand, muiCmd::PreviousFocusCommand},
    {MUI_AttackCommand, muiCmd::AttackCommand},
    {MUI_MoveCommand, muiCmd::MoveCommand},
    {MUI_StopCommand, muiCmd::StopCommand},
    {MUI_DockCommand, muiCmd::DockCommand},
    {MUI_GuardCommand, muiCmd::GuardCommand},
    {MUI_ParadeCommand, muiCmd::ParadeCommand},
    {MUI_HarvestCommand, muiCmd::HarvestCommand},
    {MUI_SelectAllVisibleCommand, muiCmd::SelectAllVisibleCommand},
    {MUI_FocusHomeCommand, muiCmd::FocusHomeCommand},
    {MUI_SensorsManagerToggleCommand, muiCmd::SensorsManagerToggle},
    {MUI_HyperspaceCommand, muiCmd::HyperspaceCommand},
    {MUI_RepairCommand, muiCmd::RepairCommand},
    {MUI_SpecialAttackCommand, muiCmd::SpecialAttackCommand},
    {MUI_SetRallyPoint, muiCmd::SetRallyPoint},
    {MUI_SetRallyObject, muiCmd::RallyObjectCommand},
    {MUI_RetireCommand, muiCmd::RetireCommand},
    {MUI_DropMinesCommand, muiCmd::DropMinesCommand},
    {MUI_CreateGroupCommand, muiCmd::CreateGroupCommand},
    {MUI_SelectGroupCommand, muiCmd::SelectGroupCommand},
    {MUI_SetSelectionCommand, muiCmd::SetSelectionCommand},
    {MUI_ShiftModifierCommand, muiCmd::ShiftModifierCommand},
    {MUI_ControlModifierCommand, muiCmd::ControlModifierCommand},
    {MUI_FocusModifierCommand, muiCmd::FocusModifierCommand},
    {MUI_ZoomCommand, muiCmd::ZoomCommand},
    {MUI_OrderFeedbackCommand, muiCmd::OrderFeedbackCommand},
    {MUI_CancelCommand, muiCmd::CancelCommand},
    {MUI_MoveAttackCommand, muiCmd::MoveAttackCommand},
    {MUI_MilitaryCommand, muiCmd::MilitaryCommand},
    {MUI_DefenseFieldCommand, muiCmd::DefenseFieldCommand},
    {MUI_CloakCommand, muiCmd::CloakCommand},
    {MUI_CaptureCommand, muiCmd::CaptureCommand},
    {MUI_SensorPingCommand, muiCmd::SensorPingCommand},
    {MUI_DeployMinesCommand, muiCmd::DeployMinesCommand},
    {MUI_ScuttleCommand, muiCmd::ScuttleCommand},
    {MUI_TempWaypointCommand, muiCmd::TempWaypointCommand},
    {0, nullptr}};
