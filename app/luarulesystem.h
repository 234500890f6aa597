#pragma once
// LuaRuleSystem: the timed rules of one Lua state. A rule names a global function of the state
// and an interval; each run of the list calls the rules whose interval has passed. Scripts keep
// their rules themselves through "Rule_Add", "Rule_AddInterval", "Rule_Remove" and
// "Rule_Exists", which Init binds into the state, and the list is saved with the game.
//
// One class serves the application's global state (through the named calls that
// LuaRuleSystemInstallAppCalls installs), each computer player's state and the mission state.
// Nothing is reported: bad names are ignored, a rule whose global is no function is skipped,
// and a failing rule function only fails its own call. Main thread only.

#include <memory>

#include "app/savegame/saveobject.h"

class LuaConfig;
class SaveGameData;
struct SaveData;

class LuaRuleSystem : public Saveable {
 public:
  /// The longest rule name, in characters.
  static constexpr unsigned kMaxNameLength = 256;

  LuaRuleSystem();
  ~LuaRuleSystem() override;
  LuaRuleSystem(const LuaRuleSystem&) = delete;
  LuaRuleSystem& operator=(const LuaRuleSystem&) = delete;

  /// Remembers state (not owned) and binds the four rule functions into it.
  void Init(LuaConfig* state);
  /// One run of the list with the elapsed seconds.
  void RunRules(float elapsed);
  /// Traces the rules' names in list order.
  void DumpRules() const;
  /// Deletes every rule and releases the four functions.
  void Shutdown();

  /// The script functions, callable from the program too.
  void Rule_Add(const char* name);
  void Rule_AddInterval(const char* name, float interval);
  void Rule_Remove(const char* name);
  bool Rule_Exists(const char* name) const;

  /// The rules in the list, removed ones included.
  unsigned RuleCount() const;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "LuaRuleSystem"; }
  bool isDeterministic() override { return true; }

 private:
  struct Impl;
  static bool saveRules(void* field, SaveGameData* data, SaveType type);
  static bool restoreRules(void* field, SaveGameData* data);
  void append(const char* name, float interval);

  static const SaveData kSaveRows[1];
  std::unique_ptr<Impl> m_pimpl;
};

/// Installs "LuaRuleSystem::Init", "LuaRuleSystem::Shutdown" and "LuaRuleSystem::RunRules" of
/// the application's global state: Init makes the state's rule list, Shutdown deletes it.
bool LuaRuleSystemInstallAppCalls();
