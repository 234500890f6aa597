// The command interface's mouse: presses, holds and releases become clicks, band boxes, disc
// height drags and camera turns; every drawn frame the object under the cursor and the command
// mode it gives are worked out; and the selection processing gives a clicked or boxed set its
// meaning under the current command mode.

#include <algorithm>
#include <cmath>

#include "core/math/rect.h"
#include "game/commands/waypoints/waypointmanager.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/hud/upcalls.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/sensors/pieplate.h"
#include "game/sensors/selpredicates.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/cursor/cursor.h"
#include "game/view/viewer.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobtype.h"
#include "platform/platinterface.h"
#include "ui/screens/screenmanager.h"

// Turns raw button events into clicks, band boxes, disc height drags and camera turns, and works
// out each frame what the cursor is over. A press of the left or right button records a position
// and starts a timer, a hold past a threshold becomes a drag, and a release ends the drag or, if
// quick enough, gives a click. Clicks branch on uiState first and on commandMode second, and end
// as an order, a new selection or a disc action. updateSelTargs drives the per-frame pass, in
// which detectMouseOver picks the object under the cursor and, unless the mode is locked, the mode
// a later click will act on. selectionAbilities links the two halves: selectionChanged builds it
// from the selection and evaluateMouseOver reads it.
bool bPressedSingleForDouble = false;

namespace {

// Key codes of the input service, a different numbering from the button indexes below: the left
// button is key 1 but index 0 in the per-button arrays.
constexpr int kMouseKeyLeftButton = 1;
constexpr int kKeyLeftDouble = 6;
constexpr int kMouseKeyShift = 16;
constexpr int kLeft = 0;
constexpr int kRight = 2;

// The selector's categories.
constexpr int32_t kOwnShips = 0;
constexpr int32_t kOwnSubsystems = 1;
constexpr int32_t kWaypoints = 2;
constexpr int32_t kEnemies = 3;

// Leaves x and y as they were when there is no input service, so callers must pass in initialised
// values, usually the last known position.
void readCursor(float& x, float& y) {
  if (InputInterface* input = MainUIImpl::input()) input->getCursorPosition(x, y);
}

bool mouseKeyDown(int key) {
  InputInterface* input = MainUIImpl::input();
  return input != nullptr && input->keyIsDown(key);
}

// A start time of zero counts as not running. The releases use this to see that the other button
// has already called off the click of this press.
bool running(const Timer& timer) { return timer.m_startTime != 0; }

void restart(Timer& timer) {
  timer.reset();
  timer.start();
}

// The elapsed seconds of a running timer, which then stops.
float stopAndRead(Timer& timer) {
  const float seconds = timer.getElapsedTimeReal();
  timer.stop();
  return seconds;
}

// A command of the interface, as its key would run it.
void runCommand(int32_t id) {
  // Does nothing while no MainUI exists, so a click handled before its creation or after its end
  // is harmless.
  if (MainUI::isCreated()) MainUI::i()->uiCommand(id, 0, 0);
}

void setCursorType(int type) {
  if (g_pCursor != nullptr) g_pCursor->setType(type);
}

bool isShip(const Sob* sob) { return sob != nullptr && sob->getSobType() == SobType::Ship; }
bool isType(const Sob* sob, SobType type) { return sob != nullptr && sob->getSobType() == type; }

bool able(Ship* ship, AbilityType ability) { return ship != nullptr && ship->isCurrentlyAble(ability); }

bool ableSob(Sob* sob, AbilityType ability) { return selShipIsCurrentlyAble(sob, &ability); }

void focusCamera(const Selection& selection) {
  if (g_pCameraCommand != nullptr && !selection.empty()) g_pCameraCommand->focus(selection, true, false, true);
}

// The states are not contiguous, so the range covers 5 to 9 and the two low ones are named.
// BANDBOX (1), WAYPOINT_MOVE (4) and SELECTION (10) are therefore no disc states, and a drag in
// WAYPOINT_MOVE starts neither a box nor a height change.
bool discStateOf(MUI_States state) { return state == MOVE || state == WAYPOINT || (state >= HYPERSPACE && state <= TEMP_WAYPOINT); }

// The resource units of the local player, fixed point.
int64_t localResourceUnits() {
  Player* player = selLocalPlayer();
  // Without a local player the amount is zero, so anything with a positive cost counts as out of
  // reach.
  return player != nullptr ? player->getNumResourceUnitsFixedPoint().raw : 0;
}

bool gateAffordable(Sob* gate) {
  Ship* ship = gate != nullptr ? gate->getShipPtr() : nullptr;
  const Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
  // The up-call's cost is compared directly with the raw fixed-point amount, without the scaling
  // by 1024 that the hyperspace cost gets. A gate with no ship or squadron asks for the cost of a
  // null squadron.
  return localResourceUnits() >= hudUpCalls().gateCost(squadron);
}

bool canReceive(Sob* host, Sob* docker) {
  Ship* h = host != nullptr ? host->getShipPtr() : nullptr;
  Ship* d = docker != nullptr ? docker->getShipPtr() : nullptr;
  if (h == nullptr || d == nullptr) return false;
  return hudUpCalls().canReceiveShip(h, d);
}


// A host the ship may dock with: a ship able to accept docking that is no enemy.
bool dockHost(Sob* sob) { return isShip(sob) && ableSob(sob, AB_AcceptDocking) && !selIsSobEnemy(sob); }

}  // namespace

// ---- the buttons -------------------------------------------------------------------------------

void MainUIImpl::pressLeft() {
  // While the right-click menu is up nothing is recorded, so buttonDown stays false and the
  // matching release has no click to give.
  if (rightClickMenuOpened) return;
  float x = mouseX, y = mouseY;
  readCursor(x, y);
  if (InputInterface* input = MainUIImpl::input()) {
    // Takes the position stored for the key press rather than the present one, so that a mouse
    // already moving does not shift the start of a band box. The double-press key is asked as well
    // because doublePressLeft passes empty-space double clicks on to this method.
    if (input->keyIsDown(kMouseKeyLeftButton)) input->keyDownMousePos(kMouseKeyLeftButton, x, y);
    else if (input->keyIsDown(kKeyLeftDouble)) input->keyDownMousePos(kKeyLeftDouble, x, y);
  }
  // The current and the pressed position start out equal, so the drag distance measured in
  // holdLeft begins at zero.
  mouseX = pressX[kLeft] = x;
  mouseY = pressY[kLeft] = y;
  restart(pressTimer[kLeft]);
  buttonDragging[kLeft] = false;
  buttonDown[kLeft] = true;
  if (discStateOf(uiState) && muiTwkLeftClickSnaps) tryToSnapToSquadFoot();
}

