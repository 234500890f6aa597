#pragma once
// MainUI: the in-game command interface as the rest of the program sees it. One instance, made
// on first use (MainUI::i) and released by the match's shut-down; it owns the local player's
// selections (Selector), the movement disc (Pieplate), the sensors view and the core
// (MainUIImpl), and holds the two switchboards of the interface: which of the 42 commands may
// run and which of the 24 command modes the mouse may enter.
//
// Main thread, render clock; never part of the simulation. A command id of 42 or more or a
// command mode of 24 or more throws std::out_of_range (a broken invariant of the program; where
// a script or a key file supplies the number, mainUIRunCommand and its kin turn it into a
// failed call with a trace). A disabled command is ignored.

#include <cstdint>
#include <memory>

#include "game/hud/mainuiimpl.h"
#include "game/sensors/selector.h"

class Pieplate;
class Player;
class SaveGameData;
struct HudUpCalls;
struct SceneFrameUpCalls;
struct ViewUpCalls;
struct LuaUpCalls;
struct ScreensUpCalls;
struct SensorsUpCalls;
struct WorldUpCalls;
enum SaveType : int32_t;

/// A command handler; takes the core.
using MainUICommandHandler = void (*)(MainUIImpl* impl);
struct MainUICommandRow {
  int32_t id;
  MainUICommandHandler handler;
};
/// The handler table: rows in the interface's order, ended by a row without handler.
extern const MainUICommandRow g_commandCallbacks[];

class MainUI {
 public:
  /// The interface, made on first use.
  static MainUI* i();
  static bool isCreated();
  /// Deletes the interface; 1. Nothing happens without one.
  static int32_t release();

  /// After a load: each squadron of the local player with ships joins the hot-key groups 1 to
  /// 20 its first ship is marked for.
  void restoreLocalPlayerHotkeys();
  void attachCurrentPlayer(Player* player);
  /// The local role moved to player: the interface, when it exists, attaches that player and
  /// forgets its selection.
  static void localPlayerChanged(int player);

  // ---- commands and modes ----
  /// Runs command id with its two arguments when enabled.
  void uiCommand(int32_t id, int32_t data1, int32_t data2);
  /// Runs MUI_SetSelectionCommand with selection as the one to select (the typed way in: the
  /// command refuses a number from a key or a script).
  void setSelection(const Selection& selection);
  /// Calls trace with the id of every command whose handler runs (null: none).
  static void setCommandTraceForTests(void (*trace)(int32_t id));
  void enableCommand(int32_t id);
  void disableCommand(int32_t id);
  void enableAllCommands();
  /// Every command but MUI_CancelCommand; back to the normal mode.
  void disableAllCommands();
  void enableAllRightClickCommands();
  void disableAllRightClickCommands();
  void resetCommand();
  void enableMainUI(bool enable);
  bool isCommandEnabled(int32_t id) const { return m_impl->enabledCommands.test(static_cast<std::size_t>(id)); }
  bool isCommandModeEnabled(uint32_t mode) const { return m_impl->enabledCommandModes.test(mode); }
  bool allCommandsDisabled() const { return m_allCommandsDisabled; }

  // ---- mouse (the main game region's buttons) ----
  void pressLeft() { m_impl->pressLeft(); }
  void holdLeft() { m_impl->holdLeft(); }
  void releaseLeft() { m_impl->releaseLeft(); }
  void doublePressLeft() { m_impl->doublePressLeft(); }
  void doubleReleaseLeft() { m_impl->doubleReleaseLeft(); }
  void pressRight() { m_impl->pressRight(); }
  void holdRight() { m_impl->holdRight(); }
  void releaseRight() { m_impl->releaseRight(); }
  void pressMiddle() { m_impl->pressMiddle(); }
  void resetKeys();

  // ---- switches ----
  void enableClickLeft(bool on) { m_impl->clickEnabled[0] = on; }
  void enableClickMiddle(bool on) { m_impl->clickEnabled[1] = on; }
  void enableClickRight(bool on) { m_impl->clickEnabled[2] = on; }
  /// Each answers the previous value.
  bool enableRightClickMenu(bool on);
  bool enableMouseOver(bool on);
  bool enableMousePanning(bool on);
  bool enablePanning(bool on);
  bool enableMouseSelection(bool on);
  void setSavedPanningFlag(bool on) { m_impl->savedPanningFlag = on; }
  bool getSavedPanningFlag() const { return m_impl->savedPanningFlag; }
  void enableDrawGUI(bool on) { m_impl->drawGUIEnabled = on; }
  void enableATIDisplay(bool on) { m_impl->atiDisplayEnabled = on; }
  void enableRender(bool on) { m_renderEnabled = on; }
  bool renderEnabled() const { return m_renderEnabled; }
  void setMilitary(bool on) { m_selector.setMilitarySelection(on); }
  /// Showing sets the hide count to 0, hiding to 1.
  void showCursor(bool show);
  /// Hiding adds one to the hide count, else one is taken away.
  void hideCursor(bool hide);
  bool cursorHidden() const { return m_impl->cursorHideCount > 0; }

