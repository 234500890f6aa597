#pragma once
// GameObj: the running match. Exactly one exists while a match runs; its deterministic task
// "GameObj" (every UniverseUpdatePeriod) is the simulation clock of the whole game: each run
// advances the world by as many fixed steps as the game speed and the transport allow, feeding
// every step the orders of its frame, and turns the end of the game into the game-over screens,
// the campaign's post-level step or the return to the front end. SendOrder is the one entry
// through which every order of every player enters the transport.
//
// The match also keeps the computer players this machine runs and performs the set-up steps
// of a level (starting fleets, console scripts, the local player's proxy). What later
// subsystems bring (computer players, level manager and starting fleets, recorder, the
// peer-to-peer transport and network session, screens, dialogs, order feedback, speech) is
// reached through the session's up-calls (game/session/upcalls.h).
//
// Main thread only. Bad input (a console script path too long to quote, a random start
// position over too few or too many players, a level whose rules end it on its first frame) is
// refused, clamped or traced; nothing here is fatal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "app/task.h"
#include "game/session/network.h"
#include "game/session/uiproxy.h"

/// Steps per second of the simulation, and the fixed length of one step.
inline constexpr int UniverseUpdateRate = 10;
inline constexpr float UniverseUpdatePeriod = 1.0f / UniverseUpdateRate;

/// A computer player of this machine (the computer player's subsystem brings the real one).
class CpuPlayer {
 public:
  virtual ~CpuPlayer() = default;
  virtual void Init(int player, const std::string& script) = 0;
  virtual void Shutdown() = 0;
  virtual void Enable(bool on) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void Think(float seconds) = 0;
  virtual int GetPlayerID() const = 0;
  virtual bool Save(SaveGameData* data, SaveType type) = 0;
  virtual bool Restore(SaveGameData* data) = 0;
  /// Told of each of its own orders as its frame executes.
  virtual void OrderReceived(const Order& order) = 0;
};

class GameObj final : public Task, public Saveable {
 public:
  /// Match states.
  enum State : int32_t {
    Running = 0,
    GameOver = 1,
    PostLevel = 2,
    PostLevelComplete = 3,
    GameOverMenu = 4,
    Leaving = 5,
    Exited = 6,
  };
  /// Game-over screens.
  enum Screen : int { ScreenVictory = 0, ScreenDefeat = 1, ScreenExit = 2 };

  /// Test seam: what the match asks of the application object, the file system and the
  /// global Lua state, for tests that run a match without an application.
  struct ApplicationForTests {
    void (*setGameResult)(int code, bool success);
    void (*requestLeaveGame)();
    bool (*fileExists)(const char* path);
    void (*runScript)(const char* script);
  };
  /// Puts fakes in (null: the application's own again).
  static void setApplicationForTests(const ApplicationForTests* fakes);

  /// Starts a match from the game set-up; false when a player's race is none of the race
  /// table's (traced, naming player and race) or the modules fail to start.
  static bool StartGame();
  /// Starts a match from a save; false (no match) when a module fails to restore.
  static bool LoadGame(SaveGameData* data);
  static GameObj* Instance();
  static bool IsRunning() { return Instance() != nullptr; }
  /// Installs StartGame, LoadGame, ExitGame, Save and the game module rows of the match, the
  /// computer players and the synchronisation checker into the application's named calls.
  static bool InstallAppCalls();

  ~GameObj() override;

  /// Ends the match and deletes the game object.
  void ExitGame();
  /// Hands order to the transport; dropped during playback unless fromRecording, and in a
  /// networked match when its player is gone.
  void SendOrder(std::unique_ptr<Order> order, bool fromRecording = false);
  /// The chunk "GameObj", then every game module.
  bool Save(SaveGameData* data, SaveType type);

