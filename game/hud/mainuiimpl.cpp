/*
 * Keeps the state behind the in-game mouse and command interface: the UI state, the command mode,
 * the camera and height modes of the disc, the full-screen fade, the wide-screen bars and the
 * sensors blobs. The constructor observes the selection, loads the sounds and reads the priority
 * script, whose mode order voteCommandMode later walks. Camera mode and height mode share the
 * mouse lock and the cursor, so each undoes its part before the other takes over. Fade and bars
 * are small state machines: a request stores a target and a speed, and the update calls advance
 * them by the elapsed seconds.
 */
#include "game/hud/mainuiimpl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/debug.h"
#include "game/hud/upcalls.h"
#include "game/sensors/pieplate.h"
#include "game/players/player.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "game/view/camera/cameracommand.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobtype.h"
#include "game/view/cursor/cursor.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/ships/commandstaticinfo.h"
#include "lua/luaconfig.h"
#include "lua/sct.h"
#include "lua/sctglobals.h"
#include "platform/platinterface.h"
#include "ui/render/soundview.h"

// The position in this table is the number a mode has in the priority script:
// parseSelectionPriorities registers each name with its index and casts the numbers it reads back
// to MUI_CommandModes. The order must therefore stay that of the enum and of kModeCommand, or a
// script's MUI_CM_Guard (5 here) would select another mode.
const char* const kCommandModeNames[kMainUICommandModes] = {
    "MUI_CM_Normal",       "MUI_CM_Attack",        "MUI_CM_ForceAttack",       "MUI_CM_Add",
    "MUI_CM_Eye",          "MUI_CM_Guard",         "MUI_CM_Harvest",           "MUI_CM_Dock",
    "MUI_CM_Repair",       "MUI_CM_Cloak",         "MUI_CM_Mine",              "MUI_CM_Capture",
    "MUI_CM_WaypointMove", "MUI_CM_Move",          "MUI_CM_ShipRelativeMove",  "MUI_CM_Hyperspace",
    "MUI_CM_FormGate",     "MUI_CM_HyperspaceViaGate", "MUI_CM_SpecialAttack", "MUI_CM_SetRallyObject",
    "MUI_CM_DefenseField", "MUI_CM_MoveAttack",    "MUI_CM_Salvage",           "MUI_CM_Military"};

// Starting values of the tunables. The register functions at the end hand out the addresses of
// these variables with a type tag, so a variable's type may change only together with the tag it
// is registered under.
float muiTwkWidescreenAspect = 1.85f;
bool muiTwkLeftClickCancels = false;
bool muiTwkLeftClickAcknowledges = true;
bool muiTwkLeftClickSnaps = true;
float muiTwkMaxDistanceForGroupSelection = 500.0f;
// Holds only where there is no SysInputInterface: muiMouseRegisterTweaks otherwise overwrites it
// with the platform's drag threshold before registering it.
float muiTwkBandBoxThreshold = 0.003125f;
float muiTwkCameraDragThreshold = 0.01f;
float muiTwkMouseClickSpeed = 3.0f;
vector4 muiTwkBandboxColour{0.0f, 1.0f, 0.0f, 1.0f};
int32_t muiTwkBandboxWidth = 2;
vector4 muiTwkShipSelectionBoxColour{0.0f, 1.0f, 1.0f, 1.0f};
float muiTwkMinimumSelectionBoxSize = 0.01f;
float muiTwkSensorsFadeTime = 1.0f;
float muiTwkMouseOverAlpha = 0.3f;
// muiHurtHealthValue and muiDyingHealthValue live with the overlays' health colours
// (game/sensors/overlay/ati.cpp); they are registered here with the other tunables.
vector4 muiTwkLetterBoxStartColour{0.5f, 0.5f, 0.5f, 1.0f};
vector4 muiTwkLetterBoxEndColour{0.0f, 0.0f, 0.0f, 1.0f};

