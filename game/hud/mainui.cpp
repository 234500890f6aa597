/*
 * Makes and holds the single command interface of a running game and connects it to the rest of
 * the program. Commands enter through uiCommand, which checks the enable bit, stores the two
 * arguments in the core (MainUIImpl) and calls the handler found for the id; the switches and
 * modes work on flags in that same core. The mainUIRunCommand group catches the exception a bad
 * number raises and turns it into a traced failure. The Fill functions place lambdas in the tables
 * of other modules; those that reach the interface mostly ask isCreated first, because MainUI::i()
 * would build one. mainUIInstall registers the named calls, and its sensors start-up entry is one
 * of the places that creates the interface.
 */
#include "game/commands/waypointmovecommand.h"
#include "game/commands/waypoints/waypointmanager.h"
#include "game/hud/mainui.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "app/appsystems.h"
#include "app/savegame/saveobject.h"
#include "core/debug.h"
#include "game/hud/draw/hudrender.h"
#include "game/hud/subtitle.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/commands/layminescommand.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/eventpointers/eventpointers.h"
#include "game/sensors/pieplate.h"
#include "game/sensors/pings/pings.h"
#include "game/sensors/selpredicates.h"
#include "game/sensors/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/sensors/seltarg.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/cursor/cursor.h"
#include "game/view/gamerender3d.h"
#include "game/view/sensorsoutlines.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "render/rndtable.h"
#include "ui/screens/screenmanager.h"
#include "ui/screens/upcalls.h"
#include "lua/upcalls.h"

namespace {

// Sole owner of the interface. Null means no interface exists, which is a normal state that the
// callbacks below have to handle.
std::unique_ptr<MainUI> s_mainUI;

// What a test watches of the handlers that run.
void (*s_commandTrace)(int32_t id) = nullptr;


}  // namespace


// The pointer is set only after the constructor has returned, so code run by the constructor must
// not call i(): it would still find null and start building a second interface.
MainUI* MainUI::i() {
  if (s_mainUI == nullptr) s_mainUI.reset(new MainUI());
  return s_mainUI.get();
}

// Asks without creating. Callbacks that may run outside a match use this before i().
bool MainUI::isCreated() { return s_mainUI != nullptr; }

// Works without an interface too: the subtitles are reset if they exist, and resetting a null
// pointer does nothing. A later i() builds a new interface with its switches at their starting
// values.
int32_t MainUI::release() {
  if (Subtitle* subtitles = Subtitle::instance()) subtitles->reset();
  s_mainUI.reset();
  return 1;
}

// Members are built in the order of their declaration, not of this list, so m_impl must stay
// declared last: it receives pointers to the selector, the sensors manager and the disc. The host
// gets this while the core is not yet built, so at that point it can only keep the pointer.
MainUI::MainUI()
    : m_sensorsHost(std::make_unique<MainUISensorsHost>(this)),
      m_sensorsManager(std::make_unique<SensorsManager>(m_sensorsHost.get())),
      m_pieplate(std::make_unique<Pieplate>()),
      m_impl(std::make_unique<MainUIImpl>(m_pieplate.get(), &m_selector, m_sensorsManager.get())) {
  // From here on the body writes through m_impl, which the initialiser list has already made.
  enableAllCommands();
  enableAllRightClickCommands();
  m_allCommandsDisabled = false;
  m_impl->mouseSelectionEnabled = true;
  m_impl->drawGUIEnabled = true;
  setClickAndDrag(true);
  m_renderEnabled = true;
}

// The core goes before the disc and the sensors view it points at, and stops observing the
// selector before the selector goes.
MainUI::~MainUI() {
  // These resets run before the members' own destruction. m_selector and m_sensorsHost are not
  // reset here, so they outlive the core and the sensors manager, which were given pointers to
  // them.
  m_sensorsManager.reset();
  m_impl.reset();
  m_pieplate.reset();
}

// Sets the click and drag flags of every mouse button together; enableClickLeft and its kin change
// single click flags afterwards.
void MainUI::setClickAndDrag(bool on) {
  std::fill(std::begin(m_impl->clickEnabled), std::end(m_impl->clickEnabled), on);
  std::fill(std::begin(m_impl->dragEnabled), std::end(m_impl->dragEnabled), on);
}