  // ---- fades and bars ----
  void fadeSet(float level) { m_impl->fadeSet(level); }
  void fadeOut(float level, float seconds) { m_impl->fadeOut(level, seconds); }
  float fadeGetTime() const { return m_impl->fadeBackTime; }
  /// Starts fading back while a fade holds or runs (false); false while fading back; true with
  /// no fade.
  bool fadeBack() { return m_impl->fadeBack(); }
  void wideScreenIn(float seconds) { m_impl->wideScreenInWithSound(seconds, muiTwkWidescreenAspect); }
  void wideScreenInNoSound(float seconds, float aspect, bool force) { m_impl->wideScreenIn(seconds, aspect, force); }
  void wideScreenOut(float seconds) { m_impl->wideScreenOutWithSound(seconds); }
  void wideScreenDisable(bool disable) { m_impl->wideScreenDisabled = disable; }
  /// Clamped to 0..1; 0 removes the bars at once.
  void setWidescreenValue(float value);

  // ---- per frame and queries ----
  /// The main game region's drawing: the game view and the heads-up display, while rendering
  /// is enabled.
  void drawMainScreen();
  /// The orbit camera, the band box and the disc's origin follow the drawn frame.
  void renderTimeUpdate(float seconds);
  void setSensorsThreshold(float a, float b, float c);
  const SensorsBlobArray& getSensorsBlobs() const { return m_impl->sensorsBlobs; }
  const vector3& getMoveOrigin() const;
  bool isMoveMode() const { return m_impl->uiState == MOVE || m_impl->uiState == MOVEATTACK; }
  bool isWaypointVisible() const;
  bool inCameraMotion() const { return m_impl->inCameraMode; }

  Selector& selector() { return m_selector; }
  Pieplate& pieplate() { return *m_pieplate; }
  MainUIImpl& impl() { return *m_impl; }
  SensorsManager& sensorsManager() { return *m_sensorsManager; }

 private:
  friend struct std::default_delete<MainUI>;
  MainUI();
  ~MainUI();
  void setClickAndDrag(bool on);

  // Declared in the order the interface builds them: the selector, the sensors view, the disc
  // and the core.
  Selector m_selector;
  std::unique_ptr<MainUISensorsHost> m_sensorsHost;
  std::unique_ptr<SensorsManager> m_sensorsManager;
  std::unique_ptr<Pieplate> m_pieplate;
  bool m_renderEnabled = true;
  bool m_allCommandsDisabled = false;
  std::unique_ptr<MainUIImpl> m_impl;
};

/// The save preparation of the game module row "Campaign": clears every selection; 1.
bool muiSavePrepare(SaveGameData* data, SaveType type);
/// The restore preparation of that row; 1.
bool muiRestorePrepare(SaveGameData* data);

/// Hands the set-selection command the selection of one call (null: none).
void muiCmdGiveSelection(const Selection* selection);

/// Runs a command whose id came from a script or a key file: false (traced, naming the id)
/// for an id outside 0 to 41 instead of throwing.
bool mainUIRunCommand(int32_t id, int32_t data1, int32_t data2);
/// The same for enabling and disabling commands and command modes from data.
bool mainUISetCommandEnabled(int32_t id, bool enabled);
bool mainUICommandModeTransition(int32_t mode, bool locked, bool remember);

/// Fills the drawing of the waypoint manager's arrow and paths and the viewer's list of way
/// points.
void mainUIFillWaypointUpCalls(HudUpCalls& hud, ViewUpCalls& view);
/// The sensors view's toggle, frame step, drawing, blink and zoom lock for the heads-up drawing,
/// and its state, blink and highlight for the objects' drawing.
void mainUIFillSensorsViewUpCalls(HudUpCalls& hud, ViewUpCalls& view);
/// The sensors view's camera limits from a script or a level, each raised to at least the
/// camera tuning's default maximum distance.
void mainUISetSensorsCameraDistances(float minimum, float maximum);
/// Fills the slots the interface answers: the scene frame's per-frame update and waypoint
/// switch, the world's fade back, the screens' text-input focus, the selection layer's mouse
/// ownership.
void mainUIFillSceneUpCalls(SceneFrameUpCalls& scene);
void mainUIFillWorldUpCalls(WorldUpCalls& world);
void mainUIFillScreensUpCalls(ScreensUpCalls& screens);
void mainUIFillSensorsUpCalls(SensorsUpCalls& sensors);
/// Installs the named calls ("MainUI::enableMousePanning", "MainUI::military",
/// "MainUI::enableRightClickMenu", "MainUI::resetKeys") and the row "Campaign"'s save and
/// restore entries.
void mainUIInstall();
/// The interface's tweak registration in the object-script state.
void mainUIFillLuaUpCalls(LuaUpCalls& lua);