namespace {

constexpr int kKeyShift = 16;
constexpr int kKeyControl = 17;
constexpr int kKeyLeftButton = 1;
// A fade of no time arrives at the next update: its rate is the largest float.
constexpr float kInstantRate = 3.4028235e38f;

// Fixed buffers because they are registered together with their size; a path may have at most 255
// characters plus the terminator.
char s_sensorsSphereTexture[256] = "ui/textures/SensorTexture.tga";
char s_sensorsSphereMesh[256] = "ui/meshes/SensorSphere.vod";

// The up-call goes first, then the window itself. With neither the result is 0, and a 0 by 0
// window gives a bar height of 0, so callers need no check of their own.
unsigned windowWidth() {
  if (hudUpCalls().windowWidth.filled()) return hudUpCalls().windowWidth();
  WindowInterface* window = WindowInterface::i();
  return window != nullptr ? window->getWidth() : 0;
}

unsigned windowHeight() {
  if (hudUpCalls().windowHeight.filled()) return hudUpCalls().windowHeight();
  WindowInterface* window = WindowInterface::i();
  return window != nullptr ? window->getHeight() : 0;
}

// Without an input interface each key counts as up. Height mode then cannot be entered, while
// leavePieplateHeightMode still can switch it off.
bool keyIsDown(int key) {
  InputInterface* input = MainUIImpl::input();
  return input != nullptr && input->keyIsDown(key);
}

void lockMouse(bool lock) {
  if (InputInterface* input = MainUIImpl::input()) input->setMouseLocked(lock);
}

void showCursor(bool show) {
  if (g_pCursor != nullptr) g_pCursor->setVisible(show);
}

// Without a sound view the patch is kInvalidPatch, which playSound skips, so a missing sound
// system leaves the interface silent but working.
int loadSound(const char* file) {
  UISoundView* sound = UISoundView::instance();
  return sound != nullptr ? sound->LoadPatch(file) : UISoundView::kInvalidPatch;
}

// The squadron command kind each command mode stands for.
constexpr int32_t kModeCommand[kMainUICommandModes] = {
    COMMAND_Idle,       COMMAND_Attack,     COMMAND_Attack,       COMMAND_Idle,
    COMMAND_Idle,       COMMAND_Guard,      COMMAND_Resource,     COMMAND_Dock,
    COMMAND_Repair,     COMMAND_Idle,       COMMAND_LayMines,     COMMAND_Capture,
    COMMAND_WaypointMove, COMMAND_Move,     COMMAND_Move,         COMMAND_Hyperspace,
    COMMAND_FormHyperspaceGate, COMMAND_HyperspaceViaGate, COMMAND_Attack, COMMAND_Launch,
    COMMAND_Attack,     COMMAND_Attack,     COMMAND_Salvage,      COMMAND_Idle};

// The bar height of an aspect on a W x H window.
float barHeight(float width, float height, float aspect) { return height - width / aspect; }

}  // namespace

// Decides when setUIState plays the disc sounds. enterCameraMode has a shorter list of its own,
// without the two waypoint states, so a new disc state has to be considered in both places.
bool muiIsMoveDiscState(MUI_States state) {
  switch (state) {
    case MOVE:
    case WAYPOINT_MOVE:
    case HYPERSPACE:
    case RALLYPOINT:
    case MINERADIUS:
    case MOVEATTACK:
    case TEMP_WAYPOINT:
      return true;
    default:
      return false;
  }
}

// May return null when the up-call is empty and no InputInterface exists; the callers here test
// the result before using it.
InputInterface* MainUIImpl::input() {
  return hudUpCalls().input.filled() ? hudUpCalls().input() : InputInterface::i();
}

namespace {
bool companionOn(Ship* ship, ShipCompanionKind kind, const UpCall<bool(const Ship*)>& standIn) {
  if (ship == nullptr) return false;
  if (standIn.filled()) return standIn(ship);
  const ShipCompanion* manager = ship->getCompanion(kind);
  return manager != nullptr && manager->isActive();
}
}  // namespace

bool MainUIImpl::cloakOn(Ship* ship) {
  return companionOn(ship, ShipCompanionKind::CloakManager, hudUpCalls().cloakActive);
}

bool MainUIImpl::defenseFieldOn(Ship* ship) {
  return companionOn(ship, ShipCompanionKind::DefenseFieldManager, hudUpCalls().defenseFieldActive);
}

MainUIImpl::MainUIImpl(Pieplate* pieplate_, Selector* selector_, SensorsManager* sensorsManager_)
    : pieplate(pieplate_), selector(selector_), sensorsManager(sensorsManager_) {
  // The selected set calls back through Notify_Insertion and Notify_Removal from here on, and the
  // destructor takes the registration back. The selector must therefore outlive this object.
  if (selector != nullptr) selector->getSelected().Register_Observer(this);
  if (sensorsManager != nullptr) sensorsManager->setMainUIImpl(this);
  setUIState(SELECTION);
  for (int i = 0; i < kMainUICommands; ++i) enabledCommands.set(i, true);
  for (int i = 0; i < kMainUICommandModes; ++i) enabledCommandModes.set(i, true);
  // A copy taken once: wideScreenIn replaces it with the aspect it is asked for, and the tunable
  // itself stays as it was.
  wideScreenAspect = muiTwkWidescreenAspect;
  soundMoveDiscOn = loadSound("data:sound/sfx/ui/game_space/UIE_MoveDiscOn");
  soundMoveDiscOff = loadSound("data:sound/sfx/ui/game_space/UIE_MoveDiscOff");
  soundLetterboxOn = loadSound("data:sound/sfx/ui/game_space/letterboxon");
  soundLetterboxOff = loadSound("data:sound/sfx/ui/game_space/letterboxoff");
  soundBadClick = loadSound("data:sound/sfx/ui/game_space/UIE_CommandBadClick");
  parseSelectionPriorities();
}