// Rebuilds the groups from the marks the ships carry. Nothing is cleared first, so squadrons are
// added to whatever the groups already hold.
void MainUI::restoreLocalPlayerHotkeys() {
  const Player* local = selLocalPlayer();
  if (universe == nullptr || local == nullptr) return;
  for (const auto& [id, squadron] : universe->getSquadronsById()) {
    const Selection& ships = squadron->getShips();
    // The emptiness test must come first, since ships[0] is read below.
    if (ships.empty() || squadron->getPlayerOwner() != local) continue;
    // Groups 1 to 20: every group a squadron can be marked for comes back after a load.
    for (int group = 1; group <= kNumHotKeyGroups; ++group) {
      // The first ship speaks for its squadron: if it is marked for groups 2 and 5, all the
      // squadron's ships join both, whatever marks the others carry.
      if (ships[0]->isInGroup(group)) m_selector.addToHotKeyGroup(group, ships);
    }
  }
}

void MainUI::attachCurrentPlayer(Player* player) { m_impl->attachCurrentPlayer(player); }

// Does nothing without an interface, rather than creating one just to attach a player.
void MainUI::localPlayerChanged(int player) {
  if (!isCreated()) return;
  // A negative index or a missing universe attaches null, which detaches the previous player. The
  // selection is cleared in either case.
  i()->attachCurrentPlayer(universe != nullptr && player >= 0 ? universe->getPlayer(player) : nullptr);
  i()->selector().clearAll();
}

// ---- commands and modes -------------------------------------------------------------------

void MainUI::uiCommand(int32_t id, int32_t data1, int32_t data2) {
  // A negative id is mapped to kMainUICommands, one past the last valid id, so -1 is tested as 42
  // and throws std::out_of_range just as 42 itself does. A valid but disabled id returns quietly,
  // leaving the stored arguments as they were.
  if (!m_impl->enabledCommands.test(static_cast<std::size_t>(id < 0 ? kMainUICommands : id))) return;
  // Handlers take only the core, so the arguments travel through these two fields. They must be
  // set before the handler runs, and a nested uiCommand overwrites them.
  m_impl->commandArg1 = data1;
  m_impl->commandArg2 = data2;
  // The table is walked once into a handler per id, so that a command costs one lookup.
  static const auto s_byId = [] {
    // The braces set every entry to null, which marks an id without a handler.
    std::array<MainUICommandHandler, kMainUICommands> byId{};
    for (const MainUICommandRow* row = g_commandCallbacks; row->handler != nullptr; ++row) {
      // Rows with an id outside the array are skipped, and of several rows with the same id the
      // first one wins.
      if (row->id >= 0 && row->id < kMainUICommands && byId[static_cast<std::size_t>(row->id)] == nullptr)
        byId[static_cast<std::size_t>(row->id)] = row->handler;
    }
    // Being static, the table is built on the first enabled command and kept; later changes to
    // g_commandCallbacks would not be seen.
    return byId;
  }();
  // The index is in range here, because the bit test above has already thrown for any other id.
  MainUICommandHandler handler = s_byId[static_cast<std::size_t>(id)];
  if (handler == nullptr) return;
  // The trace comes after both checks, so it reports only commands whose handler is about to run.
  if (s_commandTrace != nullptr) s_commandTrace(id);
  handler(m_impl.get());
}

// The pointer is lent for this one call and taken back afterwards, so a later command cannot reach
// a selection that has gone out of scope. If the command is disabled nothing is selected, but the
// pointer is still cleared.
void MainUI::setSelection(const Selection& selection) {
  muiCmdGiveSelection(&selection);
  uiCommand(MUI_SetSelectionCommand, 0, 0);
  muiCmdGiveSelection(nullptr);
}

void MainUI::setCommandTraceForTests(void (*trace)(int32_t id)) { s_commandTrace = trace; }

// One enabled command is enough to clear m_allCommandsDisabled. A bad id throws before the flag is
// touched.
void MainUI::enableCommand(int32_t id) {
  m_impl->enabledCommands.set(static_cast<std::size_t>(id < 0 ? kMainUICommands : id), true);
  m_allCommandsDisabled = false;
}

// Leaves m_allCommandsDisabled alone, even when this was the last enabled command; only the calls
// that disable the commands in bulk set it.
void MainUI::disableCommand(int32_t id) {
  m_impl->enabledCommands.set(static_cast<std::size_t>(id < 0 ? kMainUICommands : id), false);
}

