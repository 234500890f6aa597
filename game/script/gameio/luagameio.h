#pragma once
// The script functions of saved and recorded games, in the two libraries the program opens by
// name: "luagameio" (the application's state, open in the front end and in a match) binds
// "SaveGame" (name), "SaveDetGame" (name), "LoadGame" (name), "RecordGame" (on),
// "LoadRecordedGame" (name, extreme) and "SaveRecordedGame" ();
// "luagamemisc" (opened while a match runs) binds "toggleNavLights" (on),
// "RecorderSwitchPlayer" (), "RecorderPauseUniverse" (paused), "RecorderFastForwardToggle" (),
// "LOD_SetEnabled" (on), "LOD_SetDesiredFPS" (fps), "LOD_SetAllowGoblins" (on),
// "LODFX_ForceFull" (on), "Enable_Pebble_Distribution" (guard) and "Pebble_Distribute" ().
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
// Each does nothing when what it needs is missing. Main thread only.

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
