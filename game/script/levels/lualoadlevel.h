#pragma once
// The library "lualoadlevel": the functions a level's chunks call to build a map, in two
// groups — DtmLoad (squadrons, missiles, script groups, asteroids, salvage, dust clouds,
// nebulae, volumes, paths, focus points) and NonDtmLoad (background, bounds, sensors and
// camera distances, pebbles, clouds, sounds, reactive-fleet slots, ambient colours, wind) —
// and the race constants "Race_Ulmoreth" (1) and "Race_Droth" (2).
//
// The level manager opens it in the short-lived state a level is built in. A call that cannot
// build what the level asks (an unknown ship type, infinite bounds, a path without a name, a
// deterministic function whose owner this build lacks) stops the chunk with a script error and
// fails the level's load with its message. Main thread only.

#include <string>

#include "lua/lualibrary.h"

class LuaLoadLevelLib : public LuaLibrary {
 public:
  static constexpr const char* kName = "lualoadlevel";
  /// The one library, entered in the registry on first use.
  static LuaLoadLevelLib& instance();

  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;

  /// Starts collecting the failure of a level's build in config, whose chunk a failure stops;
  /// the first failure wins.
  static void beginBuild(LuaConfig& config);
  /// The failure since beginBuild, empty when none; ends the collection.
  static std::string endBuild();

 private:
  LuaLoadLevelLib();
};