void MainUI::enableAllCommands() {
  for (int i = 0; i < kMainUICommands; ++i) m_impl->enabledCommands.set(i, true);
  m_allCommandsDisabled = false;
}

// The loop clears every bit and cancel is then set again, so it ends up enabled even if it was
// disabled before. m_allCommandsDisabled is therefore true while one command still works.
void MainUI::disableAllCommands() {
  for (int i = 0; i < kMainUICommands; ++i) m_impl->enabledCommands.set(i, false);
  m_impl->enabledCommands.set(MUI_CancelCommand, true);
  m_impl->commandModeTransition(MUI_CM_Normal, false, false);
  m_allCommandsDisabled = true;
}

void MainUI::enableAllRightClickCommands() {
  for (int i = 0; i < kMainUICommandModes; ++i) m_impl->enabledCommandModes.set(i, true);
}

// The return to the normal mode comes first, while the mode bits are still as they were; the bits
// are cleared afterwards, the normal mode's included.
void MainUI::disableAllRightClickCommands() {
  m_impl->commandModeTransition(MUI_CM_Normal, false, false);
  for (int i = 0; i < kMainUICommandModes; ++i) m_impl->enabledCommandModes.set(i, false);
}

void MainUI::resetCommand() { m_impl->commandModeTransition(MUI_CM_Normal, false, false); }

// No earlier state is saved. Turning the interface on enables every command and mode, so one that
// was disabled singly before an off and on pair is enabled after it.
void MainUI::enableMainUI(bool enable) {
  if (enable) {
    enableAllCommands();
    enableAllRightClickCommands();
  } else {
    // Starts at 1, unlike disableAllCommands: command 0 keeps whatever state it had.
    for (int i = 1; i < kMainUICommands; ++i) m_impl->enabledCommands.set(i, false);
    m_impl->commandModeTransition(MUI_CM_Normal, false, false);
    m_allCommandsDisabled = true;
    for (int i = 0; i < kMainUICommandModes; ++i) m_impl->enabledCommandModes.set(i, false);
    // The cursor may not exist yet or any more. Type 0 replaces the shape left by the mode that
    // was just ended.
    if (g_pCursor != nullptr) g_pCursor->setType(0);
  }
  m_impl->mouseSelectionEnabled = enable;
  m_impl->drawGUIEnabled = enable;
  setClickAndDrag(enable);
}

void MainUI::resetKeys() { m_impl->resetKeys(); }

// ---- switches -----------------------------------------------------------------------------

namespace {
// Returning the old value lets a caller switch a flag for a while and put back what it found.
bool swap(bool& flag, bool on) {
  const bool previous = flag;
  flag = on;
  return previous;
}
}  // namespace

bool MainUI::enableRightClickMenu(bool on) { return swap(m_impl->rightClickMenuEnabled, on); }
bool MainUI::enableMouseOver(bool on) { return swap(m_impl->mouseOverEnabled, on); }
bool MainUI::enableMousePanning(bool on) { return swap(m_impl->mousePanningEnabled, on); }
bool MainUI::enablePanning(bool on) { return swap(m_impl->panningEnabled, on); }
bool MainUI::enableMouseSelection(bool on) { return swap(m_impl->mouseSelectionEnabled, on); }

// Sets the count outright and so discards any nesting built up by hideCursor.
void MainUI::showCursor(bool show) { m_impl->cursorHideCount = show ? 0 : 1; }
// Calls nest and must be paired. Two hides give 2, and one release leaves 1, still hidden. A
// release without a hide gives -1, after which the next hide only reaches 0 and the cursor stays
// visible.
void MainUI::hideCursor(bool hide) { m_impl->cursorHideCount += hide ? 1 : -1; }

void MainUI::setWidescreenValue(float value) {
  // Clamping comes before the comparison, so -0.5 becomes 0 and also removes the bars, while 1.7
  // is stored as 1.
  value = std::clamp(value, 0.0f, 1.0f);
  // Only 0 is ever asked for: the bars go at once.
  if (value == 0.0f) {
    // Ends a running bar movement as well. Any other value leaves the state and time untouched.
    m_impl->wideScreenState = 0;
    m_impl->wideScreenTime = 0.0f;
  }
  m_impl->wideScreenValue = value;
}

