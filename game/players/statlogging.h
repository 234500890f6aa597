#pragma once
// StatLogging: the game statistics. For one game at a time it records what each player did:
// ships and subsystems built, squadrons queued and active, ships lost, killed and captured (as
// counts and in resource value), resource units gathered by source, spent and traded, research
// completed, when a player was killed, when the first combat happened and how long the game
// lasted. The statistics script library, the computer players and the play-balance dump read
// the figures; they are saved with the game and can be written to a comma-separated file.
//
// The singleton lives from the application row "StatLogging" to its shut-down; its recorder
// (statlogginginternal.h) from the first RecordStart or Restore until the singleton goes, and is
// replaced by every new game and every restore. Recording runs from RecordStart to RecordStop.
// The recorder is deterministic: it is saved in every kind of save.
//
// Queries are const and never add records: a player or type without a record answers 0. Player
// is a player index, type a type identity id. Without a recorder, the recording calls and the
// queries do nothing and answer 0. A damaged save chunk fails the load with a message. Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"

class StatLoggingInternal;
class Universe;

class StatLogging : public Saveable {
 public:
  ~StatLogging() override;

  // ---- lifetime and recording ------------------------------------------------------------------
  /// Creates the singleton without a recorder (replacing one that exists); true.
  static bool Initialize();
  /// Destroys the singleton with its recorder; true.
  static bool Shutdown();
  /// The singleton, or null outside its row.
  static StatLogging* Instance();

  /// A new game (total time 0) or the first game gets a fresh recorder and its initial
  /// recording; a restored game keeps the restored figures and observes its players again.
  /// Then listens to the game-event bus.
  void RecordStart(const Universe* world);
  /// Stops listening and observing; the figures stay for the screens after the game.
  void RecordStop(const Universe* world);
  /// The total duration becomes the world's game time in whole seconds.
  void RecordFrame(const Universe* world);
  /// The game row's save and restore: the chunk "StatLogging". Restore creates the singleton
  /// when missing and replaces the recorder by the saved one; false for a damaged chunk.
  static bool Save(SaveGameData* data, SaveType type);
  static bool Restore(SaveGameData* data);
  /// Writes the file "GameStats-<tag>-<duration>" (".csv" in the log folder); nothing when it
  /// cannot be created. False when nothing was written.
  bool DumpFramesToDisk(const char* tag) const;
  /// The lines of that file, each ended by a line break; empty without a recorder.
  std::string FramesText() const;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "StatLogging"; }
  bool isDeterministic() override { return true; }

  /// The recorder, or null before the first recording.
  const StatLoggingInternal* recorder() const { return m_internal.get(); }

  // ---- the game -------------------------------------------------------------------------------
  int32_t TotalDuration() const;
  int32_t FirstCombatTime() const;
  int32_t LocalPlayerIndex() const;
  std::wstring LevelName() const;
  /// Number of player records; PlayerAt: the player index of record i, 0 past the end.
  unsigned long PlayerCount() const;
  unsigned long PlayerAt(unsigned long i) const;

  // ---- a player: counts, and resource values in whole RUs ---------------------------------
  int32_t TotalKills(int32_t player) const;
  int32_t TotalLosses(int32_t player) const;
  int32_t TotalSquadKills(int32_t player) const;
  int32_t TotalSquadLosses(int32_t player) const;
  int32_t TotalKillsInRUs(int32_t player) const;
  int32_t TotalLossesInRUs(int32_t player) const;
  int32_t TotalSquadKillsInRUs(int32_t player) const;
  int32_t TotalSquadLossesInRUs(int32_t player) const;
  int32_t TimeKilled(int32_t player) const;
  int32_t ResearchTotal(int32_t player) const;
  int32_t ResearchCount(int32_t player) const;
  int32_t ResearchRUValue(int32_t player) const;
  int32_t EnemyShipsCaptured(int32_t player) const;
  int32_t OwnShipsCaptured(int32_t player) const;
  int32_t EnemyShipsCapturedInRUs(int32_t player) const;
  int32_t OwnShipsCapturedInRUs(int32_t player) const;
  int32_t TotalShipsBuilt(int32_t player) const;
  int32_t SubsystemsBuilt(int32_t player) const;
  int32_t HarvestersBuilt(int32_t player) const;
  int32_t BuildShipsBuilt(int32_t player) const;
  int32_t TotalShipsBuiltInRUs(int32_t player) const;
  int32_t SubsystemsBuiltInRUs(int32_t player) const;
  int32_t HarvestersBuiltInRUs(int32_t player) const;
  int32_t BuildShipsBuiltInRUs(int32_t player) const;
  int32_t PlayerRaceID(int32_t player) const;
  int32_t PlayerTeamID(int32_t player) const;
  /// Whole RUs: the fixed-point figure shifted right by 10 bits with its sign.
  int32_t SpentRUs(int32_t player) const;
  int32_t GatheredRUs(int32_t player) const;
  int32_t GatheredRUAsteroid(int32_t player) const;
  int32_t GatheredRUDustCloud(int32_t player) const;
  int32_t GatheredRUNebula(int32_t player) const;
  int32_t GatheredRUSalvage(int32_t player) const;
  int32_t TributeReceived(int32_t player) const;
  int32_t TributeDonated(int32_t player) const;
  std::wstring PlayerName(int32_t player) const;
  /// Fills the three from the player's badge; leaves them alone without a record.
  void PlayerBadgeInfo(int32_t player, vector4& base, vector4& stripe, std::string& texture) const;

  // ---- a player's types ------------------------------------------------------------------------
  /// Number of the player's type records; GetShipType: the type id of record i, 0 past the end.
  unsigned long NumShipTypes(int32_t player) const;
  uint32_t GetShipType(int32_t player, unsigned long i) const;
  /// Whether some name produced the type id (the per-type queries answer 0 for others).
  static bool KnownType(uint32_t type);
  /// The record of the type itself.
  int32_t SquadronsQueued(int32_t player, uint32_t type) const;
  int32_t SquadronsActive(int32_t player, uint32_t type) const;
  /// Summed over the type itself when it has static data, else over every subsystem type of
  /// the player whose class is the type's name (all production modules, say).
  int32_t ShipsCreated(int32_t player, uint32_t type) const;
  int32_t ShipsCreatedInRUs(int32_t player, uint32_t type) const;
  int32_t ShipsLost(int32_t player, uint32_t type) const;
  int32_t ShipsLostInRUs(int32_t player, uint32_t type) const;
  int32_t ShipsFirstBuilt(int32_t player, uint32_t type) const;
  int32_t ShipsCaptured(int32_t player, uint32_t type) const;
  int32_t ShipsCapturedInRUs(int32_t player, uint32_t type) const;
  int32_t SquadronsMax(int32_t player, uint32_t type) const;

 private:
  StatLogging();
  static bool saveInternal(void* field, SaveGameData* data, SaveType type);
  static bool restoreInternal(void* field, SaveGameData* data);

  std::unique_ptr<StatLoggingInternal> m_internal;
  static const SaveData kRows[1];
};