void MainUIImpl::holdLeft() {
  if (rightClickMenuOpened || cameraModeCaptured) return;
  readCursor(mouseX, mouseY);
  if (!buttonDragging[kLeft]) {
    // Each axis is tested by itself, not the length of the move. With a threshold of 4, a move of
    // 3 by 3 is still a click, while 5 by 0 starts a drag.
    if (std::fabs(mouseX - pressX[kLeft]) > muiTwkBandBoxThreshold ||
        std::fabs(mouseY - pressY[kLeft]) > muiTwkBandBoxThreshold) {
      // This comes before the call of holdFunction below because it chooses that function. If it
      // refuses the drag, holdFunction keeps its earlier value, but the button still counts as
      // dragging and its release gives no click.
      onDragStartLeft();
      buttonDragging[kLeft] = true;
    }
  }
  if (buttonDragging[kLeft]) holdFunction(this);
}

void MainUIImpl::releaseLeft() {
  if (rightClickMenuOpened) return;
  readCursor(mouseX, mouseY);
  // A right press under way gives no click now that the left was used with it.
  if (buttonDown[kRight] && running(pressTimer[kRight])) pressTimer[kRight].stop();
  // A press ends either as a drag or as a click, never both. A press held longer than
  // muiTwkMouseClickSpeed without moving does nothing on release, and neither does one released
  // while the right button is down.
  if (buttonDragging[kLeft]) {
    onDragEndLeft(false);
  } else if (running(pressTimer[kLeft])) {
    const float seconds = stopAndRead(pressTimer[kLeft]);
    if (!buttonDown[kRight] && seconds <= muiTwkMouseClickSpeed) onClickLeft();
  }
  buttonDragging[kLeft] = false;
  buttonDown[kLeft] = false;
  // Besides ending the drag's work, this lets detectMouseOver pick objects again, since it stays
  // off while holdFunction is uiSelectHold.
  holdFunction = uiNULL;
}

void MainUIImpl::doublePressLeft() {
  // Over an object the double press selects by type and no press is recorded, so the flag tells
  // doubleReleaseLeft to ignore the release. Over empty space it is handled as a plain press, and
  // the flag lets the release through to finish it; without that the button would stay down.
  if (!selector->getMouseOver().empty()) {
    selector->selectAllShipsOnScreenOfType(visibleObjects());
    bPressedSingleForDouble = false;
  } else {
    pressLeft();
    bPressedSingleForDouble = true;
  }
}

void MainUIImpl::doubleReleaseLeft() {
  if (bPressedSingleForDouble) releaseLeft();
}

void MainUIImpl::pressRight() {
  readCursor(mouseX, mouseY);
  pressX[kRight] = mouseX;
  pressY[kRight] = mouseY;
  restart(pressTimer[kRight]);
  buttonDragging[kRight] = false;
  rightClickMenuOpened = false;
  buttonDown[kRight] = true;
  const bool discOn = pieplate != nullptr && pieplate->isOn();
  // The menu needs the left button up, the modifier key held and the disc away. Returning at once
  // keeps the camera out of it, and releaseRight relies on that when it skips leaveCameraMode for
  // an opened menu.
  if (rightClickMenuEnabled && !buttonDown[kLeft] && mouseKeyDown(kMouseKeyShift) && !discOn) {
    rightClickMenuOpened = true;
    if (UI::NewUIScreenManager* screens = UI::NewUIScreenManager::i()) screens->ActivateScreen("RightClickMenu", UI::ePopup);
    return;
  }
  // The second button while the left is held turns the camera.
  if (buttonDown[kLeft]) enterCameraMode();
}

void MainUIImpl::holdRight() {
  if (rightClickMenuOpened) return;
  readCursor(mouseX, mouseY);
  if (!buttonDragging[kRight]) {
    if (std::fabs(mouseX - pressX[kRight]) > muiTwkCameraDragThreshold ||
        std::fabs(mouseY - pressY[kRight]) > muiTwkCameraDragThreshold) {
      // With right drags disabled the camera does not turn, but the press is still marked as a
      // drag below, so that its release is not taken for a click.
      if (dragEnabled[kRight]) {
        // A band box under way is dropped before the camera moves, because its corners are screen
        // positions and would cover other objects afterwards. Clearing holdFunction also stops the
        // still-held left button from building the box again.
        if (uiState == BANDBOX) {
          selector->clearSelecting();
          holdFunction = uiNULL;
          setUIState(SELECTION);
        }
        enterCameraMode();
      }
      buttonDragging[kRight] = true;
    }
  }
  if (buttonDragging[kRight]) motionFunction(this);
}

void MainUIImpl::releaseRight() {
  readCursor(mouseX, mouseY);
  if (buttonDragging[kRight]) {
    leaveCameraMode();
    // The cursor goes back where the interaction needs it: on the disc while it is up. (The
    // waypoint paths' join points come with the waypoints.)
    if (discStateOf(uiState) && pieplate != nullptr && pieplate->isOn()) muiPutCursorOnDisc(*pieplate);
  } else {
    // Camera mode may have been entered by pressRight with the left button held, without any drag,
    // so it has to be left here too.
    if (!rightClickMenuOpened) leaveCameraMode();
    // The left button took part in the camera turn, so its own release must not count as a click.
    // Stopping its timer is the counterpart of what releaseLeft does to the right one.
    if (buttonDown[kLeft] && running(pressTimer[kLeft])) pressTimer[kLeft].stop();
    if (running(pressTimer[kRight])) {
      const float seconds = stopAndRead(pressTimer[kRight]);
      if (!rightClickMenuOpened && !buttonDown[kLeft] && seconds <= muiTwkMouseClickSpeed) onClickRight();
    }
  }
  buttonDragging[kRight] = false;
  buttonDown[kRight] = false;
  // Cleared only after the click test above has used it. From here on the left button is handled
  // again.
  rightClickMenuOpened = false;
}

void MainUIImpl::pressMiddle() {
  // What the player commands comes first; the objects picked from other players are focused only
  // when nothing of the player's is selected.
  const Selection& set = selector->getSelected().empty() ? selector->getSelectedUncontrollable() : selector->getSelected();
  if (set.empty() || g_pCameraCommand == nullptr) return;
  const Selection copy(UntrackedMask, set);
  // With the sensors view on and the camera already there, the view drags its focus instead;
  // the sensors view is not built yet.
  if (sensorsViewState == 1 && g_pCameraCommand->isFocussed(copy)) return;
  g_pCameraCommand->focus(copy, true, false, true);
}

void MainUIImpl::resetKeys() {
  for (int button = 0; button < 3; ++button) {
    buttonDown[button] = false;
    buttonDragging[button] = false;
    pressTimer[button].reset();
  }
}

// ---- drags --------------------------------------------------------------------------------------

void MainUIImpl::onDragStartLeft() {
  // While the camera is turning, the mouse movement belongs to it, so no box or height change may
  // start.
  if (motionFunction == uiCameraMotion || !dragEnabled[kLeft]) return;
  if (uiState == SELECTION || uiState == BANDBOX) {
    // An unlocked mode was only suggested by what the cursor passed over, so the box goes back to
    // plain selecting. A locked mode was chosen on purpose and stays, which lets a box pick, for
    // example, the targets of an attack.
    if (!commandModeLocked) commandModeTransition(MUI_CM_Normal, false, false);
    if (uiState == SELECTION) setUIState(BANDBOX);
    holdFunction = uiSelectHold;
  } else if (discStateOf(uiState)) {
    enterPieplateHeightMode();
    holdFunction = uiMoveHold;
  }
}