// ---- per frame and queries ------------------------------------------------------------------

void MainUI::renderTimeUpdate(float) {
  // The camera is updated before the selection targets, the band box and the disc, so these three
  // run with the camera of this frame. The camera command may be missing, and the rest still runs.
  if (g_pCameraCommand != nullptr) g_pCameraCommand->getCamera().update();
  m_impl->updateSelTargs();
  m_impl->doBandbox();
  m_pieplate->update();
}

void MainUI::drawMainScreen() {
  if (!m_renderEnabled) return;
  muiDrawMainScreen(m_impl.get());
}

// The first two arguments may come in either order for the distances: with a = 5000 and b = 3000
// ships get 3000 and blobs 5000. sensorsThreshold takes a as given, so for it the order does
// matter.
void MainUI::setSensorsThreshold(float a, float b, float c) {
  m_impl->sensorsShipDistance = std::min(a, b);
  m_impl->sensorsBlobDistance = std::max(a, b);
  m_impl->backgroundColourFactor = std::clamp(c, 0.0f, 1.0f);
  m_impl->sensorsThreshold = a;
}

const vector3& MainUI::getMoveOrigin() const { return m_pieplate->getOrigin(); }

// Both conditions must hold: waypoint mode is on and the overlay setting that suppresses all of
// its display is not set.
bool MainUI::isWaypointVisible() const {
  return m_impl->waypointMode && (muiTacticalOverlaySettings() & TO_NoATIAtAll) == 0;
}

// ---- saves --------------------------------------------------------------------------------

bool muiSavePrepare(SaveGameData*, SaveType) {
  // Goes through i(), so a save made without an interface creates one.
  MainUI::i()->selector().clearAll();
  return true;
}

// Nothing needs preparing; the entry exists because the installed call expects an answer.
bool muiRestorePrepare(SaveGameData*) { return true; }

// ---- numbers from data ----------------------------------------------------------------------

bool mainUIRunCommand(int32_t id, int32_t data1, int32_t data2) {
  // True means that the number was valid, not that something happened: a disabled command or one
  // without a handler also gives true. An std::out_of_range that escapes from the handler itself
  // is caught here too and traced under this id.
  try {
    MainUI::i()->uiCommand(id, data1, data2);
    return true;
  } catch (const std::out_of_range& error) {
    dbTracef("MainUI command %d: %s", id, error.what());
    return false;
  }
}

bool mainUISetCommandEnabled(int32_t id, bool enabled) {
  try {
    if (enabled)
      MainUI::i()->enableCommand(id);
    else
      MainUI::i()->disableCommand(id);
    return true;
  } catch (const std::out_of_range& error) {
    dbTracef("MainUI command %d: %s", id, error.what());
    return false;
  }
}

// False has two meanings: the core's own answer to the transition, or a mode number out of range.
// Only the second leaves a trace.
bool mainUICommandModeTransition(int32_t mode, bool locked, bool remember) {
  try {
    // A negative mode is replaced by the first invalid number before the cast, so it fails like
    // any mode that is too large.
    return MainUI::i()->impl().commandModeTransition(static_cast<uint32_t>(mode < 0 ? kMainUICommandModes : mode),
                                                     locked, remember);
  } catch (const std::out_of_range& error) {
    dbTracef("MainUI command mode %d: %s", mode, error.what());
    return false;
  }
}

// ---- installation ---------------------------------------------------------------------------

namespace {
// The sensors view of the command interface, while the interface exists.
SensorsManager* sensorsView() { return MainUI::isCreated() ? &MainUI::i()->sensorsManager() : nullptr; }
// Answers false without an interface, so callers need no check of their own.
bool sensorsViewOn() {
  SensorsManager* view = sensorsView();
  return view != nullptr && view->isEnabled();
}
bool sensorsBlinkOn() {
  SensorsManager* view = sensorsView();
  return view != nullptr && view->isBlinkOn();
}
}  // namespace

