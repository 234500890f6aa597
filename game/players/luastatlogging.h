#pragma once
// The script library "statlogging": 44 global functions Stats_<query> that read the game
// statistics (statlogging.h) of the current game and write its file. Opened in the game's
// script state, the computer players' states and the mission-script state. Arguments are
// checked by the binding (an empty usage text); a per-type function given an id no name
// produced, or a file tag that is not a plain name, is a script error. Main thread only.

#include "lua/lualibrary.h"

class LuaStatLoggingLib : public LuaLibrary {
 public:
  static constexpr const char* kName = "statlogging";
  /// The one library, entered in the registry on first use and taken out as the program ends.
  static LuaStatLoggingLib& instance();
  /// The names of the functions, in the order they are bound.
  static const char* const kFunctionNames[44];

  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;

 private:
  LuaStatLoggingLib();
  ~LuaStatLoggingLib() override;
};