void MainUIImpl::uiSelectHold(MainUIImpl* impl) {
  if (impl->motionFunction == uiCameraMotion || !impl->mouseSelectionEnabled) return;
  impl->buildSelectionRectangle();
  // Only asks for a box. doBandbox does the costly picking once in the drawn frame and takes the
  // flag down, however many hold events came in between.
  impl->bandBoxActive = true;
}

void MainUIImpl::onDragEndLeft(bool cancelled) {
  if (motionFunction == uiCameraMotion) return;
  if (uiState == BANDBOX) {
    if (!cancelled && !selector->getSelecting().empty()) {
      // Works on a copy, since the selector's own list is live and processing the box changes the
      // selector's state.
      const Selection boxed(UntrackedMask, selector->getSelecting());
      selectionProcess(boxed, true);
    }
    selector->clearSelecting();
    // A zero width and height leave no rectangle behind; the corner values may stay because the
    // next box writes all four.
    bandBoxRect[2] = bandBoxRect[3] = 0.0f;
    setUIState(SELECTION);
  } else if (discStateOf(uiState) && pieplate != nullptr) {
    // Noted before leaving the mode, because afterwards the disc can no longer tell. The cursor is
    // moved only if the disc was in height or depth mode and really left it, since the drag moved
    // the cursor away from the disc's point.
    const bool wasHeight = pieplate->isHeightMode() || pieplate->isDepthMode();
    leavePieplateHeightMode();
    if (wasHeight && !pieplate->isHeightMode() && !pieplate->isDepthMode()) muiPutCursorOnDisc(*pieplate);
  }
  holdFunction = uiNULL;
}

void MainUIImpl::doBandbox() {
  if (mouseSelectionEnabled && bandBoxActive) {
    // A mask of what the box may pick in the current mode. In waypoint mode the normal mask 0x2
    // gains the bit 0x20 and becomes 0x22, and the rally mask 0x30 holds that same bit together
    // with the 0x10 of MUI_CM_Eye. Modes not listed pass 0.
    uint32_t kinds = 0;
    switch (commandMode) {
      case MUI_CM_Normal: kinds = waypointMode ? 0x22 : 0x2; break;
      case MUI_CM_Attack: kinds = 0x4; break;
      case MUI_CM_ForceAttack: kinds = 0x8; break;
      case MUI_CM_Add:
      case MUI_CM_Guard:
      case MUI_CM_Dock: kinds = 0x2; break;
      case MUI_CM_Eye: kinds = 0x10; break;
      case MUI_CM_Harvest: kinds = 0x40; break;
      case MUI_CM_Repair: kinds = 0x80; break;
      case MUI_CM_SpecialAttack: kinds = 0x100; break;
      case MUI_CM_SetRallyObject: kinds = 0x30; break;
      case MUI_CM_Military: kinds = 0x200; break;
      default: kinds = 0; break;
    }
    // The priorities follow the mode only when it is locked; an unlocked one uses the normal
    // table, in line with onDragStartLeft, which resets unlocked modes.
    const uint32_t mode = commandModeLocked ? commandMode : MUI_CM_Normal;
    PrimRectangle rect;
    rect.x = bandBoxRect[0];
    rect.y = bandBoxRect[1];
    rect.width = bandBoxRect[2];
    rect.height = bandBoxRect[3];
    selector->clearSelecting();
    selector->rectDrag(visibleObjects(), rect, kinds, bandBoxPriorities[mode], bandBoxMix);
  }
  // Taken down even when selection is disabled, so an old request cannot draw a box later. The
  // next hold event raises it again.
  bandBoxActive = false;
}

// ---- clicks -------------------------------------------------------------------------------------

void MainUIImpl::onClickLeft() {
  if (motionFunction == uiCameraMotion || !clickEnabled[kLeft]) return;
  // A refused destination changes neither the disc nor the state, so the player can move the
  // cursor and click again.
  if (pieplate != nullptr && pieplate->getMode() == Pieplate::Shown && pieplate->invalidDestination()) {
    playSound(soundBadClick);
    return;
  }
  const auto cancel = [this] {
    if (pieplate != nullptr) {
      pieplate->reset();
      pieplate->enableEffect(false);
    }
    setUIState(SELECTION);
  };
  switch (uiState) {
    case BANDBOX:
    case SELECTION:
      onClickLeft_SELECTION();
      return;
    case MOVE:
    case WAYPOINT_MOVE:
    case HYPERSPACE:
    case RALLYPOINT:
    case MINERADIUS:
    case MOVEATTACK:
      // Cancelling wins over acknowledging when both switches are on. With only
      // muiTwkLeftClickAcknowledges set, the left click runs the same handler as a right click;
      // with both off it is ignored and the disc stays up.
      if (muiTwkLeftClickCancels) {
        cancel();
        return;
      }
      if (!muiTwkLeftClickAcknowledges) return;
      switch (uiState) {
        case MOVE: onClickRight_MOVE(); break;
        case WAYPOINT_MOVE: onClickRight_WAYPOINT_MOVE(true); break;
        case HYPERSPACE: onClickRight_HYPERSPACE(); break;
        case RALLYPOINT: onClickRight_RALLYPOINT(); break;
        case MINERADIUS: onClickRight_MINERADIUS(); break;
        default: onClickRight_MOVEATTACK(); break;
      }
      return;
    case TEMP_WAYPOINT:
      // The temporary path's command and the waypoints come with the command handlers.
      if (!muiTwkLeftClickCancels && muiTwkLeftClickAcknowledges) onClickRight_TEMP_WAYPOINT();
      return;
    case WAYPOINT:
      // Each click puts a point where the disc points.
      if (pieplate != nullptr && pieplate->getMode() == Pieplate::Shown) {
        if (WaypointManager* manager = WaypointManager::current()) manager->addPoint(pieplate->getMoveTo());
      }
      return;
    default:
      return;
  }
}

void MainUIImpl::onClickRight() {
  // A right click during a left press belongs to the two-button camera turn. In the switch below
  // WAYPOINT has no case, so a right click does nothing while a path is being laid.
  if (buttonDown[kLeft] || !clickEnabled[kRight]) return;
  if (pieplate != nullptr && pieplate->getMode() == Pieplate::Shown && pieplate->invalidDestination()) {
    playSound(soundBadClick);
    return;
  }
  switch (uiState) {
    case MOVE: onClickRight_MOVE(); break;
    case BANDBOX:
    case SELECTION: onClickRight_SELECTION(); break;
    case WAYPOINT_MOVE: onClickRight_WAYPOINT_MOVE(false); break;
    case HYPERSPACE: onClickRight_HYPERSPACE(); break;
    case RALLYPOINT: onClickRight_RALLYPOINT(); break;
    case MINERADIUS: onClickRight_MINERADIUS(); break;
    case MOVEATTACK: onClickRight_MOVEATTACK(); break;
    case TEMP_WAYPOINT: onClickRight_TEMP_WAYPOINT(); break;
    default: break;
  }
}

