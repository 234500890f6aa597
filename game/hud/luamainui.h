#pragma once
// The two script libraries of the main game screen. "luaappmainui" (the application's rule
// state): the game-event enable functions and their stack, which act only while the command
// interface exists, and "bind1", "bind2", "bind3" and "bindup", which bind a Lua command to keys
// of the application's key bindings and reapply them to the main region. "luagamemainui" (the
// game's rule state): "MainUI_UserEvent", "MainUI_UserEventData" and "MainUI_UserEventData2",
// which run a game event as its key would. Registering either first sets the game-event and
// key-code constants.
//
// A game-event id outside 0 to 75, an argument of the wrong kind or an id the interface refuses
// fails the script's call with a Lua error; nothing here is fatal. Main thread only.

#include "lua/lualibrary.h"

class LuaAppMainUILib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luaappmainui";
  LuaAppMainUILib();
  ~LuaAppMainUILib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaAppMainUILib& instance();
};

class LuaGameMainUILib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luagamemainui";
  LuaGameMainUILib();
  ~LuaGameMainUILib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaGameMainUILib& instance();
};

/// Makes sure both libraries are in the registry (they enter it as the program starts).
void mainUILibrariesInstall();
