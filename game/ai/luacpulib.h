#pragma once
// LuaCPULib, the script library "luacpu": mission scripts and the game's own state steer the
// computer players from outside. Every function takes the player index first and acts on that
// player's computer player on this machine (GameObj::GetCPUPlayer); without one it does nothing
// and answers 0, false or nil. One instance exists for the program, entered in the library
// registry at start-up. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "lua/lualibrary.h"

class CpuPlayer;
class SquadronList;

class LuaCPULib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luacpu";

  LuaCPULib();
  ~LuaCPULib() override;
  static LuaCPULib& instance();
  /// Test seam: where the functions find a player's computer player (null: the match's).
  static void setLookupForTests(CpuPlayer* (*lookup)(unsigned long player));
  /// Test seam: where the group functions find a named squadron group (null: the world's named
  /// groups, of which this build keeps none, so every name is unknown).
  static void setSobGroupLookupForTests(const SquadronList* (*lookup)(const char* name));

  /// Sets "TT_MotherShip", "TT_Builder" and "TT_Refinery", binds the functions, sets
  /// "kNumModes".
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;

 private:
  struct VarReader;
  std::vector<std::unique_ptr<VarReader>> m_readers;
};

/// Keeps the library in the program (naming it links it).
void aiLuaLibrariesInstall();