MainUIImpl::~MainUIImpl() {
  if (selector != nullptr) selector->getSelected().Remove_Observer(this);
}

// Both notifications end in the same handler and drop the object that changed, so selectionChanged
// has to look at the selection as a whole.
void MainUIImpl::Notify_Insertion(Sob*) { selectionChanged(); }
void MainUIImpl::Notify_Removal(Sob*) { selectionChanged(); }

void MainUIImpl::playSound(int patch) const {
  if (patch == UISoundView::kInvalidPatch) return;
  if (UISoundView* sound = UISoundView::instance()) sound->PlayPatch(patch);
}

// The cursor hide count moves only when MINERADIUS is entered or left, so setting that state twice
// does not unbalance it. The sounds follow a different rule: going from MOVE to HYPERSPACE plays
// the on sound again without an off sound, because both are disc states, while MOVE to SELECTION
// plays only the off sound.
void MainUIImpl::setUIState(MUI_States state) {
  const MUI_States old = uiState;
  uiState = state;
  if (state == MINERADIUS && old != MINERADIUS) ++cursorHideCount;
  if (old == MINERADIUS && state != MINERADIUS) --cursorHideCount;
  if (muiIsMoveDiscState(old) && !muiIsMoveDiscState(state)) playSound(soundMoveDiscOff);
  if (muiIsMoveDiscState(state)) playSound(soundMoveDiscOn);
}

// A disabled mode is refused before anything is written, so on false the present mode, its lock
// and the remembered mode all stand. On success the special attack index and the modifier mode are
// reset, since they belong to the mode being left. With remember false, rememberedMode keeps its
// earlier value.
bool MainUIImpl::commandModeTransition(uint32_t mode, bool locked, bool remember) {
  if (!enabledCommandModes.test(mode)) return false;
  commandMode = mode;
  specialAttackIndex = 0;
  commandModeLocked = locked;
  modifierModeActive = false;
  rememberMode = remember;
  if (remember) rememberedMode = mode;
  return true;
}

// A mode number outside the table gives COMMAND_Idle, the same answer as for the modes that have
// no squadron command, such as MUI_CM_Normal.
int32_t MainUIImpl::CommandModeToCommand() const {
  return commandMode < kMainUICommandModes ? kModeCommand[commandMode] : COMMAND_Idle;
}

// Walks the script's order and returns the first mode that is enabled and that the callback
// accepts, so an earlier entry beats a later one and a repeated entry has no effect. A null
// callback accepts each enabled mode. With order 1, 5 and mode 1 disabled, the answer is 5 if the
// callback wants it. When nothing matches the result is MUI_CM_Normal, whose own enabled bit is
// not tested.
uint32_t MainUIImpl::voteCommandMode(bool (*wanted)(uint32_t mode, void* context), void* context) const {
  for (MUI_CommandModes mode : modeOrder) {
    if (enabledCommandModes.test(mode) && (wanted == nullptr || wanted(mode, context))) return mode;
  }
  return MUI_CM_Normal;
}

void MainUIImpl::attachCurrentPlayer(Player* player) {
  currentPlayer = player;
  // The waypoint manager lives with the waypoints, which are not built yet.
  waypointManager = nullptr;
}

// ---- camera mode and the disc's height mode ---------------------------------------------------

void MainUIImpl::enterCameraMode() {
  // A second call must not get past this line: it would overwrite the saved height mode with the
  // one camera mode has already changed.
  if (inCameraMode) return;
  inCameraMode = true;
  restoreHeightMode = false;
  if (pieplate != nullptr &&
      (uiState == MOVE || uiState == HYPERSPACE || uiState == RALLYPOINT || uiState == MINERADIUS || uiState == MOVEATTACK)) {
    if (pieplate->isHeightMode() || pieplate->isDepthMode()) {
      // Noted before leaving height mode, so that leaveCameraMode can ask for it again.
      restoreHeightMode = true;
      leavePieplateHeightMode();
    }
    if (pieplate->isOffsetFromOriginMode()) restoreOffsetMode = true;
    pieplate->setOffsetFromOriginMode(true);
  }
  motionFunction = uiCameraMotion;
  // Hiding and locking come after the disc's part above, because leavePieplateHeightMode may just
  // have unlocked the mouse and shown the cursor.
  showCursor(false);
  lockMouse(true);
  cameraModeCaptured = true;
}

