#pragma once
// The script layer's calls into higher layers: where script output and the interpreter's alerts
// go (the application), the object-definition vocabulary of the
// object-script states (game/defs), the tweak registrations that the row "UI Tweakables" runs
// (the interface, the waypoints, the debug renderer and the subtitles, in that order) and the
// camera tuning of "data:ui/camera.lua" (game/view). An unfilled slot answers its neutral value
// and traces once (core/upcall.h): text goes nowhere, no vocabulary, no tweaks, no tuning, all
// counted as success. The application's row "LuaPrintFunction" fills the text slots, the game's
// install the definitions' slot, the program's composition root the others.
// Main thread only.

#include "core/upcall.h"

struct LuaUpCalls {
  // ---- text from scripts --------------------------------------------------------------------
  /// Receives what "print" writes, piece by piece (a tab between arguments, no line end), and
  /// the state's own notes (an overwrite refused).
  UpCall<void(const char* text)> print{"LuaUpCalls.print"};
  /// Receives the interpreter's alerts ("_ALERT": error messages of failed runs).
  UpCall<void(const char* text)> alert{"LuaUpCalls.alert"};

  /// Registers the object-definition vocabulary in the current object-script state.
  UpCall<void()> objectLoadInit{"LuaUpCalls.objectLoadInit"};

  // ---- tweak registrations: each registers its variables with sctRegisterGlobal ----------------
  UpCall<bool()> registerInterfaceTweaks{"LuaUpCalls.registerInterfaceTweaks", true};
  UpCall<bool()> registerWaypointTweaks{"LuaUpCalls.registerWaypointTweaks", true};
  UpCall<bool()> registerRenderDebugTweaks{"LuaUpCalls.registerRenderDebugTweaks", true};
  UpCall<bool()> registerSubtitleTweaks{"LuaUpCalls.registerSubtitleTweaks", true};

  // ---- the camera tuning --------------------------------------------------------------------
  UpCall<bool()> cameraStartup{"LuaUpCalls.cameraStartup", true};
  /// Loads the tuning file at path.
  UpCall<bool(const char* path)> cameraLoadTuning{"LuaUpCalls.cameraLoadTuning", true};
  UpCall<bool()> cameraShutdown{"LuaUpCalls.cameraShutdown", true};
};
void setLuaUpCalls(const LuaUpCalls& calls);
const LuaUpCalls& luaUpCalls();