void MainUIImpl::finishDiscAction() {
  if (pieplate != nullptr) {
    // Height or depth mode is left while the disc still reports it; after reset this test could no
    // longer see it.
    if (pieplate->isHeightMode() || pieplate->isDepthMode()) leavePieplateHeightMode();
    pieplate->reset();
  }
  setUIState(SELECTION);
}

void MainUIImpl::onClickRight_MOVE() {
  if (pieplate == nullptr || pieplate->getMode() != Pieplate::Shown) return;
  // A selection of waypoints alone moves with the waypoints' manager, which is not built yet.
  if (!selector->isSelectedOnly(kWaypoints)) {
    const Selection selected(UntrackedMask, selector->getSelected());
    // The order is given before finishDiscAction, because the destination and origin are read from
    // the disc and the reset may discard them. The other disc handlers keep the same sequence.
    issueMoveCommand(selected, pieplate->getMoveTo(), pieplate->getOrigin());
  }
  finishDiscAction();
}

void MainUIImpl::onClickRight_MOVEATTACK() {
  if (pieplate == nullptr || pieplate->getMode() != Pieplate::Shown) return;
  const Selection selected(UntrackedMask, selector->getSelected());
  issueMoveAttackCommand(selected, pieplate->getMoveTo(), pieplate->getOrigin());
  finishDiscAction();
}

void MainUIImpl::onClickRight_RALLYPOINT() {
  if (pieplate == nullptr || pieplate->getMode() != Pieplate::Shown) return;
  const Selection selected(UntrackedMask, selector->getSelected());
  setRallyPoint(selected, pieplate->getMoveTo(), pieplate->getOrigin());
  finishDiscAction();
}

void MainUIImpl::onClickRight_MINERADIUS() {
  if (pieplate == nullptr || pieplate->getMode() != Pieplate::Shown) return;
  const Selection selected(UntrackedMask, selector->getSelected());
  // This call takes the origin before the destination, the reverse of the move and rally calls,
  // and all three are vectors, so the compiler would not notice a swap.
  issueDropMinesCommand(selected, pieplate->getOrigin(), pieplate->getMoveTo(), pieplate->getBoxCorner());
  finishDiscAction();
}

void MainUIImpl::onClickRight_HYPERSPACE() {
  if (pieplate == nullptr || pieplate->getMode() != Pieplate::Shown) return;
  const Selection selected(UntrackedMask, selector->getSelected());
  const float cost = hudUpCalls().hyperspaceCost(selected, pieplate->getOrigin(), pieplate->getMoveTo());
  // The cost in the resource units' 10-bit fixed point, truncated.
  const int64_t fixed = static_cast<int64_t>(cost * 1024.0f);
  // Too little money leaves the disc up, so a cheaper destination can be tried. A cost of 250.5
  // becomes 256512, which a player with 250 units, 256000 in fixed point, cannot pay.
  if (localResourceUnits() < fixed) return;
  issueHyperspaceCommand(selected, pieplate->getMoveTo(), pieplate->getOrigin());
  finishDiscAction();
}

void MainUIImpl::onClickRight_WAYPOINT_MOVE(bool leftClick) {
  WaypointManager* manager = WaypointManager::current();
  std::vector<vector3> points;
  int32_t first = 0;
  bool forward = true;
  // The path comes from the waypoint manager and not from the disc. Without a manager or a path no
  // order is given, but the state still returns to SELECTION.
  if (manager != nullptr && manager->getPath(&points, nullptr, &first, &forward)) {
    const Selection selected(UntrackedMask, selector->getSelected());
    issueWaypointMoveCommand(selected, &points, static_cast<uint32_t>(first), forward, false, leftClick);
  }
  setUIState(SELECTION);
}

void MainUIImpl::onClickRight_TEMP_WAYPOINT() {
  // A click on nothing keeps the state, so the player can try again. Over an object the state ends
  // even when nothing is selected and no order is given.
  if (selector->getMouseOver().empty()) return;
  if (!selector->getSelected().empty()) {
    const Selection clicked(UntrackedMask, selector->getMouseOver());
    selectionProcess(clicked, false);
  }
  setUIState(SELECTION);
  commandModeTransition(MUI_CM_Normal, false, false);
}

void MainUIImpl::onClickRight_SELECTION() {
  const bool notOwn = !selector->isSelectedEither(kOwnShips, kOwnSubsystems);
  const bool ownShips = selector->isSelectedOnly(kOwnShips);
  const bool waypoints = notOwn && selector->isSelectedOnly(kWaypoints);
  switch (commandMode) {
    case MUI_CM_WaypointMove:
      setUIState(WAYPOINT_MOVE);
      return;
    case MUI_CM_Move:
      // A selection of waypoints alone may also start a move, unlike the move-attack below, which
      // needs ships or subsystems of the player.
      if (!notOwn || ownShips || waypoints) {
        setCursorType(0);
        // The mode returns to normal before the command runs, so that the mode or state the
        // command sets is not overwritten afterwards.
        commandModeTransition(MUI_CM_Normal, false, false);
        runCommand(MUI_MoveCommand);
      }
      return;
    case MUI_CM_MoveAttack:
      if (!notOwn) {
        setCursorType(0);
        commandModeTransition(MUI_CM_Normal, false, false);
        runCommand(MUI_MoveAttackCommand);
      }
      return;
    default:
      break;
  }
  if (notOwn) return;
  Selection clicked(UntrackedMask, selector->getMouseOver());
  if (!clicked.empty() && isShip(clicked[0])) {
    Ship* ship = clicked[0]->getShipPtr();
    // The order is meant for the whole squadron of the clicked ship, so its other ships join the
    // target list, wherever they are. Only the first object is widened this way.
    if (ship != nullptr && ship->getSquadron() != nullptr) clicked.append(ship->getSquadron()->getShips());
  }
  selectionProcess(clicked, false);
}