// Each slot has an answer for the time without an interface: updates are skipped, no ship counts
// as selected, and way points count as visible.
void mainUIFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.mainUIRenderTimeUpdate = [](float dt) {
    if (MainUI::isCreated()) MainUI::i()->renderTimeUpdate(dt);
  };
  // Without an interface the answer is true, the opposite of the waypointVisible slot of the
  // sensors table, which then answers false.
  scene.waypointsVisible = [] { return !MainUI::isCreated() || MainUI::i()->isWaypointVisible(); };
  scene.sensorsEnabled = sensorsViewOn;
  scene.shipSelected = [](const Sob* ship) {
    return MainUI::isCreated() && MainUI::i()->selector().getSelected().contains(ship);
  };
  scene.sensorsDrawOutlines = [](float dt) {
    if (SensorsManager* sensors = sensorsView()) sensors->drawOutlines(dt);
  };
  // Objects of any other type are ignored, so the caller may pass what it has without sorting it.
  scene.waypointRender = [](Sob* waypoint, matrix4& world) {
    if (waypoint->getSobType() == SobType::Waypoint) waypoint->render(world);
  };
}

// Also sets the view source of the event pointers, which is shared by the whole program and not
// part of either table.
void mainUIFillSensorsViewUpCalls(HudUpCalls& hud, ViewUpCalls& view) {
  hud.sensorsManagerToggle = [] {
    if (SensorsManager* sensors = sensorsView()) sensors->toggle();
  };
  hud.sensorsUpdate = [](float dt) {
    if (SensorsManager* sensors = sensorsView()) sensors->update(dt);
  };
  hud.sensorsDrawHUD = [](float dt) {
    if (SensorsManager* sensors = sensorsView()) sensors->drawHUD(dt);
  };
  hud.sensorsBlinkOn = sensorsBlinkOn;
  // Zooming is allowed when there is no sensors view to lock it.
  hud.sensorsCameraZoomEnabled = [] {
    SensorsManager* sensors = sensorsView();
    return sensors == nullptr || sensors->isCameraZoomEnabled();
  };
  view.sensorsEnabled = sensorsViewOn;
  view.selectionCircle = [](const Sob* sob, vector4& circle) {
    // On false the circle is not written, so the caller may use it only after true. A null object
    // and an object without a target both give false.
    const SelTarg* target = sob != nullptr ? sob->getSelTarg() : nullptr;
    if (target == nullptr) return false;
    circle = vector4(target->x, target->y, target->radius, target->depth);
    return true;
  };
  // Fully opaque without a sensors view, so that nothing disappears for lack of a blink.
  view.sensorsBlinkAlpha = [] {
    SensorsManager* sensors = sensorsView();
    return sensors != nullptr ? sensors->getBlinkAlpha() : 1.0f;
  };
  view.highlightMaxAlpha = smGetHighlightMaxAlpha;
  // Objects too far for their meshes are dots in the colours and sizes of the sensors' tuning.
  view.dotSettings = [](int relation, vector4* colour, float* size) {
    using D = SensorsManager::DotInfo;
    // An unknown relation returns false and writes neither colour nor size.
    switch (relation) {
      case 0: *colour = D::friendlyPixelColour, *size = D::friendlyPixelSize; return true;
      case 1: *colour = D::alliedPixelColour, *size = D::alliedPixelSize; return true;
      case 2: *colour = D::enemyPixelColour, *size = D::enemyPixelSize; return true;
      case 3: *colour = D::missilePixelColour, *size = D::missilePixelSize; return true;
      default: return false;
    }
  };
  hud.pingsRender = [](const Camera* camera, float, float blend) {
    if (PingManager* pings = PingManager::Instance()) pings->render(camera, blend);
  };
  hud.blobsRenderPrepare = [](float dt, float, const Camera* camera) {
    if (MainUI::isCreated()) MainUI::i()->impl().sensorsBlobs.renderPrepare(dt, camera);
  };
  hud.blobsRenderBackground = [](float blend, const Camera* camera) {
    if (MainUI::isCreated()) MainUI::i()->impl().sensorsBlobs.renderBackground(blend, camera);
  };
  hud.blobsRender = [](float blend, const Camera* camera) {
    if (MainUI::isCreated()) MainUI::i()->impl().sensorsBlobs.render(blend, camera);
  };
  hud.eventPointersRender = [] {
    if (EventPointerManager* pointers = eventPointerManager()) pointers->Render();
  };
  // The event pointers are drawn with the game camera, shrinking as the sensors view zooms out.
  EventPointerManager::setViewSource([] {
    EventPointerManager::View v;
    // Without a camera command the view goes back as its default construction left it.
    if (g_pCameraCommand == nullptr) return v;
    const CameraVQ& camera = g_pCameraCommand->getCamera();
    // The view carries a pointer to the camera, not a copy, so it must be used while that camera
    // lives.
    v.camera = &camera;
    v.sensors = sensorsViewOn();
    v.distance = camera.getDistance();
    v.minDistance = camera.getMinDistance();
    v.maxDistance = camera.getMaxDistance();
    return v;
  });
}

