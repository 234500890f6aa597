#pragma once
// The main game screen: the region of the region tree that covers the whole screen during a
// game. It passes its mouse events to the command interface (MainUI) and draws the game view
// through it, turns key-bound game events into the interface's commands or into key actions of
// its own (the ms functions: pause, quick save and load, the in-game menu and exit dialog,
// tactics, sensor ping, the build, research and launch menus, debugging aids), and keeps an
// enable flag per game event with a stack of saved flag sets that scripts push and pop.
//
// Game events are the bind ids of the key-binding files (0 to 75). An id outside that range,
// from a key file, is traced and ignored; the script functions refuse it with a Lua error.
// Main thread, render clock; never part of the simulation.

#include <cstddef>
#include <cstdint>

#include "app/savegame/saveobject.h"

class KeyBindingList;
struct region;

class MainScreen {
 public:
  /// The game events the screen names itself.
  enum GameEvent : int32_t {
    eCancel = 1,
    eNextTactic = 8,
    ePreviousTactic = 7,
    eMenu = 21,
    eQuickSaveDeterministic = 39,
    ePause = 44,
    eTurboEnable = 56,
    eExit = 74,
  };
  static constexpr int32_t kGameEvents = 76;
  /// The main region's user id, and the events it takes.
  static constexpr int kUserID = 77;
  static constexpr unsigned int kFilter = 0x1FFFFFFF;

  /// The main region (null outside a game).
  static region* m_pMainReg;

  /// The start-up and shut-down of the game module row "Main Screen"; both 1.
  static int32_t Initialize();
  static int32_t Denitialize();
  /// Shows and enables the main region; the in-game front end calls it once its screens are up.
  static void EnableMainRegion();
  /// Reapplies bindings to the main region.
  static void ResetKeyBindings(const KeyBindingList& bindings);

  /// Runs one game event: a mapped command gets data1 and data2, a key action data1.
  static void MainRegionUserEvent(int32_t event, int32_t data1, int32_t data2);
  /// Each answers the previous flag; the id must be a game event (0 to 75).
  static bool EnableGameEvent(int32_t id, bool enabled);
  static bool IsGameEventEnabled(int32_t id);
  static void EnableAllGameEvents(bool enabled);
  static void PushEnabledGameEvents();
  /// 0; non-zero, changing nothing, when no state is saved.
  static int32_t PopEnabledGameEvents();
  static void PopAllEnabledGameEvents();
  static size_t SavedEnableStates();
  /// False while an animatic takes the whole display.
  static bool Is3DSceneVisible();

  /// The command a game event maps to, or -1.
  static int32_t CommandOf(int32_t event);
  /// Whether a game event is one of the key actions.
  static bool HasKeyAction(int32_t event);

  /// What a quick save calls instead of the game's save (null: the game's); 0 is success.
  static void setSaveGameForTests(int (*save)(const char* path, SaveType type));
};

/// The main region's process function: the mouse to the command interface, keys to
/// MainScreen::MainRegionUserEvent; 0.
unsigned int mainRegProcess(region* reg, int userID, unsigned int event, int data1, int data2);
/// Runs a bound Lua command in the application's global state.
void mainRegLuaProcess(region* reg, const char* command);
/// The command interface's drawing, then the end of the level-of-detail frame.
void mainRegDraw(region* reg);

/// The key actions; each takes data1 of its event.
void msSubtitleOk(int32_t arg);
void msTacticalOverlay(int32_t arg);
void msHUD(int32_t arg);
void msSensorPing(int32_t arg);
void msScuttle(int32_t arg);
void msTactics(int32_t arg);
void msNextTactic(int32_t arg);
void msPreviousTactic(int32_t arg);
void msPause(int32_t arg);
void msLaunchManager(int32_t arg);
void msBuildManager(int32_t arg);
void msResearchManager(int32_t arg);
void msFiltersToggle(int32_t arg);
void msChat(int32_t arg);
void msRestartLevel(int32_t arg);
void msQuickSave(int32_t arg);
void msQuickLoad(int32_t arg);
void msQuickSaveDet(int32_t arg);
void msQuickLoadDet(int32_t arg);
void msTurboEnable(int32_t arg);
void msSuperTurbo(int32_t arg);
void msRenderToggle(int32_t arg);
void msSwitchPlayer(int32_t arg);
void msScriptReload(int32_t arg);
void msShipScriptReload(int32_t arg);
void msCameraDump(int32_t arg);
void msInGameMenu(int32_t arg);
void msInGameExit(int32_t arg);
/// The exit dialog's cancel: the world's pause state as it was.
void msInGameExitOnCancel();

/// Installs the game module row "Main Screen"'s entries, "MainScreen::EnableMainRegion" and
/// the script libraries "luaappmainui" and "luagamemainui".
void mainScreenInstall();