void MainUIImpl::onClickLeft_SELECTION() {
  if (!mouseSelectionEnabled) return;
  if (commandMode == MUI_CM_Add) {
    onClickLeft_SELECTION_ADD();
    return;
  }
  // Focusing leaves the mode as it is, so several objects can be looked at in turn. An empty set
  // leaves the camera alone.
  if (commandMode == MUI_CM_Eye) {
    Selection focusable(UntrackedMask);
    selector->getMouseOver().getElements(selIsSobFocusable, focusable);
    focusCamera(focusable);
    return;
  }
  Selection clicked(UntrackedMask);
  selector->getMouseOver().getElements(selIsSobSelectable, clicked);
  // In a mixed set the player's own objects win, so everything below sees either own objects only
  // or none at all.
  if (clicked.areAnyElements(selIsSobCurrentPlayers) && !clicked.areAllElements(selIsSobCurrentPlayers))
    clicked.makeElements(selIsSobCurrentPlayers);

  if (!clicked.empty()) {
    bool ordered = true;
    switch (commandMode) {
      // Attack and repair can be set just by hovering, so a left click orders them only while a
      // modifier is active; otherwise it selects. The modes listed without that test order at
      // once.
      case MUI_CM_Attack:
        if (modifierModeActive) IssueAttackCommand(clicked);
        else ordered = false;
        break;
      case MUI_CM_ForceAttack: IssueForceAttackCommand(clicked); break;
      case MUI_CM_Guard: IssueGuardCommand(clicked); break;
      case MUI_CM_Repair:
        if (modifierModeActive) IssueRepairCommand(clicked);
        else ordered = false;
        break;
      case MUI_CM_SpecialAttack: IssueSpecialAttackCommand(clicked); break;
      default: ordered = false; break;
    }
    if (ordered) {
      commandModeTransition(MUI_CM_Normal, false, false);
      return;
    }
    if (clicked.areAnyElements(selIsSobCurrentPlayers)) {
      if (clicked.containsOnlyType(SobType::Ship)) {
        Sob* first = clicked[0];
        Selection group(UntrackedMask, clicked);
        appendShipGroup(first, group);
        Ship* ship = first->getShipPtr();
        Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
        const bool inStrikeGroup = squadron != nullptr && squadron->getStrikeGroup() != nullptr;
        // The first click on a ship of a strike group takes every squadron of the group. Clicking
        // a ship that is already selected goes to the other branch and narrows the selection to
        // the ships near it in its own squadron.
        if (inStrikeGroup && !first->isSelected()) {
          selector->clearSelected();
          // Without the up-call the strike group cannot be listed, and the clicked squadron stands
          // in for it.
          const std::vector<Squadron*> members = hudUpCalls().strikeGroupSquadrons.filled()
                                                     ? hudUpCalls().strikeGroupSquadrons(squadron)
                                                     : std::vector<Squadron*>{squadron};
          for (Squadron* member : members) {
            const Selection& ships = member->getShips();
            const Selection& selected = selector->getSelected();
            const bool same = selected.size() == ships.size() && selected.contains(ships);
            if (!same) selector->addToSelected(ships);
          }
        } else {
          selector->moveToSelected(group, nullptr);
        }
      } else {
        if (selector->isSelectedOnly(kOwnSubsystems)) selectedControllableSubsystems();
        selector->moveToSelected(clicked, nullptr);
      }
      if (selector->isSelectedOnly(kOwnShips)) selectedControllableShips();
    } else {
      selector->moveToSelectedUncontrollable(clicked);
    }
    setCursorType(0);
    commandModeTransition(MUI_CM_Normal, false, false);
    return;
  }
  // A click on nothing first gives up a locked mode and keeps the selection; only a further click,
  // with no mode locked, clears it.
  if (commandModeLocked) {
    setCursorType(0);
    commandModeTransition(MUI_CM_Normal, false, false);
  } else {
    selector->clearSelected();
    selector->clearSelectedUncontrollable();
  }
}

void MainUIImpl::onClickLeft_SELECTION_ADD() {
  const Selection mouseOver(UntrackedMask, selector->getMouseOver());
  Selection group(UntrackedMask, mouseOver);
  if (!mouseOver.empty() && isShip(mouseOver[0])) appendShipGroup(mouseOver[0], group);
  selector->clearSelectedUncontrollable();
  // With nothing selected, adding works like a plain selection: enemies go to the list of objects
  // that can only be looked at, anything else selectable becomes the selection.
  if (selector->getSelected().empty()) {
    Selection selectable(UntrackedMask);
    mouseOver.getElements(selIsSobSelectable, selectable);
    if (selectable.empty()) return;
    if (selectable.areAllElements(selIsSobEnemy)) {
      selector->moveToSelectedUncontrollable(mouseOver);
      return;
    }
    if (selectable.areAllElements(selIsSobControllableShip)) selectedControllableShips();
    selector->moveToSelected(group, nullptr);
    return;
  }
  if (selector->isSelectedOnly(kEnemies)) {
    selector->moveToSelectedUncontrollable(mouseOver);
    return;
  }
  // Waypoints join only a selection made of waypoints; with ships selected the click is ignored,
  // which keeps the two kinds apart.
  if (selector->isMouseOverOnly(kWaypoints)) {
    if (selector->isSelectedOnly(kWaypoints)) selector->addToSelected(mouseOver);
    return;
  }
  if (selector->isMouseOverOnly(kOwnShips)) {
    if (selector->isSelectedOnly(kOwnShips)) {
      // Each ship is switched by its own state, so a squadron of five with two selected ends up
      // with the other three. A boxed set in selectionProcess is instead added or removed as a
      // whole.
      for (Sob* sob : group) {
        if (sob->isSelected()) selector->removeFromSelected(sob);
        else selector->addToSelected(sob);
      }
    } else {
      selector->moveToSelected(group, nullptr);
    }
    selectedControllableShips();
  }
}

void MainUIImpl::appendShipGroup(Sob* sob, Selection& group) const {
  // Dead objects and zombies add nothing, so a group is never built around something already
  // destroyed.
  if (sob == nullptr || (sob->getDeterministicFlags() & (Sob::FlagDead | Sob::FlagZombie)) != 0) return;
  if (!isShip(sob)) {
    group.push_back(sob);
    return;
  }
  Ship* ship = sob->getShipPtr();
  Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
  // A ship without a squadron adds nothing, not even itself. Callers that must keep it put the
  // clicked object into the group beforehand.
  if (squadron == nullptr) return;
  const float limit = muiTwkMaxDistanceForGroupSelection;
  for (Sob* member : squadron->getShips()) {
    // The distance is measured from the clicked ship, not from the squadron's centre, so scattered
    // squadrons may give different groups depending on the ship. The clicked ship is at distance
    // zero and passes for any positive limit.
    if ((member->getPosition() - sob->getPosition()).length() < limit) group.push_back(member);
  }
}

const Selection& MainUIImpl::visibleObjects() {
  // A static empty list, so that the returned reference stays valid when there is neither an
  // up-call nor a viewer.
  static const Selection s_none{};
  if (hudUpCalls().visibleObjects.filled()) return *hudUpCalls().visibleObjects();
  return g_pViewer != nullptr ? g_pViewer->getRenderList() : s_none;
}

// ---- what is under the cursor -------------------------------------------------------------------

bool MainUIImpl::nearWaypointPath(float x, float y) {
  WaypointManager* manager = WaypointManager::current();
  if (manager == nullptr || g_pCameraCommand == nullptr) return false;
  const Camera& camera = g_pCameraCommand->getCamera();
  vector3 direction;
  // The test is made along the ray from the camera through the cursor, so a path counts as near
  // when it looks near on the screen, whatever its depth.
  camera.getMouseRay(x, y, direction);
  return manager->isPointNearPath2D(camera.getPosition(), direction, nullptr);
}

