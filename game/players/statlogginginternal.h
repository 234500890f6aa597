#pragma once
// StatLoggingInternal: the recorder behind the game statistics (statlogging.h). It holds the
// figures of one game, one record per player in the order the players were added and, inside
// each, one record per ship or subsystem type in the order the types were met. It learns only
// from the game-event bus and from the players' resource observers, which fire alike on every
// copy of a game, so its figures (and its saved bytes) are equal on every copy.
//
// Events and resource changes of a player without a record are dropped; looking a record up
// never adds one, except where an event of the player creates the record of a type. The one
// effect on the simulation is the bounty a killer is paid, in single precision as written.
// Main thread only; nothing here fails but the reading of a damaged save (read).

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"

class SaveGameData;
class Squadron;
class Universe;

class StatLoggingInternal final : public GameEventSys::Listener, public Player::Observer {
 public:
  /// What the recorder knows about the game as a whole.
  enum GameState : int32_t {
    GS_New = 0,
    GS_Recording = 1,            ///< recording a game from its start
    GS_StoppedEarly = 2,         ///< recording stopped before the game was over
    GS_StoppedAtGameOver = 4,
  };
  /// A player's state in its record.
  enum PlayerState : int32_t {
    PS_InGame = 0,
    PS_InWhenStopped = 2,
    PS_Killed = 4,
    PS_InAtGameOver = 6,
  };

  static constexpr unsigned kLevelNameChars = 64;
  static constexpr unsigned kPlayerNameChars = 32;
  static constexpr unsigned kBadgeTextureChars = 256;

  struct BadgeInfo {
    std::string texture;  ///< at most kBadgeTextureChars characters
    vector4 stripe{0, 0, 0, 0};
    vector4 base{0, 0, 0, 0};
  };

  /// The figures of one ship or subsystem type of a player.
  struct ShipStat {
    uint32_t typeId = 0;  ///< the type's identity id; the key
    int32_t numProduced = 0;
    int32_t numLost = 0;
    int32_t timeFirstBuilt = 0;  ///< whole seconds; 0 until the first one is built
    int32_t capturedCount = 0;
    int32_t numProducedInRUs = 0;
    int32_t numLostInRUs = 0;
    int32_t capturedCountInRUs = 0;
    int32_t numSquadQueued = 0;
    int32_t numSquadActive = 0;
    int32_t squadsMax = 0;
  };

  /// The figures of one player. Fields named ...RUs (not InRUs) are fixed point with 10
  /// fraction bits (the raw value of Player::RU); every other field counts whole units.
  struct PlayerStat {
    int32_t index = 0;  ///< the player's index; the key
    std::wstring name;  ///< at most kPlayerNameChars characters
    int32_t raceID = 0;
    int32_t teamID = 0;  ///< the ally mask when the record was made
    BadgeInfo badge;
    int32_t state = PS_InGame;
    int32_t kills = 0, losses = 0;
    int32_t squadKills = 0, squadLosses = 0;
    int32_t killsInRUs = 0, lossesInRUs = 0, squadKillsInRUs = 0, squadLossesInRUs = 0;
    int32_t timeKilled = 0;
    int32_t researchTotal = 0;
    int32_t researchCount = 0, researchRUValue = 0;
    int32_t enemyShipsCaptured = 0, ownShipsCaptured = 0;
    int32_t shipsBuilt = 0, subsystemsBuilt = 0, harvestersBuilt = 0, buildShipsBuilt = 0;
    int32_t enemyShipsCapturedInRUs = 0, ownShipsCapturedInRUs = 0, shipsBuiltInRUs = 0, subsystemsBuiltInRUs = 0,
            harvestersBuiltInRUs = 0, buildShipsBuiltInRUs = 0;
    int32_t spentRUs = 0, gatheredRUs = 0;
    int32_t gatheredRUAsteroid = 0, gatheredRUDustCloud = 0, gatheredRUNebula = 0, gatheredRUSalvage = 0;
    int32_t tributeReceived = 0, tributeDonated = 0;
    std::vector<ShipStat> ships;

    /// The record of a type, or null when the player never met it.
    const ShipStat* findShip(uint32_t typeId) const;
    /// The record of a type, appended (all zero) when missing.
    ShipStat& ship(uint32_t typeId);
  };

  StatLoggingInternal() = default;

  /// A new game: state 1, the level's name, the local player, and a record for every living
  /// player of an occupied slot, with the squadrons it starts with; observes their resources.
  void initialRecording(const Universe& world);
  /// A restored game goes on: observes the resources of every player of the world.
  void observeAll(const Universe& world);
  /// Appends the player's record (see initialRecording) and observes its resources.
  void addPlayer(Player& player);
  /// Stops hearing the bus and the current world's players (a recorder about to go).
  void detach();
  /// Ends recording: state 2 or 4, players still in get 2 or 6 and are no longer observed.
  void recordStop(const Universe* world, bool gameOver);

  void OnEvent(const GameEventSys::Event& event) override;
  void increaseResourceUnits(const Player& player, Player::RU amount, PlayerResourceType type) override;
  void decreaseResourceUnits(const Player& player, Player::RU amount) override;

  /// The record of a player index, or null.
  const PlayerStat* findPlayer(int32_t index) const;
  PlayerStat* findPlayer(int32_t index);

  /// Writes the recorder as entries of the save stream; reads them back into this (fresh)
  /// recorder, failing the load with a message when they are damaged.
  bool write(SaveGameData* data) const;
  bool read(SaveGameData* data);

  int32_t m_gameState = GS_New;
  std::wstring m_levelName;  ///< at most kLevelNameChars characters
  int32_t m_localPlayerIndex = -1;
  int32_t m_totalDuration = 0;
  bool m_combatSeen = false;
  int32_t m_firstCombatTime = 0;
  std::vector<PlayerStat> m_players;

 private:
  void squadronProduced(PlayerStat& player, const Squadron* squadron);
  void shipLost(const GameEventSys::Event& event);
  void shipCaptured(const GameEventSys::Event& event);

  // The squadron of the last removal from a player, and that player: a capture moves the
  // captured ship's squadron away from its owner just before the capture is published.
  const Squadron* m_lastRemovedSquadron = nullptr;
  int32_t m_lastRemovedFrom = -1;
};