void MainUIImpl::leaveCameraMode() {
  if (!inCameraMode) return;
  inCameraMode = false;
  motionFunction = uiNULL;
  // The mouse is freed before the height mode is restored; enterPieplateHeightMode locks it again
  // when it really enters, and the other order would undo that lock.
  lockMouse(false);
  showCursor(true);
  cameraModeCaptured = false;
  if (restoreHeightMode) {
    // This is a request, not a certainty: enterPieplateHeightMode looks at the keys held now, and
    // if they were released during camera mode it returns with the mouse free.
    enterPieplateHeightMode();
    restoreHeightMode = false;
  } else {
    float x = 0.0f, y = 0.0f;
    if (InputInterface* input = MainUIImpl::input()) input->getCursorPosition(x, y);
    // The left and middle buttons' presses start again where the cursor is, with the time
    // counted so far.
    for (int button : {0, 1}) {
      if (!buttonDown[button]) continue;
      pressX[button] = x;
      pressY[button] = y;
      pressTimer[button].stop();
    }
  }
  // restoreOffsetMode is true only if the offset mode was already on when camera mode began, so
  // the mode camera mode had switched on goes off again here. The flag is then cleared for the
  // next round.
  if (pieplate != nullptr) pieplate->setOffsetFromOriginMode(restoreOffsetMode);
  restoreOffsetMode = false;
}

// Picks depth mode when Control is down in MINERADIUS, and height mode otherwise, which needs the
// left button or Shift held. Both can be on together, so the state before the change is kept.
void MainUIImpl::enterPieplateHeightMode() {
  if (pieplate == nullptr) return;
  const bool before = pieplate->isHeightMode() || pieplate->isDepthMode();
  if (uiState == MINERADIUS && keyIsDown(kKeyControl)) {
    if (pieplate->isDepthMode()) return;
    pieplate->setDepthMode(true);
  } else {
    if (!keyIsDown(kKeyLeftButton) && !keyIsDown(kKeyShift)) return;
    if (pieplate->isHeightMode()) return;
    pieplate->setHeightMode(true);
  }
  // The mouse is locked and the hold function set only for the first of the two modes; adding
  // depth to height finds this already done.
  if (!before) {
    lockMouse(true);
    showCursor(false);
    holdFunction = uiMoveHold;
  }
}

// Each mode goes off only once its own key is up: Shift for height, Control for depth. The left
// button can start height mode but does not keep it on here.
void MainUIImpl::leavePieplateHeightMode() {
  if (pieplate == nullptr) return;
  bool switchedOff = false;
  if (pieplate->isHeightMode() && !keyIsDown(kKeyShift)) {
    pieplate->setHeightMode(false);
    switchedOff = true;
  }
  if (pieplate->isDepthMode() && !keyIsDown(kKeyControl)) {
    pieplate->setDepthMode(false);
    switchedOff = true;
  }
  // The mouse is given back only when the last mode ends. With both on, releasing Shift while
  // Control is held drops height, leaves depth, and keeps the mouse locked.
  if (switchedOff && !pieplate->isHeightMode() && !pieplate->isDepthMode()) {
    lockMouse(false);
    showCursor(true);
    holdFunction = uiNULL;
  }
}

void MainUIImpl::tryToSnapToSquadFoot() {
  if (pieplate != nullptr) pieplate->tryToSnapToSquadFoot();
}

// The idle value of motionFunction and holdFunction, so the pointers name a callable function even
// when there is nothing to do.
void MainUIImpl::uiNULL(MainUIImpl*) {}

void MainUIImpl::uiCameraMotion(MainUIImpl*) {
  // Passes on the movement and not the position, because the mouse is locked while camera mode has
  // this function installed.
  InputInterface* input = MainUIImpl::input();
  if (input == nullptr || g_pCameraCommand == nullptr) return;
  float dx = 0.0f, dy = 0.0f;
  input->getCursorDelta(dx, dy);
  g_pCameraCommand->cameraMouseMoved(dx, dy);
}

// The disc's height follows the mouse in its own per-frame update; a held button adds nothing.
void MainUIImpl::uiMoveHold(MainUIImpl*) {}

// ---- the full-screen fade ---------------------------------------------------------------------

void MainUIImpl::fadeSet(float level) {
  // Jumps without a transition and drops a running fade. Level 0 gives state 0 (clear), any other
  // level state 1 (held).
  fadeLevel = fadeTarget = level;
  fadeRate = 0.0f;
  fadeState = level != 0.0f ? 1 : 0;
}

// Starts from the present level, so a fade already running is taken over without a jump. From 0 to
// 1 in 2 seconds the rate is 0.5 a second. The largest float has no sign that fits a falling fade,
// but arrival is judged by the step's size alone, so it works in both directions. Negative times
// count as 0.
void MainUIImpl::fadeOut(float level, float seconds) {
  fadeTarget = level;
  if (seconds < 0.0f) seconds = 0.0f;
  fadeRate = seconds == 0.0f ? kInstantRate : (fadeTarget - fadeLevel) / seconds;
  fadeState = 2;
}