void MainUIImpl::detectMouseOver(float x, float y) {
  mouseOverKind = 5;
  const bool discBlocks =
      pieplate != nullptr && pieplate->isOn() && (pieplate->isHeightMode() || !pieplate->getAllowMouseOver());
  // No object is offered while a box is drawn, the camera turns, the cursor is hidden or the disc
  // claims the mouse. The list is emptied so that a click cannot act on what was under the cursor
  // earlier.
  if (!mouseOverEnabled || cursorHideCount > 0 || holdFunction == uiSelectHold || discBlocks ||
      motionFunction == uiCameraMotion) {
    selector->clearMouseOver();
    return;
  }
  const Selection candidates(UntrackedMask, selector->findMouseOverCandidates(visibleObjects(), x, y));
  // This mode only selects the priority table that decides between overlapping candidates. The
  // mode a click will use is set afterwards by evaluateMouseOver, from the object chosen.
  const uint32_t mode = commandModeLocked ? commandMode : bestCommandMode(candidates, x, y);
  selector->chooseBestMouseOver(mouseOverPriorities[mode < kMainUICommandModes ? mode : 0], mouseOverMix);
  evaluateMouseOver(x, y);
  // The disc has the focus only when no object lies under the cursor, so the two never compete for
  // it.
  if (pieplate != nullptr && pieplate->isOn()) pieplate->setFocused(selector->getMouseOver().empty());
}

namespace {

// The modeOrder walk: the last mode of the highest non-zero count; none: fallback.
uint32_t pickMode(const std::vector<MUI_CommandModes>& order, const int (&votes)[kMainUICommandModes],
                  uint32_t fallback) {
  uint32_t best = fallback;
  int bestCount = 0;
  for (MUI_CommandModes mode : order) {
    // Equal counts go to the later mode in the order. With the order Attack, Repair, Dock and the
    // votes 3, 3, 1 the result is Repair. A mode missing from the order cannot win, whatever its
    // votes.
    if (votes[mode] != 0 && votes[mode] >= bestCount) {
      best = mode;
      bestCount = votes[mode];
    }
  }
  return best;
}

}  // namespace

uint32_t MainUIImpl::bestCommandMode(const Selection& candidates, float x, float y) {
  const Selection& selected = selector->getSelected();
  if (selected.empty()) return MUI_CM_Normal;
  const bool nearPath = waypointMode && (pieplate == nullptr || !pieplate->isOn()) && nearWaypointPath(x, y);
  const bool selectionUnderMouse = selected.containsAnyOfMe(candidates);
  int votes[kMainUICommandModes] = {};
  for (Sob* sob : selected) {
    if (!isShip(sob)) continue;
    // Every selected ship gives one vote, for the mode its own vote over the candidates prefers.
    // Seven ships for attack and three for repair give attack, wherever the two stand in the
    // order.
    const uint32_t mode = bestCommandModeForShip(sob->getShipPtr(), candidates, nearPath, selectionUnderMouse);
    if (mode < kMainUICommandModes) ++votes[mode];
  }
  // An empty order has no first mode: the normal one.
  return pickMode(modeOrder, votes, modeOrder.empty() ? MUI_CM_Normal : modeOrder.front());
}

uint32_t MainUIImpl::bestCommandModeForShip(Ship* ship, const Selection& candidates, bool nearPath,
                                            bool selectionUnderMouse) {
  if (ship == nullptr || !selIsSobCurrentPlayers(ship)) return MUI_CM_Normal;
  int votes[kMainUICommandModes] = {};
  if (nearPath) ++votes[MUI_CM_WaypointMove];
  // With part of the selection under the cursor, a ship votes for nothing but a nearby path, so
  // pointing at the selection itself suggests no order against it.
  if (!selectionUnderMouse) {
    // Votes add up per candidate: three attackable objects under the cursor give attack 3 votes
    // against the single one for moving. One candidate may also vote for several modes, and the
    // order then settles the tie.
    for (Sob* c : candidates) {
      if (able(ship, AB_Harvest) && selIsSobHarvestable(c)) ++votes[MUI_CM_Harvest];
      if (able(ship, AB_Repair) && selIsLatchRepairable(c) && selIsSobDamaged(c))
        commandModeTransition(MUI_CM_Repair, false, false);
      if (dockHost(c) && selShipCanDock(ship) && canReceive(c, ship)) ++votes[MUI_CM_Dock];
      if (able(ship, AB_Repair) && selIsLatchRepairable(c)) ++votes[MUI_CM_Repair];
      if (able(ship, AB_Attack) && selIsSobAttackable(c)) ++votes[MUI_CM_Attack];
      if (able(ship, AB_Capture) && selIsSobCapturable(c)) ++votes[MUI_CM_Capture];
      if (able(ship, AB_Salvage) && selIsSobSalvageable(c)) ++votes[MUI_CM_Salvage];
      if (able(ship, AB_HyperspaceViaGate) && selIsSobReadyHyperspaceGate(c)) ++votes[MUI_CM_HyperspaceViaGate];
      if (able(ship, AB_FormHyperspaceGate) && selIsSobSingleHyperspaceGate(c) && gateAffordable(c))
        ++votes[MUI_CM_FormGate];
    }
    // Exactly one of the two moves gets one vote, judged by the first candidate, so some vote
    // exists even when no ability fits.
    if (!candidates.empty() && !candidates[0]->isLocalFlagSet(Sob::LocalNotSelectable)) ++votes[MUI_CM_ShipRelativeMove];
    else ++votes[MUI_CM_Move];
  }
  return pickMode(modeOrder, votes, MUI_CM_Normal);
}

