#pragma once
// The scripted front end: with the option "Init <file>" a Lua script takes the place of the
// menus and sets up and starts games without a player. The script defines the callbacks
// "SCRIPT_Before" (answers a number: 0 ends the run), "SCRIPT_Connect", "SCRIPT_GameStart" and
// "SCRIPT_After" (answers 0 to end, else the next cycle begins) and sets the game up with the
// functions bound into its own state.
//
// Main thread only. Bad script input (a slot out of range, an argument of the wrong kind)
// raises a Lua error in the script naming the function. A failed script (a callback missing,
// failing or answering no number, a script that does not load) is traced with the script's
// path and quits the application with a failing exit status; a callback's answer of 0 quits
// it normally. Nothing here is fatal.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/frontend.h"
#include "core/md5.h"

class LuaConfig;
struct GamePlayerInfo;

class ScriptedFE : public FrontEnd {
 public:
  /// The phases of a cycle.
  enum Phase : int { PhaseBefore = 0, PhaseConnect = 1, PhaseGame = 2, PhaseAfter = 3 };

  /// Makes a new scripted front end for "..\<file>" the instance, replacing an earlier one;
  /// false for a null file.
  static bool startup(const char* file);
  /// Destroys the instance, if any.
  static void shutdown();
  static bool isActive();
  /// The instance, or null.
  static ScriptedFE* i();

  explicit ScriptedFE(const char* file);
  ~ScriptedFE() override;

  /// Sets the script up on the first call; then code 0 runs a cycle's start, code 1 its end,
  /// codes 2 and 3 quit.
  void StartFrontEnd(FEStartupCode code) override;
  void ShutdownFrontEnd() override;

  /// Opens the libraries, sets the globals, binds the functions and runs the script; false
  /// when it cannot be read or fails.
  bool InitLua();
  /// "SCRIPT_Before", then "SCRIPT_Connect" and "SCRIPT_GameStart" and the game's start, unless
  /// the script loaded a game itself; false when the run ends.
  bool OnBefore();
  /// "SCRIPT_After"; its answer 1 starts the next cycle. False when the script failed.
  bool OnAfter();

  Phase GetPhase() const { return m_phase; }
  /// "..\" and the file.
  const std::string& GetScriptPath() const { return m_scriptPath; }
  LuaConfig* GetLuaState() const { return m_lua.get(); }

 private:
  // The functions of the script.
  int GetMPScenarioCount();
  const char* GetMPScenarioName(int index);
  void SetSkirmishLevel(const char* level);
  bool SetSkirmishLoad(const char* file);
  void SetCampaignLevel(const char* campaign, const char* level);
  void SetCampaignLevelIndex(const char* campaign, int index);
  bool SetCampaignLoad(const char* file);
  void SetRecordedGame(const char* file);
  int GetPlayerLocalIndex();
  int GetPlayerCount();
  void SetPlayerToHuman(int slot);
  void SetPlayerToAI(int slot);
  void SetPlayerTeam(int slot, int team);
  void SetPlayerColour(int slot, int colour);
  void SetPlayerName(int slot, const char* name);
  void SetPlayerRaceID(int slot, int race);
  void SetPlayerReady(int slot);
  void SetGameType(const char* rules);
  void SetGameOption(const char* option, const char* value);

  /// The slot's record; raises a Lua error naming caller when the slot is not below 6 and
  /// the player count.
  GamePlayerInfo& slotInfo(const char* caller, int slot);
  /// Calls the callback with no arguments; true with answer set (not 0) when it returned a
  /// number.
  bool callCallback(const char* name, bool& answer);
  /// Traces the failure of a callback with the script path and quits with a failing status.
  void scriptFailure(const char* format);

  Phase m_phase = PhaseBefore;
  std::string m_scriptPath;
  bool m_initialised = false;
  std::unique_ptr<LuaConfig> m_lua;
  struct Bindings;
  std::unique_ptr<Bindings> m_bindings;
  std::vector<std::pair<std::string, MD5Hash>> m_mpScenarios;
};