// Can be called repeatedly until it returns true: the first call on a held or running fade starts
// the way back, later calls in state 3 change nothing and return false, and true comes once the
// screen is clear. The rate is negative because the level has to fall to 0.
bool MainUIImpl::fadeBack() {
  if (fadeState == 1 || fadeState == 2) {
    fadeTarget = 0.0f;
    fadeRate = -fadeLevel / fadeBackTime;
    fadeState = 3;
    return false;
  }
  return fadeState == 0;
}

// Returns true only on the update in which a fade arrives. State 2 then becomes 1 (held at the
// target) and state 3 becomes 0 (clear).
bool MainUIImpl::fadeUpdate(float seconds) {
  switch (fadeState) {
    case 0:
      fadeLevel = 0.0f;
      return false;
    case 1:
      fadeLevel = fadeTarget;
      return false;
    case 2:
    case 3: {
      const float step = fadeRate * seconds;
      // Compares the remaining distance with the coming step, so the level lands on the target and
      // never passes it. With 0.03 left and a step of 0.05 the fade ends in this update.
      if (std::fabs(fadeTarget - fadeLevel) <= std::fabs(step)) {
        if (fadeState == 2) {
          fadeState = 1;
          fadeLevel = fadeTarget;
        } else {
          fadeState = 0;
          fadeLevel = 0.0f;
        }
        return true;
      }
      fadeLevel += step;
      return false;
    }
    default:
      return false;
  }
}

// ---- the wide-screen bars ---------------------------------------------------------------------

void MainUIImpl::wideScreenIn(float seconds, float aspect, bool force) {
  // States: 0 no bars, 1 bars fully in, 2 sliding in, 3 sliding out. A request during a slide is
  // dropped, and with the bars already in only a wider aspect or force starts a new slide.
  if (wideScreenDisabled) return;
  if (wideScreenState == 0) {
    wideScreenDuration = seconds;
    wideScreenTime = 0.0f;
    wideScreenState = 2;
    wideScreenAspect = aspect;
    return;
  }
  if (wideScreenState != 1) return;
  const bool wider = wideScreenAspect < aspect;
  if (!wider && !force) return;
  const float w = static_cast<float>(windowWidth()), h = static_cast<float>(windowHeight());
  const float present = barHeight(w, h, wideScreenAspect);
  const float wanted = barHeight(w, h, aspect);
  // The slide continues from the present bars; on a window whose bars would have no height the
  // ratio has no meaning, so the slide starts from nothing.
  float time = 0.0f;
  if (wider) {
    // On a 1600 by 1200 window, aspect 1.6 has a bar height of 200 and aspect 2 one of 400. Going
    // from the first to the second in 2 seconds starts at 2 * 200 / 400 = 1 second, halfway, where
    // half of 400 is the 200 already on screen.
    if (wanted > 0.0f && present > 0.0f) time = seconds * present / wanted;
  } else {
    if (present > 0.0f && wanted > 0.0f) time = seconds * wanted / present;
  }
  wideScreenDuration = seconds;
  wideScreenState = 2;
  wideScreenAspect = aspect;
  // Keeps the start inside the slide; the inner max keeps the upper bound from falling below 0,
  // which clamp does not allow.
  wideScreenTime = std::clamp(time, 0.0f, std::max(seconds, 0.0f));
}

// The way out is counted from full bars, also when it interrupts a slide in. With no bars, or with
// the bars already leaving, the call does nothing, so repeated calls do not restart the slide.
void MainUIImpl::wideScreenOut(float seconds) {
  if (wideScreenDisabled) return;
  if (wideScreenState == 2) wideScreenValue = 1.0f;
  if (wideScreenState != 1 && wideScreenState != 2) return;
  wideScreenDuration = seconds;
  wideScreenTime = 0.0f;
  wideScreenState = 3;
}

// Passes force as false, so over bars that are already in only a wider aspect starts a slide.
void MainUIImpl::wideScreenInWithSound(float seconds, float aspect) {
  playSound(soundLetterboxOn);
  wideScreenIn(seconds, aspect, false);
}

void MainUIImpl::wideScreenOutWithSound(float seconds) {
  playSound(soundLetterboxOff);
  wideScreenOut(seconds);
}

