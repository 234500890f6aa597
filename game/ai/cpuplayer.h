#pragma once
// VR2CpuPlayer: the computer player of one player slot hosted on this machine. It owns a
// private Lua state in which the slot's AI script runs, the simulation proxy through which its
// orders go, the classifier and the other managers, and the shared record with the AI log. The
// game object drives it through Think; it decides every 2 s and cleans up every 0.5 s of game
// time, and not at all while a cinematic plays. It listens to the game-event bus for squadrons
// that join, leave or jump.
//
// Computer players stay outside the lockstep: they draw only from random stream 12, which each
// Init seeds from the seed source (the clock unless a tool or test gives one), and a
// deterministic save skips them. A script that does not load, or lacks a callable "oninit",
// is reported and leaves that computer player disabled; the game goes on. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/savegame/saveobject.h"
#include "game/ai/cpucommon.h"
#include "game/players/gameeventsys.h"
#include "game/session/gameobj.h"

class CpuFleetCommand;
class LuaConfig;
class RandomStream;
class SimProxy;
class Squadron;

class VR2CpuPlayer : public CpuPlayer, public GameEventSys::Listener, public Saveable {
 public:
  /// The script of a computer player without one of its own.
  static constexpr const char* kDefaultScript = "Data:AI/default.lua";
  /// The debug modes 0 to 7.
  static constexpr int kNumModes = 8;

  /// script: the script Init plays when it is given none (empty: the default script).
  explicit VR2CpuPlayer(std::string script = {});
  ~VR2CpuPlayer() override;
  VR2CpuPlayer(const VR2CpuPlayer&) = delete;
  VR2CpuPlayer& operator=(const VR2CpuPlayer&) = delete;

  // ---- CpuPlayer ----------------------------------------------------------------------------
  void Init(int player, const std::string& script) override;
  void Shutdown() override;
  void Enable(bool on) override { m_enabled = on; }
  bool IsEnabled() const override { return m_enabled; }
  void Think(float seconds) override;
  int GetPlayerID() const override { return m_playerIndex; }
  bool Save(SaveGameData* data, SaveType type) override;
  bool Restore(SaveGameData* data) override;
  void OrderReceived(const Order& order) override;

  void OnEvent(const GameEventSys::Event& event) override;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "VR2CPUPLAYER"; }
  bool isDeterministic() override { return false; }

  CpuFleetCommand* getFleetCommand() const { return m_common.m_fleetCommand; }
  SimProxy* getSimProxy() const { return m_common.m_simProxy; }
  LuaConfig* getLuaConfig() const { return m_common.m_luaConfig; }
  CpuCommon& getCommon() { return m_common; }
  void AddSquadron(Squadron* squadron);
  void RemoveSquadron(Squadron* squadron);

  void setDebugMode(int mode);
  int getDebugMode() const;
  void setDebugPlayer(int player);
  void setDebugFlag(int flags);
  int getDebugFlag() const;
  bool isDebugFlagSet(int mask) const;
  void setDebug(bool on) { m_common.m_debug = on; }
  /// The accumulated seconds toward the next decision pass and clean-up.
  float decisionTime() const { return m_decisionTime; }
  float cleanupTime() const { return m_cleanupTime; }
  /// Decision passes and clean-ups run so far.
  uint32_t decisionPasses() const { return m_decisionPasses; }
  uint32_t cleanups() const { return m_cleanups; }

  // ---- the script functions ---------------------------------------------------------------------
  void aitrace(const char* text);
  int getRace() const;
  int getLevelOfDifficulty() const { return m_common.m_levelOfDifficulty; }
  void setLevelOfDifficulty(int level);
  float gameTime() const;
  float RandomRange(float low, float high);
  double Rand(double n);
  /// Frees resources: cancels the first active research unless it is an ability upgrade
  /// nearly done, else retires a non-critical subsystem, else cancels the build job of the
  /// highest score.
  void RemoveLeastNeededItem();

  /// Where Init takes the seed of stream 12 (null: the match's random seed, 0 without a match).
  static void setSeedSource(uint32_t (*source)());
  /// Test seam: the numbers the computer players draw (null: stream 12 of the game).
  static void setRandomDrawForTests(uint32_t (*draw)());

 private:
  struct Data;
  void Init_LuaLibs();
  void Init_Squadrons();
  bool RetireSubSystems();
  void DebugDisplay();
  bool isAllied(const Player* other) const;
  uint32_t draw();
  static bool saveState(void* field, SaveGameData* data, SaveType type);
  static bool restoreState(void* field, SaveGameData* data);
  template <bool VR2CpuPlayer::*Flag>
  static bool saveFlag(void* field, SaveGameData* data, SaveType type);
  template <bool VR2CpuPlayer::*Flag>
  static bool restoreFlag(void* field, SaveGameData* data);
  static bool saveCommon(void* field, SaveGameData* data, SaveType type);
  static bool restoreCommon(void* field, SaveGameData* data);
  static const SaveData kSaveRows[6];

  std::unique_ptr<Data> m_data;
  CpuCommon m_common;
  bool m_enabled = true;
  bool cp_processResource = true;
  bool cp_processMilitary = true;
  bool cp_processPassiveAbilities = true;
  float m_decisionTime = 0.0f;
  float m_cleanupTime = 0.0f;
  int m_playerIndex = -1;
  uint32_t m_decisionPasses = 0;
  uint32_t m_cleanups = 0;
  RandomStream* m_random = nullptr;
  std::string m_script;
};

/// Restores a computer player's saved script state into state by data only: the text runs in
/// a bare state without libraries or functions (a call fails it), and the globals it assigned
/// (numbers, strings and tables of these) are copied into state, except names beginning with
/// "_" and globals that are functions in state. False, with the reason in error, when the text
/// does not run.
bool CpuRestoreScriptState(LuaConfig& state, const char* text, std::size_t length, std::string* error);