void mainUISetSensorsCameraDistances(float minimum, float maximum) {
  // Without a camera tuning the reach passed on is 0.
  const float reach = CameraTuning::i() != nullptr ? CameraTuning::i()->defaultMaxDistance : 0.0f;
  smSetMinCameraDistance(minimum, reach);
  smSetMaxCameraDistance(maximum, reach);
}

void mainUIFillWaypointUpCalls(HudUpCalls& hud, ViewUpCalls& view) {
  hud.waypointDrawArrow = [](const Camera* camera) {
    WaypointManager* manager = WaypointManager::current();
    // The arrow needs the camera's position and direction, so without a camera nothing is drawn.
    if (manager == nullptr || camera == nullptr) return;
    vector3 forward;
    camera->getNormalVector(forward);
    manager->drawArrow(camera->getPosition(), forward);
  };
  hud.waypointDrawPaths = [](float time) {
    if (WaypointManager* manager = WaypointManager::current()) manager->drawPaths(time);
  };
  // The viewer keeps every way point of the drawn paths in its lists.
  view.waypoints = []() -> const Selection* {
    // Hands out a pointer to the manager's list and not a copy. Null means that there is no
    // manager, which differs from an empty list.
    WaypointManager* manager = WaypointManager::current();
    return manager != nullptr ? &manager->getSobs() : nullptr;
  };
}

void mainUIFillWorldUpCalls(WorldUpCalls& world) {
  world.fadeBack = [] {
    if (MainUI::isCreated()) MainUI::i()->fadeBack();
  };
  // Mesh-carrying objects draw as blinking dots while the sensors view is on.
  world.sensorsEnabled = sensorsViewOn;
  world.sensorsBlinkOn = sensorsBlinkOn;
}

void mainUIFillScreensUpCalls(ScreensUpCalls& screens) {
  // While a text input has the focus the interface takes no keys and does not pan.
  screens.textInputFocus = [](bool focused) {
    // This test keeps a text input outside a match from creating the interface.
    if (!MainUI::isCreated()) return;
    MainUI::i()->enableMainUI(!focused);
    MainUI::i()->enablePanning(!focused);
  };
}