// Turns the state and the elapsed time into wideScreenValue, the share of the full bar height from
// 0 to 1. Returns true only on the update that ends a slide.
bool MainUIImpl::wideScreenUpdate(float seconds) {
  bool ended = false;
  float fraction = 0.0f;
  switch (wideScreenState) {
    case 1:
      fraction = 1.0f;
      break;
    case 2:
    case 3: {
      wideScreenTime += seconds;
      // A duration of 0 or less would divide badly, so the fraction is 1 at once and the tests
      // below end the slide in this same update.
      fraction = wideScreenDuration > 0.0f ? wideScreenTime / wideScreenDuration : 1.0f;
      if (wideScreenState == 2) {
        if (wideScreenTime > wideScreenDuration || wideScreenDuration <= 0.0f) {
          wideScreenState = 1;
          fraction = 1.0f;
          ended = true;
        }
      } else if (wideScreenTime > wideScreenDuration || wideScreenDuration <= 0.0f) {
        wideScreenState = 0;
        fraction = 0.0f;
        ended = true;
      } else {
        // Time runs forward in both directions, so the way out uses the rest: 0.5 seconds into a
        // slide of 2 gives 0.25 coming in and 0.75 going out.
        fraction = 1.0f - fraction;
      }
      fraction = std::clamp(fraction, 0.0f, 1.0f);
      // Sent only while a slide runs, its last update included, so the taskbar is left at exactly
      // 1 or 0 and is not called in the resting states.
      hudUpCalls().setTaskbarBlackAlpha(fraction);
      break;
    }
    default:
      fraction = 0.0f;
      break;
  }
  wideScreenValue = fraction;
  return ended;
}

float MainUIImpl::wideScreenBarHeight() const {
  // At aspect 1.85 a 1920 by 1080 window gives 1080 - 1037.8, about 42 pixels, or 21 when half in.
  // A 2560 by 1080 window is already wider than that, the difference is negative, and there are no
  // bars.
  const float full = barHeight(static_cast<float>(windowWidth()), static_cast<float>(windowHeight()), wideScreenAspect);
  return full > 0.0f ? full * wideScreenValue : 0.0f;
}

// ---- sensors blobs ----------------------------------------------------------------------------

namespace {
// A ship's blob: an own or allied ship's reach of sight, or 1 for a ship the local player sees
// fully; others make no blob.
float muiBlobSensorsEquipped(Sob* sob) {
  // The cast is valid only because this callback is passed solely with the players' ship lists.
  auto* ship = static_cast<Ship*>(sob);
  const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  const Player* owner = ship->getPlayerOwner();
  if (local != nullptr && owner != nullptr &&
      (owner == local || (owner->getPlayerIndex() >= 0 && (local->getAllies() & (1u << owner->getPlayerIndex())) != 0)))
    return std::max(ship->getVisualRange(), ship->getPrimarySensorsRange());
  // With no local player the index is -1 and the result 0. The sign is tested before the index is
  // made unsigned for getLevel.
  const int32_t index = local != nullptr ? local->getPlayerIndex() : -1;
  const Visibility* seen = sob->getVisibility();
  return index >= 0 && seen != nullptr && seen->getLevel(static_cast<unsigned>(index)) >= 2 ? 1.0f : 0.0f;
}
float muiBlobResource(Sob* sob) { return static_cast<Resource*>(sob)->getBlobRadius(); }
}  // namespace

void MainUIImpl::updateSensorsBlobs(bool build) {
  // Emptied on each call, so a call with build false leaves no blobs behind; it still counts as
  // the first call.
  sensorsBlobs.clear();
  // The first call of a game builds nothing: the objects' visibility is not known before the
  // first drawn frame.
  const SensorsBlobTemplates* templates = sbTemplates();
  if (blobUpdateCount > 0 && build && universe != nullptr && templates != nullptr) {
    const Camera* camera = g_pCameraCommand != nullptr ? &g_pCameraCommand->getCamera() : nullptr;
    const Player* local = universe->getCurrentPlayer();
    std::vector<const Selection*> ships;
    // Ships of all players go in, enemies too; muiBlobSensorsEquipped decides which of them make a
    // blob. Empty player slots are passed over.
    for (uint32_t i = 0; i < universe->playerCount(); ++i) {
      if (Player* player = universe->getPlayer(static_cast<int>(i))) ships.push_back(&player->getAwakeShips());
    }
    sensorsBlobs.AddObjects(camera, local, muiBlobSensorsEquipped, static_cast<int>(ships.size()), ships.data(),
                            templates->friendlies.params());
    const Selection* asteroids = &universe->getAwakeSobsOfType(SobType::Asteroid);
    const Selection* salvage = &universe->getAwakeSobsOfType(SobType::Salvage);
    sensorsBlobs.AddObjects(camera, local, muiBlobResource, 1, &asteroids, templates->resources.params());
    sensorsBlobs.AddObjects(camera, local, muiBlobResource, 1, &salvage, templates->resources.params());
    // Sorted once, after ships, asteroids and salvage are all in.
    sensorsBlobs.sort();
  }
  ++blobUpdateCount;
}

// ---- selection priorities ---------------------------------------------------------------------

