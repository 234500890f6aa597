#pragma once
// GameSettings: the set-up of the current or next game: its rubric, level and rule set (by
// MD5 hash), up to six player slots, the option chosen for each game-setup choice of the rules
// (GameOptions), the mission script, the random seed and the synchronisation-check settings.
// One instance, made by Restart; it is the first thing written into and read from every save.
//
// Slot and option indices come from scripts: out-of-range ones are refused (false, traced),
// never written. A choice or value the rules do not know is traced and the old value kept.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/badge.h"
#include "app/savegame/savegamedata.h"
#include "core/md5.h"

/// What a player slot holds.
enum PlayerSlotType : int32_t {
  PST_Human = 0,
  PST_Computer = 1,
  PST_Open = 2,
  PST_Closed = 3,
};

/// One player slot; saved as a 188-byte big-endian record.
struct GamePlayerInfo {
  static constexpr int RECORD_SIZE = 188;
  static constexpr int NAME_SIZE = 32;

  int32_t slotType = PST_Open;
  int32_t race = 1;
  int32_t team = -1;
  int32_t difficulty = 0;
  uint32_t networkId = 0;
  wchar_t name[NAME_SIZE] = {};  ///< unterminated when all 32 are used
  uint8_t teamColour[3] = {};
  uint8_t stripeColour[3] = {};
  Badge badge;

  /// The name, at most 32 characters.
  std::wstring GetName() const;
  /// Clears the name, then copies at most 31 characters of name (null: none).
  void SetName(const wchar_t* name);
  /// Clears the name, then copies at most 32 characters of name (null: none), unterminated
  /// when all 32 are used.
  void SetFullName(const wchar_t* name);
  /// The record's 188 bytes.
  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

class GameSettings : public Saveable {
 public:
  static constexpr int MAX_PLAYERS = 6;
  static constexpr unsigned MAX_OPTIONS = 32;
  static constexpr unsigned SCRIPT_FILE_SIZE = 1024;
  /// Bytes of the set-up image a recorded game carries.
  static constexpr unsigned IMAGE_SIZE = 2556;

  /// The instance, or null before the first Restart.
  static GameSettings* Instance();
  /// Whether an instance exists.
  static bool Started();
  /// Keeps the instance when rules (empty: the current rules) are its rules; otherwise reloads
  /// the game options and makes a new instance for them. True.
  static bool Restart(const MD5Hash& rules);
  /// Destroys the instance; true.
  static bool Shutdown();
  /// From now on every set-up made or reset seeds its draw of the random seed with seed
  /// instead of the clock (nullopt: the clock again), so that a run which must play the same every
  /// time (a scripted run) does not take its start from how long the start-up took.
  static void FixClockSeed(std::optional<uint32_t> seed);

  explicit GameSettings(const MD5Hash& rules);
  ~GameSettings() override;

  /// The defaults; the rules stay.
  void reset();

  int32_t getGameRubric() const { return m_gameRubric; }
  void setGameRubric(int32_t rubric) { m_gameRubric = rubric; }
  int32_t getMultiplayerType() const { return m_multiplayerType; }
  void setMultiplayerType(int32_t type) { m_multiplayerType = type; }
  void setAlliedVictory(bool on) { m_alliedVictory = on ? 1 : 0; }
  int32_t getSyncCheckingLevel() const { return m_syncCheckingLevel; }
  void setSyncCheckingLevel(int32_t level) { m_syncCheckingLevel = level; }
  int32_t getSyncCheckingBufferSize() const { return m_syncCheckingBufferSize; }
  /// Whether the slots' colours and badges replace the default team colours.
  bool getOverrideColors() const { return m_overrideColors != 0; }
  void setOverrideColors(bool on) { m_overrideColors = on ? 1 : 0; }
  uint32_t getRandomSeed() const { return m_randomSeed; }
  /// A match every copy plays alike (a headless run, a test) fixes the seed the set-up drew.
  void setRandomSeed(uint32_t seed) { m_randomSeed = seed; }
  /// The script file, or the rules' own Lua file when it is empty.
  const char* getScriptFile() const;
  /// Copies at most 1,023 characters.
  void setScriptFile(const char* file);
  /// Sets the level, then setMaxPlayers (count).
  void setLevel(const MD5Hash& level, unsigned long count);
  const MD5Hash& getLevel() const { return m_level; }
  /// The level's description, or null without a level.
  const void* getLevelDesc() const;
  const MD5Hash& getGameRules() const { return m_gameRules; }

