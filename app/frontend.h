#pragma once
// The front-end flow: which screens appear when the application starts, when a game ends and
// while a game loads; the three screen maps of "DATA:\UI\NewUI\UISettings.lua" (front end,
// game, loading screen); and the quick-skirmish fill of the game settings. While the scripted
// front end runs (app/scriptedfe.h) the front end's start and stop go to it instead.
//
// The screens, the error box, animatics, the loading screen, the lobby and the campaign are
// reached through the named calls of app/appcalls.h. Main thread only. A settings file that
// does not load leaves the maps empty (traced); an ended game of no known type is traced and
// leads back to the main menu. Nothing here is fatal.

#include "app/screenmap.h"

/// Set before a restart for a new resolution: the next application start skips the intro.
extern bool g_skipIntroMovie;

/// The abstract front end: started and stopped with a code (0 the application, 1 a game).
class FrontEnd {
 public:
  enum FEStartupCode : int { FE_AppStart = 0, FE_GameReturn = 1 };
  enum FEShutdownCode : int { FE_AppEnd = 0, FE_GameDeparture = 1 };

  virtual ~FrontEnd() = default;
  virtual void StartFrontEnd(FEStartupCode code) = 0;
  virtual void ShutdownFrontEnd() = 0;
};

class VidedududFrontEnd {
 public:
  /// The settings file of the three maps.
  static constexpr const char* SETTINGS_FILE = "DATA:\\UI\\NewUI\\UISettings.lua";

  /// Reads the three maps from the settings file; all empty when it does not load.
  static void LoadScreenMaps();
  /// Code 0: loads the maps and shows the start screens; code 1: shows what follows the game
  /// that ended (AppObj's game result). The scripted front end, when active, takes over.
  static void StartupFrontend(int code);
  /// Pops every screen and unloads the front end's map (code 0: every screen).
  static void ShutdownFrontend(int code);
  /// Game module row "Frontend": the game's screens; both true.
  static bool StartupInGameFrontend();
  static bool ShutdownInGameFrontend();
  /// Shows the loading screen for levelFile (null: none) with the two texts (null: none).
  static void ShowLoadingScreen(const char* levelFile, const wchar_t* title, const wchar_t* subtitle);
  /// The screens, profile, capability warning and intro of an application start.
  static void FELogic_AppStart();
  /// The screens after a finished game, by its type.
  static void FELogic_GameOver();
  /// Skirmish rubric and the first multiplayer level, when there is one.
  static void SetDefaultLevel();
  /// The intro's end: starts the front-end music.
  static void AnimaticCallback();

  static const ScreenMap& AppScreens() { return ms_mapAppScreens; }
  static const ScreenMap& GameScreens() { return ms_mapGameScreens; }
  static const ScreenMap& TransScreens() { return ms_mapTransScreens; }

 private:
  static ScreenMap ms_mapAppScreens;
  static ScreenMap ms_mapGameScreens;
  static ScreenMap ms_mapTransScreens;
};

/// Slot 0 becomes the local human on team 0 named after the current profile; every missing
/// slot a computer player "CPU<slot>" on a free team; each takes slot 0's network id.
void Lobby_AutoFillGameSettings();
/// Every human or computer slot takes the race the level gives its position.
void Lobby_AutoSetRaceFromLevel();

/// Installs the front end's own named calls (the flow, the scripted front end, the game
/// module row "Frontend" and the level look-up by name of the game settings).
void FrontEndInstall();