bool MainUIImpl::parseSelectionPriorities(const char* path) {
  LuaConfig config("SelectionPriorities");
  // The names must be known as numbers before LoadFile runs the script, since the script uses them
  // as plain globals.
  for (int mode = 0; mode < kMainUICommandModes; ++mode) config.SetNumber(kCommandModeNames[mode], mode);
  for (int32_t type = 0; type < NUMBER_SobTypes; ++type)
    config.SetNumber(("SobType_" + std::string(SobTypeName(static_cast<SobType>(type)))).c_str(), type);
  config.SetNumber("NUMBER_DetermSobTypes", NUMBER_DetermSobTypes);
  config.SetNumber("NUMBER_SobTypes", NUMBER_SobTypes);
  static const char* const kStatuses[] = {"SOS_Friendly", "SOS_Allied", "SOS_Enemy", "SOS_Neutral", "SOS_NumberStatuses"};
  // The last name is the count, 4, and not a status.
  for (int i = 0; i < 5; ++i) config.SetNumber(kStatuses[i], i);
  for (int32_t ability = 0; ability < NUMBER_AbilityTypes; ++ability)
    config.SetNumber(abilityTypeEnumeratorName(ability), ability);
  config.SetNumber("NUMBER_AbilityType", NUMBER_AbilityTypes);

  if (!config.LoadFile(path)) {
    // Returning here leaves both mixes, the priority tables and the mode order untouched.
    dbWarningf(0, "%s did not load; the selection priorities keep their defaults", path);
    return false;
  }
  mouseOverMix.Parse(config, "MouseOverMix");
  bandBoxMix.Parse(config, "BandBoxMix");
  struct Table {
    const char* name;
    Selector::PriorityModifiers* priorities;
  };
  for (const Table& table : {Table{"MouseOverPriorities", mouseOverPriorities}, Table{"BandBoxPriorities", bandBoxPriorities}}) {
    if (config.GetType(table.name) != LuaConfig::LT_TABLE) continue;
    config.PushTable(table.name);
    // Lua arrays count from 1, and the loop ends at the first entry that is not a table, so
    // entries behind a gap are not read.
    for (int entry = 1; config.GetType(std::to_string(entry).c_str()) == LuaConfig::LT_TABLE; ++entry) {
      const std::string key = std::to_string(entry);
      config.PushTable(key.c_str());
      double mode = -1.0;
      const bool hasMode = config.GetDouble("mode", mode);
      // The entry's table is closed before the mode is judged, so the skip below leaves the outer
      // table on top, and Parse can open the entry again by its key.
      config.PopTable();
      // Written as a negated range so that a NaN is refused as well. The mode must be a whole
      // number, because it becomes an array index: 5 is taken, 5.5 and 24 are not. Two entries
      // with the same mode are parsed into the same slot, in script order.
      if (!hasMode || !(mode >= 0.0 && mode < kMainUICommandModes) || mode != std::floor(mode)) {
        dbTracef("%s: %s[%d] has no command mode 0 to 23; skipped", path, table.name, entry);
        continue;
      }
      table.priorities[static_cast<int>(mode)].Parse(config, key.c_str());
    }
    config.PopTable();
  }
  if (config.GetType("ModeOrder") == LuaConfig::LT_TABLE) {
    config.PushTable("ModeOrder");
    for (int entry = 1; config.GetType(std::to_string(entry).c_str()) == LuaConfig::LT_NUMBER; ++entry) {
      double mode = 0.0;
      config.GetDouble(std::to_string(entry).c_str(), mode);
      if (!(mode >= 0.0 && mode < kMainUICommandModes) || mode != std::floor(mode)) {
        dbTracef("%s: ModeOrder[%d] is no command mode 0 to 23; skipped", path, entry);
        continue;
      }
      // The order of the entries is kept, since voteCommandMode treats it as the order of
      // preference.
      modeOrder.push_back(static_cast<MUI_CommandModes>(mode));
    }
    config.PopTable();
  }
  return true;
}

// ---- tunables ---------------------------------------------------------------------------------

namespace {
// Without a script state the tags are 0, so registration needs gpSctState to be set up first for
// the variables to carry real types.
int tagOf(ScriptTag kind) { return gpSctState != nullptr ? gpSctState->Tag(kind) : 0; }
}  // namespace

bool muiImplRegisterTweaks() {
  const int tag = tagOf(ST_STRING);
  // Only the text tunables pass a size, that of their buffer; the others are fixed by their tag
  // and pass 0.
  sctRegisterGlobal("sensorsSphereTexture", s_sensorsSphereTexture, tag, sizeof s_sensorsSphereTexture, "string",
                    "texture that will be displayed on sensors spheres");
  sctRegisterGlobal("sensorsSphereMesh", s_sensorsSphereMesh, tag, sizeof s_sensorsSphereMesh, "string",
                    "the sensors sphere mesh .vod");
  return true;
}