  void requestExit();
  void setGameOver();
  void setMissionComplete(bool success);
  void setPostLevelComplete() { m_state = PostLevelComplete; }
  bool isGameOver() const { return m_state > Running; }
  bool isGameOverMenu() const { return m_state == GameOverMenu; }
  int32_t getState() const { return m_state; }
  bool getSuccess() const { return m_success; }
  bool getWinLose() const { return m_winLose; }
  /// Whether a completed mission ends the game with the game-over screen.
  void setWinLose(bool on) { m_winLose = on; }
  bool IsPlayerLagging(unsigned long networkID) const { return m_network && m_network->IsPlayerLagging(networkID); }
  /// Shows the dropped-player message once.
  void OnKickedOut();
  /// The continue-watching dialog's answers.
  static void CB_ContinueWatching_Yes();
  static void CB_ContinueWatching_No();
  INetwork* getNetwork() const { return m_network.get(); }
  /// The local player's order feedback; null during playback.
  UIProxy* getUIProxy() const { return m_uiProxy.get(); }
  /// The synchronisation value of the world as it stands, as the match's checker computes it
  /// for the frames a networked match exchanges; it draws no random number (0 without a
  /// checker). Tools that report a match's course print this value.
  uint32_t SyncValue() const;
  float getSimulationRate() const { return m_rate; }

  // Computer players, the local player and the set-up of a level.
  bool AIInit();
  bool AIShutdown();
  bool AISave(SaveGameData* data, SaveType type);
  bool AIRestore(SaveGameData* data);
  CpuPlayer* GetCPUPlayer(unsigned long player) const;
  const std::vector<std::unique_ptr<CpuPlayer>>& cpuPlayers() const { return m_cpuPlayers; }
  void SetLocalPlayerToCpuPlayer();
  /// Makes player the local one: outside playback only when a computer player of this machine
  /// runs it (which goes, and a new one takes the old local slot); in playback the recorder's
  /// local id changes.
  void ChangeLocalPlayer(int player);
  /// This machine became the host after oldHost left: it takes over oldHost's computer slots.
  void OnHostMigration(uint32_t oldHost);
  /// After a new game's level: every player's starting fleet at the start position of the
  /// "startlocation" shuffle, then the camera on the local fleet. False when a fleet does not
  /// load (the reason traced): the start fails.
  bool OnPostLoad();
  void PreFirstSimulate();
  /// The start positions of the players: 0 to 5, shuffled from the seed when random.
  static std::vector<int> StartPositions(bool random, uint32_t seed, int players);
  /// The console script of option (null: none), its backslashes doubled; the fallback without
  /// the option. False (nothing run) for a path too long to quote.
  static bool ConsoleScriptCommand(const char* option, const char* fallback, std::string& path, std::string& command);
  void consoleAutoexec();
  void consoleGameEndExec();

  int32_t taskFunction(float elapsed) override;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "GameObj"; }
  bool isDeterministic() override { return true; }

 private:
  GameObj();
  // The new instance, ending a match that still runs.
  static GameObj* Create();
  // True (the instance deleted) when the modules reported error.
  static bool ModulesFailed(const char* error);
  void AfterModules();
  void BeginStepping();
  void InitializeNetwork();
  bool processCommands();
  // A computer player of the slot, made and kept; null when this build makes none.
  CpuPlayer* addCpuPlayer(int player);
  void runConsoleScript(const char* option, const char* fallback);

  int32_t m_state = Running;
  bool m_winLose = true;
  bool m_success = false;
  bool m_exitRequested = false;
  bool m_kickedOut = false;
  bool m_disconnected = false;
  bool m_defeatHandled = false;
  bool m_dialogShown = false;
  // A new game starts its computer players once the starting fleets are in the world.
  bool m_aiAfterFleets = false;
  std::vector<std::unique_ptr<CpuPlayer>> m_cpuPlayers;
  std::unique_ptr<INetwork> m_network;
  std::unique_ptr<UIProxy> m_uiProxy;
  uint32_t m_tickStamps[8] = {};
  float m_rate = 0.0f;
};