void MainUIImpl::evaluateMouseOver(float x, float y) {
  const Selection& over = selector->getMouseOver();
  if (over.areAllElements(selIsSobAttackable)) mouseOverKind = 2;
  else if (over.areAllElements(selIsSobCurrentPlayers)) mouseOverKind = 0;
  else if (over.areAllElements(selIsSobHarvestable)) mouseOverKind = 4;
  else if (over.areAllElements(selIsSobAlly)) mouseOverKind = 1;
  else mouseOverKind = 5;

  // A locked mode is kept whatever the cursor is over. A remembered one goes on, since the hover
  // may replace it for a while and it is restored at the end.
  if (commandModeLocked && !rememberMode) return;
  // Each pass starts from normal; otherwise the mode of the last object would stay after the
  // cursor has left it.
  commandModeTransition(MUI_CM_Normal, false, false);
  const Selection& selected = selector->getSelected();
  for (Sob* sob : selected) {
    // One waypoint or foreign object in the selection is enough to end the pass in normal mode,
    // because no common order could be offered.
    if (!selIsSobCurrentPlayers(sob) || isType(sob, SobType::Waypoint)) return;
  }
  if (!selector->getSelectedUncontrollable().empty()) return;
  if (waypointMode && (pieplate == nullptr || !pieplate->isOn()) && nearWaypointPath(x, y))
    commandModeTransition(MUI_CM_WaypointMove, false, false);

  const bool coversMouseOver = selected.contains(over);
  if (!coversMouseOver) {
    for (Sob* sob : over) {
      uint32_t mode = MUI_CM_Normal;
      // The first matching test wins, so the sequence is the ranking. Repair appears twice: a
      // damaged ship that also accepts docking gives repair, while the same ship undamaged gives
      // dock, and plain repair is offered only after capture and attack. The bits are those set in
      // selectionChanged.
      if ((selectionAbilities & 0x20) && selIsSobHarvestable(sob)) {
        mouseOverKind = 3;
        mode = MUI_CM_Harvest;
      } else if ((selectionAbilities & 0x8) && selIsLatchRepairable(sob) && selIsSobDamaged(sob)) {
        mode = MUI_CM_Repair;
      } else if (isShip(sob) && (selectionAbilities & 0x4) && dockHost(sob) &&
                 std::any_of(selected.begin(), selected.end(), [sob](Sob* s) { return canReceive(sob, s); })) {
        mode = MUI_CM_Dock;
      } else if ((selectionAbilities & 0x10) && selIsSobCapturable(sob)) {
        mode = MUI_CM_Capture;
      } else if ((selectionAbilities & 0x1) && selIsSobAttackable(sob)) {
        mode = MUI_CM_Attack;
      } else if ((selectionAbilities & 0x8) && selIsLatchRepairable(sob)) {
        mode = MUI_CM_Repair;
      } else if ((selectionAbilities & 0x100) && selIsSobSalvageable(sob)) {
        mode = MUI_CM_Salvage;
      } else if ((selectionAbilities & 0x40) && selIsSobReadyHyperspaceGate(sob)) {
        mode = MUI_CM_HyperspaceViaGate;
      } else if ((selectionAbilities & 0x80) && selIsSobSingleHyperspaceGate(sob) && gateAffordable(sob)) {
        mode = MUI_CM_FormGate;
      } else {
        continue;
      }
      commandModeTransition(mode, false, false);
      // The first object that gives a mode decides; objects matching no test are passed over.
      break;
    }
  }
  if (!selected.empty() && commandMode == MUI_CM_Normal && !coversMouseOver) {
    // Reached only when no ability gave a mode. Empty space, or something that cannot be selected,
    // means a move to a point; any other object becomes the reference of a relative move.
    if (over.empty() || over[0]->isLocalFlagSet(Sob::LocalNotSelectable)) {
      commandModeTransition(MUI_CM_Move, false, false);
    } else {
      over.getExtents(nullptr, nullptr, &mouseOverExtentsCentre);
      vector3 up(0.0f, 0.0f, 1.0f);
      if (g_pCameraCommand != nullptr) {
        // The direction is the unit vector from the object to the camera. With the camera at (0,
        // 300, 400) and the object at the origin the length is 500 and the result (0, 0.6, 0.8).
        // At length zero the default stays, which avoids a division by zero.
        const vector3 toCamera = g_pCameraCommand->getCamera().getPosition() - mouseOverExtentsCentre;
        const float length = toCamera.length();
        if (length > 0.0f) up = toCamera * (1.0f / length);
      }
      mouseOverUp = up;
      commandModeTransition(MUI_CM_ShipRelativeMove, false, false);
    }
  }
  // The remembered mode returns only where the hover found nothing better than normal or a plain
  // move; a specific mode such as attack stays for this object.
  if (rememberMode && (commandMode == MUI_CM_Normal || commandMode == MUI_CM_Move))
    commandModeTransition(rememberedMode, true, true);
  // Comes last because grouping applies only in normal mode, which is settled just above.
  groupifyMouseOver();
}

void MainUIImpl::groupifyMouseOver() {
  const Selection& over = selector->getMouseOver();
  if (over.empty()) return;
  // Harvest's extra resources and the resource groups come with the resource commands.
  if (commandMode == MUI_CM_Normal && over.areAllElements(selIsSobCurrentPlayers)) {
    Selection group(UntrackedMask, over);
    appendShipGroup(over[0], group);
    const Selection& selected = selector->getSelected();
    // Equal size and containment together mean the same set. Hovering over exactly what is
    // selected then leaves the list alone.
    const bool same = group.size() == selected.size() && selected.contains(group);
    if (!same) {
      // Fetched before the call, since over refers to the selector's own list, which the call
      // replaces.
      Sob* first = over[0];
      selector->moveToMouseOver(group, first);
    }
  }
}

// ---- selection processing -----------------------------------------------------------------------