bool muiMouseRegisterTweaks() {
  const int boolean = tagOf(ST_BOOLEAN), real = tagOf(ST_REAL32);
  sctRegisterGlobal("muiTwkLeftClickCancels", &muiTwkLeftClickCancels, boolean, 0, "boolean",
                    "if the user clicks the LMB while in move it will cancel the order");
  sctRegisterGlobal("muiTwkLeftClickAcknowledges", &muiTwkLeftClickAcknowledges, boolean, 0, "boolean",
                    "if the user clicks the LMB while in move mode it will send the order");
  sctRegisterGlobal("muiTwkLeftClickSnaps", &muiTwkLeftClickSnaps, boolean, 0, "boolean",
                    "if the user clicks the LMB on the foot of a squadron in move mode it will height-snap to that squad");
  sctRegisterGlobal("muiTwkMaxDistanceForGroupSelection", &muiTwkMaxDistanceForGroupSelection, real, 0, "real32",
                    "when converting a sob to a group only include related sobs that are within this distance of the "
                    "original sob");
  // The band box starts where the platform counts a drag.
  if (SysInputInterface* input = SysInputInterface::i()) muiTwkBandBoxThreshold = input->GetDragThreshold();
  sctRegisterGlobal("muiTwkBandBoxThreshold", &muiTwkBandBoxThreshold, real, 0, "real32",
                    "Threshold for a drag to be considered as a drag, and not a click");
  sctRegisterGlobal("muiTwkCameraDragThreshold", &muiTwkCameraDragThreshold, real, 0, "real32",
                    "Threshold for a camera drag to be started, and not a click");
  sctRegisterGlobal("muiTwkMouseClickSpeed", &muiTwkMouseClickSpeed, real, 0, "real32", "");
  return true;
}

bool muiMoveRegisterTweaks() { return true; }

bool muiRenderRegisterTweaks() {
  const int colour = tagOf(ST_COLOUR), real = tagOf(ST_REAL32), sdword = tagOf(ST_SDWORD);
  sctRegisterGlobal("muiTwkBandboxColour", &muiTwkBandboxColour, colour, 0, "colour", "Colour of the bandbox rectangle");
  sctRegisterGlobal("muiTwkBandboxWidth", &muiTwkBandboxWidth, sdword, 0, "sdword", "number of pixels width of the bandbox");
  sctRegisterGlobal("muiTwkShipSelectionBoxColour", &muiTwkShipSelectionBoxColour, colour, 0, "colour",
                    "Colour of the selection box rectangle");
  sctRegisterGlobal("muiTwkMinimumSelectionBoxSize", &muiTwkMinimumSelectionBoxSize, real, 0, "real32",
                    "the screen width percentage that a selection box's width/height will be");
  sctRegisterGlobal("muiTwkSensorsFadeTime", &muiTwkSensorsFadeTime, real, 0, "real32",
                    "The number of seconds it takes sensors to fade on/off");
  sctRegisterGlobal("muiTwkMouseOverAlpha", &muiTwkMouseOverAlpha, real, 0, "real32", "alpha to use on moused over entities");
  sctRegisterGlobal("muiTwkMouseOverPulseAlphaOffset", &muiTwkMouseOverPulseAlphaOffset, real, 0, "real32",
                    "minimum percentage of moused over alpha to use when pulsing");
  sctRegisterGlobal("muiTwkMouseOverPulseFreqMult", &muiTwkMouseOverPulseFreqMult, real, 0, "real32",
                    "moused over pulsing frequency multiplier");
  sctRegisterGlobal("muiHurtHealthValue", &muiHurtHealthValue, real, 0, "real32",
                    "if the health is greater than this, in the green");
  sctRegisterGlobal("muiDyingHealthValue", &muiDyingHealthValue, real, 0, "real32",
                    "if the health is greater than this, in the yellow, if lower in the red");
  sctRegisterGlobal("muiTwkWidescreenAspect", &muiTwkWidescreenAspect, real, 0, "real32", "the aspect of the letter boxes");
  sctRegisterGlobal("muiTwkLetterBoxStartColour", &muiTwkLetterBoxStartColour, colour, 0, "colour",
                    "the colour of the letterboxes at the start of the on transition");
  sctRegisterGlobal("muiTwkLetterBoxEndColour", &muiTwkLetterBoxEndColour, colour, 0, "colour",
                    "the colour of the letterboxes at the end of the on transition");
  return true;
}

// Gathers the groups behind one call, the selector's own tunables first. The results of the groups
// are not looked at, and the answer is true in each case.
bool muiRegisterTweaks() {
  selectorRegisterTweaks();
  muiImplRegisterTweaks();
  muiMouseRegisterTweaks();
  muiMoveRegisterTweaks();
  muiRenderRegisterTweaks();
  return true;
}
