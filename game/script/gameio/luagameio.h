#pragma once
// The script functions of saved and recorded games, in the two libraries the program opens by
// name: "luagameio" (the application's state, open in the front end and in a match) binds
// "SaveGame" (name), "SaveDetGame" (name), "LoadGame" (name), "RecordGame" (on),
// "LoadRecordedGame" (name, extreme) and "SaveRecordedGame" ();
// "luagamemisc" (opened while a match runs) sets the numbers "gr_*" (game-rubric mask bits),
// "TO_*" (tactical overlay flags) and "PS_*" (pan directions) and binds the game switches:
// "showNISDebug", "goblinAlphaInterp", "heal", "setHealth", "unlock", "winLose", "win", "lose",
// "reloadFlightManeuvers", "ReloadEffectEvents", "LocalPlayerToCpu", "toggleNavLights",
// "maxActiveLights", "cameraCollision", "toggleEngineBurns", "toggleGoblins", "setGoblinTol",
// "setDetailLevel", "setMinLOD", "setOutOfSync", "getSyncCheckingLevel", "statMon",
// "statMonLog", "debugRegionMode", "persistentFeedback", "proposeAlliance", "setAlliance",
// "breakAlliance", "sharedVision", "_pause", "formStrikeGroup", "leaveStrikeGroup",
// "Sound_Reload", "Sound_ToggleMusic", "Sound_ToggleSpeech", "SetTOSettings",
// "ClearTOSettings", "RecorderSwitchPlayer", "RecorderPauseUniverse",
// "RecorderFastForwardToggle", "LOD_SetEnabled", "LOD_SetDesiredFPS", "LOD_SetAllowGoblins",
// "LODFX_ForceFull", "UI_ToggleScreenGameRubrick", "Camera_PanCmd",
// "Enable_Pebble_Distribution", "Pebble_Distribute", "SelectNextIdleHarvester",
// "ClearSelectedFromControlGroups" and "ClearAllControlGroups".
//
// - SaveGame and SaveDetGame, while a match runs, save it to the named file, whole or only what
//   the simulation needs (GameIO::saveGame with save type 0 or 1).
// - LoadGame asks the application to load the named save (its load-game request), which the
//   main loop performs; a file that does not exist asks nothing.
// - RecordGame, only while no world exists, arms (or disarms) recording of the next match
//   (GameRecorder::enableRecorder); in a match it changes nothing.
// - LoadRecordedGame ends the running match, if any, and loads the recording for playback
//   (GameRecorder::loadRecordedGame), which then starts.
// - SaveRecordedGame, while a match is recorded, writes a snapshot of the recording at the
//   world's current frame (GameRecorder::snapshot (frame, false)).
// - RecorderSwitchPlayer, while a recording plays back, asks the recorder to follow the next
//   player at its next update.
// - RecorderPauseUniverse, while a recording plays back, pauses or resumes the world and shows
//   or hides the pause screen.
// - RecorderFastForwardToggle, while a recording plays back, switches fast forward: the world
//   runs at four times its speed while it is on. The switch keeps its value across matches.
// - toggleNavLights draws the ships' navigation lights or not.
// - LOD_SetEnabled, LOD_SetDesiredFPS and LOD_SetAllowGoblins switch automatic level of detail,
//   set the frame rate it aims at and whether it may draw far ships as goblins.
// - LODFX_ForceFull draws effects at their fullest detail whatever their distance, or not.
// - Enable_Pebble_Distribution switches the pebbles' lettered layout on for the program's life
//   when given the layout's guard number (kPebbleLayoutGuard), else does nothing;
//   Pebble_Distribute then lays out the world's first pebbles in it (DistributePebbles).
// - heal, setHealth and LocalPlayerToCpu act only outside networked games (game rubric 3);
//   the alliance functions, _pause and the strike-group functions send orders for the local
//   player; SelectNextIdleHarvester cycles through the local player's idle collectors, focusing
//   the camera on each and selecting it (the last one chosen is kept across matches).
// Each does nothing when what it needs is missing; a call with wrong arguments fails with a
// message naming the function and the argument. Main thread only.

#include "lua/lualibrary.h"

class LuaGameIOLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luagameio";
  LuaGameIOLib();
  ~LuaGameIOLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaGameIOLib& instance();
};

class LuaGameMiscLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luagamemisc";
  LuaGameMiscLib();
  ~LuaGameMiscLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaGameMiscLib& instance();
};

/// Makes sure both libraries are in the registry (they enter it as the program starts).
void gameIOLibrariesInstall();