void mainUIFillSensorsUpCalls(SensorsUpCalls& sensors) {
  // The blobs and pings read the mouse-over, the cursor and move mode of the interface.
  sensors.interfaceState = [](SensorsInterfaceState* out) {
    // On false nothing is written to out.
    if (!MainUI::isCreated() || out == nullptr) return false;
    MainUI& ui = *MainUI::i();
    MainUIImpl& impl = ui.impl();
    // This is a pointer into the selector and follows its later changes, whereas the mouse
    // position and the mode below are copies taken now.
    out->mouseOver = impl.selector != nullptr ? &impl.selector->getMouseOver() : nullptr;
    out->mouseX = impl.mouseX, out->mouseY = impl.mouseY;
    out->moveMode = ui.isMoveMode();
    // The height has a meaning only in move mode; otherwise it is 0 and moveMode tells the reader
    // to ignore it.
    out->moveOriginY = out->moveMode && impl.pieplate != nullptr ? impl.pieplate->getOrigin().y : 0.0f;
    return true;
  };
  sensors.mouseTaken = [] {
    UI::NewUIScreenManager* manager = UI::NewUIScreenManager::i();
    return manager != nullptr && manager->m_mouseTaken;
  };
  sensors.waypointVisible = [] { return MainUI::isCreated() && MainUI::i()->isWaypointVisible(); };
  // The blobs' equators: overlapping circles merge into one outline.
  sensors.drawEquators = [](const std::vector<SensorsEquator>& circles) {
    if (!MainUI::isCreated()) return;
    ArcArray& arcs = MainUI::i()->impl().sensorsEquators;
    // The array belongs to the core and is reused from call to call, so the circles of the
    // previous call must be removed first.
    arcs.clear();
    for (const SensorsEquator& circle : circles) arcs.addCircle(circle.centre, circle.radius, circle.colour);
    // Must follow the last addCircle, since the merged outline depends on all circles together,
    // and must precede the drawing.
    arcs.computeIntersections();
    SensorsOutlines::renderBlended(gl, {&arcs});
  };
  // The order feedback of a waypoint move: the points still ahead in its walk's direction,
  // then its final target while that lives.
  sensors.waypointLegs = [](const Command* command, std::vector<vector3>* points) {
    // The cast doubles as the type test: a null command or one of another kind gives false, with
    // points left unchanged.
    const auto* move = dynamic_cast<const WaypointMoveCommand*>(command);
    if (move == nullptr || points == nullptr) return false;
    points->clear();
    const std::vector<vector3>& path = move->getPath();
    const auto count = static_cast<int32_t>(path.size());
    const int32_t step = move->isForward() ? 1 : -1;
    // The index is signed so that a backward walk can end at -1. With five points and current
    // index 3, a forward move adds points 3 and 4, a backward one 3, 2, 1 and 0. An index outside
    // the path adds none.
    for (int32_t i = move->getCurrentIndex(); i >= 0 && i < count; i += step) points->push_back(path[static_cast<size_t>(i)]);
    if (const Sob* target = move->getFinalTargetID().getAliveSobPtr()) points->push_back(target->getPosition());
    return true;
  };
  sensors.minePoints = [](const Command* command, std::vector<vector3>* points) {
    // For a mine-laying command the earlier contents of points are replaced; any other command
    // gives false and leaves them alone. points must not be null.
    const auto* layMines = dynamic_cast<const LayMinesCommand*>(command);
    if (layMines == nullptr) return false;
    *points = layMines->getPoints();
    return true;
  };
}

void mainUIInstall() {
  // The game module row "Sensors Manager": the view's tuning, then the interface's sensors
  // threshold from the camera's reach and the view's nearest distance.
  AppSystemInstall<bool()>(CallName::smStartup, [] {
    // Runs first because the lines below read smTuning(). Its result is kept and returned
    // unchanged after the threshold has been set.
    const bool ok = smStartup();
    const float reach = CameraTuning::i() != nullptr ? CameraTuning::i()->defaultMaxDistance : 0.0f;
    // Creates the interface if none exists yet. The camera's reach goes in as the first argument
    // and so also becomes sensorsThreshold; without a camera tuning it is 0.
    MainUI::i()->setSensorsThreshold(reach, smTuning().minZoomOutDistance, 1.0f);
    return ok;
  });
  AppSystemInstall<bool()>(CallName::smShutdown, [] { return smShutdown(); });
  // The game module row "Blobs": the blobs' templates.
  AppSystemInstall<bool()>(CallName::sensorsBlobsStartup, [] { return sensorsBlobsStartup(); });
  AppSystemInstall<bool()>(CallName::sensorsBlobsShutdown, sensorsBlobsShutdown);
  // This call and the next two go through i() and so create the interface when needed, while
  // MainUI_resetKeys below leaves things alone if there is none.
  AppSystemInstall<void(bool)>(CallName::MainUI_enableMousePanning, [](bool on) { MainUI::i()->enableMousePanning(on); });
  AppSystemInstall<void(bool)>(CallName::MainUI_military, [](bool on) { MainUI::i()->setMilitary(on); });
  AppSystemInstall<void(bool)>(CallName::MainUI_enableRightClickMenu,
                               [](bool on) { MainUI::i()->enableRightClickMenu(on); });
  AppSystemInstall<void()>(CallName::MainUI_resetKeys, [] {
    if (MainUI::isCreated()) MainUI::i()->resetKeys();
  });
  AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::muiSavePrepare, muiSavePrepare);
  AppSystemInstall<bool(SaveGameData*)>(CallName::muiRestorePrepare, muiRestorePrepare);
}

// Only stores the function's address; the tweaks are registered when the Lua side calls the slot.
void mainUIFillLuaUpCalls(LuaUpCalls& lua) { lua.registerInterfaceTweaks = &muiRegisterTweaks; }