  unsigned long getMaxPlayers() const { return m_gamePlayerSize; }
  /// Slots from the smaller to the larger of the old and new count get their defaults.
  void setMaxPlayers(unsigned long count);
  /// Sets the slot's network id, type, a team no other slot uses and the name (31 characters).
  bool addPlayer(unsigned long slot, unsigned long networkId, PlayerSlotType type, const wchar_t* name);
  bool SetHumanPlayer(int slot, int race, int team, const wchar_t* name, unsigned long networkId);
  bool SetCPUPlayer(int slot, int race, int team, const wchar_t* name, unsigned long networkId, int difficulty);
  /// The slot's defaults, when it is below the player count.
  void resetPlayer(unsigned long slot);
  /// The smallest team from 0 up that no slot below the player count uses.
  int32_t findUnusedTeam() const;
  /// The slot type; closed for a slot of 6 or more (traced).
  PlayerSlotType getPlayerType(unsigned long slot) const;
  /// The slot below the player count, or null.
  const GamePlayerInfo* GetGPInfoFromPlayerID(unsigned long slot) const;
  GamePlayerInfo* GetGPInfoFromPlayerID(unsigned long slot);
  /// The first slot below the player count with that network id, or -1.
  int GetIndexFromNetworkID(unsigned long id) const;
  /// The local player's slot, or -1.
  int GetLocalPlayerIndex() const;
  int getNumHumanPlayers() const;

  /// The value text of the option chosen for the named choice; fallback without such a choice.
  const char* getSetting(const char* choice, const char* fallback) const;
  /// Chooses the option whose value text is value; false (traced, nothing changed) for an
  /// unknown choice or value.
  bool setSetting(const char* choice, const char* value);
  /// Option list entry index becomes option; false (traced) for an index of 32 or more.
  bool setSetting(unsigned index, unsigned option);
  uint32_t getOption(unsigned index) const { return index < MAX_OPTIONS ? m_optionList[index] : 0; }

  /// The set-up as one fixed big-endian block of IMAGE_SIZE bytes (layout in the source).
  void WriteImage(uint8_t* out) const;
  /// Takes the set-up from an image, reloading the options of its rules when they differ
  /// from the current ones. False (why in error, nothing changed) for a player count over 6, a
  /// slot type or option index out of range or a script file without its terminator.
  bool ReadImage(const uint8_t* image, std::string& error);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Reloads the options of the saved rules; a loaded multiplayer game goes on as a skirmish.
  void postRestore() override;
  const char* saveToken() override { return "GameSettings"; }
  bool isDeterministic() override { return true; }

  /// Kind-24 callbacks of the two hashes: 16 one-byte records, then a line end.
  static bool saveMD5(void* field, SaveGameData* data, SaveType type);
  static bool loadMD5(void* field, SaveGameData* data);

 private:
  static bool savePlayers(void* field, SaveGameData* data, SaveType type);
  static bool loadPlayers(void* field, SaveGameData* data);
  bool validSlot(long slot, const char* caller) const;

  int32_t m_gameRubric = 0;
  int32_t m_multiplayerType = 0;
  uint8_t m_alliedVictory = 0;
  uint8_t m_overrideColors = 0;
  uint32_t m_optionList[MAX_OPTIONS] = {};
  uint32_t m_gamePlayerSize = 0;
  GamePlayerInfo m_gamePlayerInfoVec[MAX_PLAYERS];
  MD5Hash m_level;
  char m_scriptFile[SCRIPT_FILE_SIZE] = {};
  uint32_t m_randomSeed = 0;
  uint8_t m_syncFlag = 0;
  uint8_t m_allowSyncErrorRecovery = 0;
  int32_t m_syncCheckingLevel = 1;
  int32_t m_syncCheckingBufferSize = 50;
  int32_t m_recoveryFramePeriod = 6000;
  int32_t m_recoveryNbAllowedPerPeriod = 3;
  MD5Hash m_gameRules;
  mutable std::string m_rulesFile;

  static const SaveData m_saveData[15];
};
