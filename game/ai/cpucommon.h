#pragma once
// CpuCommon: the record every part of one computer player reaches the others through. It
// borrows the player, the simulation proxy, the script state and the managers (all owned by
// the computer player), keeps the level of difficulty and the AI log, and saves the fleet
// command and then the resource manager as the chunk "CpuCommon". Not deterministic: a
// deterministic save skips it. Main thread only.

#include <cstdarg>
#include <cstdint>

#include "app/savegame/saveobject.h"
#include "core/logfile.h"

class CpuBlobManager;
class CpuBuildManager;
class CpuClassifier;
class CpuFleetCommand;
class CpuPlayerQuery;
class CpuResearchManager;
class CpuResourceManager;
class LuaConfig;
class Player;
class RandomStream;
class ResourceBlobManager;
class SaveGameData;
class SimProxy;

/// Whether other is self or one of self's allies (the players' ally masks); false for a null.
bool CpuIsAllied(const Player* self, const Player* other);

class CpuCommon : public Saveable {
 public:
  /// The longest message of one log line, terminator included.
  static constexpr int kMessageSize = 1024;

  CpuCommon() = default;
  CpuCommon(const CpuCommon&) = delete;
  CpuCommon& operator=(const CpuCommon&) = delete;

  /// Formats the message and writes it as one line "%2d:%2d:%2d(%d): %s" with the game time's
  /// hours, minutes and seconds and the player's index; nothing while the log is closed.
  void aiprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// Writes text as the message, format characters and all.
  void aitrace(const char* text);

  /// Test seam: the game time the log lines carry and the managers read (null: the world's
  /// total time).
  static void setGameTimeForTests(float (*clock)());
  /// Now, in seconds of game time.
  static float gameTime();
  /// The next number of the computer player's random stream (0 without one).
  uint32_t random();
  /// Test seam: the numbers every computer player draws (null: each one's stream).
  static void setRandomDrawForTests(uint32_t (*draw)());

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "CpuCommon"; }
  bool isDeterministic() override { return false; }

  Player* m_player = nullptr;
  SimProxy* m_simProxy = nullptr;
  RandomStream* m_random = nullptr;
  LuaConfig* m_luaConfig = nullptr;
  CpuClassifier* m_classifier = nullptr;
  CpuResourceManager* m_resourceManager = nullptr;
  CpuResearchManager* m_researchManager = nullptr;
  CpuBuildManager* m_buildManager = nullptr;
  CpuFleetCommand* m_fleetCommand = nullptr;
  CpuPlayerQuery* m_playerQuery = nullptr;
  CpuBlobManager* m_blobManager = nullptr;
  ResourceBlobManager* m_resourceBlobManager = nullptr;
  int m_levelOfDifficulty = 0;
  LogFile m_log;
  bool m_debug = false;

 private:
  void writeLine(const char* message);
  static bool saveComponents(void* field, SaveGameData* data, SaveType type);
  static bool restoreComponents(void* field, SaveGameData* data);
  static const SaveData kSaveRows[1];
};