void MainUIImpl::selectionProcess(const Selection& clicked, bool fromBandBox) {
  if (clicked.empty()) return;
  // Copied because the cases below may change the live selection while the orders still need the
  // set as it was at the click.
  const Selection selected(UntrackedMask, selector->getSelected());
  const auto toNormal = [this] { commandModeTransition(MUI_CM_Normal, false, false); };
  switch (commandMode) {
    case MUI_CM_Attack: IssueAttackCommand(clicked); toNormal(); return;
    case MUI_CM_ForceAttack: IssueForceAttackCommand(clicked); toNormal(); return;
    case MUI_CM_Add: {
      selector->clearSelectedUncontrollable();
      Selection own(UntrackedMask);
      clicked.getElements(selIsSobCurrentPlayers, own);
      // Own waypoints are handled apart: they extend a selection of waypoints but replace a
      // selection of anything else.
      if (!own.empty() && own.areAllElements(selIsSobAWaypoint)) {
        if (selector->isSelectedOnly(kWaypoints)) selector->addToSelected(own);
        else selector->moveToSelected(own, nullptr);
      } else if (selector->getSelected().contains(own)) {
        // Only a set that is already selected completely is taken out. Boxing five ships of which
        // two are selected adds the missing three and removes none.
        selector->removeFromSelected(own);
      } else {
        selector->addToSelected(own);
        if (!selector->getSelected().empty()) publishSelection(GE_ShipsSelected);
        // Waypoints boxed together with ships are taken out again after the adding, so ships and
        // waypoints do not stay selected together.
        Selection waypoints(UntrackedMask);
        selector->getSelected().getElements(selIsSobAWaypoint, waypoints);
        selector->removeFromSelected(waypoints);
      }
      selectionChanged();
      return;
    }
    case MUI_CM_Eye: {
      Selection focusable(UntrackedMask);
      clicked.getElements(selIsSobFocusable, focusable);
      focusCamera(focusable);
      return;
    }
    case MUI_CM_Guard: IssueGuardCommand(clicked); toNormal(); return;
    case MUI_CM_Harvest: {
      bool harvesterClicked = false;
      // One harvester among the clicked objects changes the meaning: the order then goes to the
      // clicked ships, without a target. Otherwise the selected ships are sent to the resources
      // clicked.
      for (Sob* sob : clicked) harvesterClicked = harvesterClicked || (isShip(sob) && ableSob(sob, AB_Harvest));
      if (harvesterClicked) {
        issueHarvestCommand(clicked);
      } else {
        Selection resources(UntrackedMask);
        clicked.getElements(selIsSobHarvestable, resources);
        issueHarvestCommand(selected, resources);
      }
      toNormal();
      return;
    }
    case MUI_CM_Dock: IssueDockCommand(clicked); toNormal(); return;
    case MUI_CM_Repair: IssueRepairCommand(clicked); toNormal(); return;
    case MUI_CM_Cloak: issueCloakCommand(selected); toNormal(); return;
    case MUI_CM_Capture: IssueCaptureCommand(clicked); toNormal(); return;
    // Indexing the first object is valid because an empty set returned at the top.
    case MUI_CM_ShipRelativeMove: issueRelativeMoveCommand(selected, clicked[0]->getSobID()); toNormal(); return;
    case MUI_CM_FormGate: {
      Selection gates(UntrackedMask);
      clicked.getElements(selIsSobSingleHyperspaceGate, gates);
      if (!gates.empty()) issueFormHyperspaceGateCommand(selected, gates);
      toNormal();
      return;
    }
    case MUI_CM_HyperspaceViaGate: IssueHyperspaceCommand(clicked); toNormal(); return;
    case MUI_CM_SpecialAttack: IssueSpecialAttackCommand(clicked); toNormal(); return;
    case MUI_CM_SetRallyObject: setRallyPoint(selected, clicked[0]->getSobID()); toNormal(); return;
    case MUI_CM_DefenseField: issueDefenseFieldCommand(selected); toNormal(); return;
    case MUI_CM_Salvage: {
      Selection salvage(UntrackedMask);
      clicked.getElements(selIsSobSalvageable, salvage);
      if (!salvage.empty() && isShip(salvage[0])) issueSalvageCommand(selected, salvage[0]->getShipPtr());
      toNormal();
      return;
    }
    default:
      break;
  }
  // Plain clicks stop here, since selecting by click is done in onClickLeft_SELECTION. Only a box
  // goes on to replace the selection.
  if (!fromBandBox) return;
  Selection chosen(UntrackedMask);
  bool allOwn = true;
  for (Sob* sob : clicked) {
    switch (sob->getSobType()) {
      case SobType::SubSystem:
        if (selIsSobSelectable(sob)) chosen.push_back(sob);
        break;
      case SobType::Waypoint:
        if (waypointMode && selIsSobSelectable(sob)) chosen.push_back(sob);
        break;
      case SobType::Ship:
        // Only ships decide whose box it is; subsystems and waypoints are added without affecting
        // the answer. A single foreign ship makes the whole box a set to look at.
        allOwn = allOwn && selIsSobCurrentPlayers(sob);
        appendShipGroup(sob, chosen);
        break;
      default:
        break;
    }
  }
  if (allOwn) {
    selector->moveToSelected(chosen, nullptr);
    if (chosen.areAnyElements(selIsSobControllableShip) && !selector->getSelected().empty())
      publishSelection(GE_ShipsSelected);
  } else {
    // Another player's ships are shown as picked; what the player commands stays selected.
    selector->clearSelectedUncontrollable();
    selector->addToSelectedUncontrollable(chosen);
  }
  // Brings selectionAbilities up to date with the new selection; otherwise the next hover would
  // offer orders the old one could carry out.
  selectionChanged();
}

void MainUIImpl::selectionChanged() {
  // Rebuilt from zero each time, so abilities of ships no longer selected disappear, and an empty
  // selection or a missing selector leaves none.
  selectionAbilities = 0;
  bool anyShip = false, allCapture = true;
  if (selector == nullptr) return;
  for (Sob* sob : selector->getSelected()) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    anyShip = true;
    if (able(ship, AB_Attack)) selectionAbilities |= 0x1;
    if (able(ship, AB_Guard)) selectionAbilities |= 0x2;
    if (selShipCanDock(ship)) selectionAbilities |= 0x4;
    if (able(ship, AB_Repair)) selectionAbilities |= 0x8;
    // Capture needs all selected ships, while one able ship is enough for each other bit. Two
    // capturing ships with a fighter lose 0x10 but keep 0x1 if the fighter can attack.
    allCapture = allCapture && able(ship, AB_Capture);
    if (able(ship, AB_Harvest)) selectionAbilities |= 0x20;
    if (able(ship, AB_HyperspaceViaGate)) selectionAbilities |= 0x40;
    if (able(ship, AB_FormHyperspaceGate)) selectionAbilities |= 0x80;
    if (able(ship, AB_Salvage)) selectionAbilities |= 0x100;
  }
  if (anyShip && allCapture) selectionAbilities |= 0x10;
}

void MainUIImpl::publishSelection(int32_t type) const {
  GameEventSys* events = GameEventSys::Instance();
  if (events == nullptr) return;
  Selection& selected = selector->getSelected();
  // Any type other than GE_SubSystemSelected is published as a ship selection. The event carries a
  // pointer to the selector's live list, not a copy.
  if (type == GE_SubSystemSelected) events->PublishEvent(NDGameEvent_SubSystemSelected(currentPlayer, &selected));
  else events->PublishEvent(NDGameEvent_ShipsSelected(currentPlayer, &selected));
}

void MainUIImpl::selectedControllableShips() {
  // An emptied selection publishes nothing, so listeners do not learn of a deselection from here.
  if (!selector->getSelected().empty()) publishSelection(GE_ShipsSelected);
}

void MainUIImpl::selectedControllableSubsystems() {
  if (!selector->getSelected().empty()) publishSelection(GE_SubSystemSelected);
}

void MainUIImpl::buildSelectionRectangle() {
  // The smaller coordinate becomes the corner, so the box may be drawn in any direction. Pressing
  // at (300, 200) and moving to (100, 250) gives corner (100, 200), width 200 and height 50.
  bandBoxRect[0] = std::min(pressX[kLeft], mouseX);
  bandBoxRect[1] = std::min(pressY[kLeft], mouseY);
  bandBoxRect[2] = std::fabs(mouseX - pressX[kLeft]);
  bandBoxRect[3] = std::fabs(mouseY - pressY[kLeft]);
}

void MainUIImpl::updateSelTargs() {
  float x = 0.0f, y = 0.0f;
  readCursor(x, y);
  const Camera* camera = g_pCameraCommand != nullptr ? &g_pCameraCommand->getCamera() : nullptr;
  // The selector's targets are updated first because detectMouseOver picks among them. The sensors
  // blobs are passed only while the sensors view is on.
  selector->updateSelTargs(camera, visibleObjects(), sensorsViewState == 1 ? &sensorsBlobs : nullptr, sensorsViewState == 1);
  detectMouseOver(x, y);
}

void muiPutCursorOnDisc(const Pieplate& disc) {
  SysInputInterface* sys = SysInputInterface::i();
  // Placing the cursor needs the camera's matrices to project the disc's point onto the screen;
  // without a camera or system input it stays where it is.
  if (g_pCameraCommand == nullptr || sys == nullptr) return;
  const Camera& camera = g_pCameraCommand->getCamera();
  float x = 0.0f, y = 0.0f;
  disc.calculateMousePos(x, y, camera.getViewMatrix(), camera.getProjectionMatrix(), 0.0f, 0.0f);
  sys->SetCursorPos(x, y);
}
