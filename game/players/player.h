#pragma once
// Player: one participant of a game, a human or computer player of a slot of the game set-up,
// or the neutral player (index -1) that owns objects of no slot. It holds the player's
// resource units (RUs) in fixed point, its ships split into awake and sleeping ones, its ally
// and shared-vision masks, its race, name and team-colour handle. The world owns the players,
// creates them in slot order and calls update once per step.
//
// What the player reaches in higher layers (squadron groups, the level's starting RUs, the
// research and build managers, the ships' attack lists, the squadrons for unit caps) goes
// through the layer's up-calls (upcalls.h); an unfilled slot does nothing and answers 0. The
// world's clock and unit caps are read from the world directly.
//
// The player reports no errors. Main thread only; it is part of the deterministic simulation
// and of synchronisation saves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "game/world/sob/selection.h"
#include "base/tkfixed.h"

class BuildManager;
class ResearchManager;
class Squadron;
class UnitCaps;

/// One of a player's lists of squadrons. The squadrons' layer implements it (SquadronList) and
/// makes it (PlayersUpCalls::makeSquadronList); without a maker a player keeps no lists.
class PlayerSquadronList : public Saveable {
 public:
  /// Appends squadron unless it is present.
  virtual void push_back(Squadron* squadron) = 0;
  /// Removes squadron when present.
  virtual void remove(const Squadron* squadron) = 0;
  virtual bool contains(const Squadron* squadron) const = 0;
  virtual uint32_t size() const = 0;
  /// Entry i, below size().
  virtual Squadron* at(uint32_t i) const = 0;
};

/// Where an increase of RUs comes from.
enum PlayerResourceType : int32_t {
  PRT_Refund = 0,    ///< cancelled builds and research, retirement, bounty
  PRT_Transfer = 1,  ///< between allies, and RUs a reactive fleet carries over
  PRT_Harvest = 2,   ///< a collector's delivery
  PRT_Salvage = 4,
};

class Player : public SaveObject {
 public:
  using RU = FixedNameSpace::Fixed<10>;

  /// Told of every change of a player's RUs; the player does not own its observers.
  class Observer {
   public:
    virtual void increaseResourceUnits(const Player& player, RU amount, PlayerResourceType type) = 0;
    virtual void decreaseResourceUnits(const Player& player, RU amount) = 0;

   protected:
    ~Observer() = default;
  };

  /// The unit caps a test gives the players in place of the world's; null gives them the
  /// world's again.
  static void setUnitCapsForTests(const UnitCaps* caps);

  /// The in-game player of a slot (-1: the neutral player) with a race id: registers its team
  /// colour, sets the computer players' harvest bonus, takes the starting RUs and loads the
  /// race's rules.
  Player(int32_t index, uint32_t raceID);
  /// An empty player for the load's factory; its fields come from restore.
  explicit Player(SaveGameData* data);
  ~Player() override;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Recreates the ships group, registers a team colour when the player has none (or one the
  /// registry does not know) and sets the harvest bonus.
  void postRestore() override;
  const char* saveToken() override { return "Player"; }
  bool isDeterministic() override { return true; }

  /// One step of dt seconds: advances the research of a living player; returns 0.
  int update(float dt);
  /// Traces the death, marks the player dead, kills every ship it owns (reason 4), cancels its
  /// research and publishes GameEvent_PlayerKilled.
  void KillPlayer();
  /// Replaces the name and publishes NDGameEvent_PlayerNameChanged.
  void setName(const std::wstring& name);
  const std::wstring& getName() const { return m_name; }
  /// Loads the race's research and build rules; nothing for a race the table lacks.
  void LoadScripts();
  /// The player's build table (never null).
  BuildManager* getBuildManager() const { return m_buildManager.get(); }
  /// The player's research (never null).
  ResearchManager* getResearchManager() const { return m_researchManager.get(); }
  /// 1 plus the player's active research subsystems: what research speed grows with.
  int32_t getNumberOfResearchSubSystems() const;

  // ---- resource units -------------------------------------------------------------------
  /// The whole RUs, rounded toward minus infinity.
  int32_t getNumResourceUnits() const { return m_resourceUnits.whole(); }
  RU getNumResourceUnitsFixedPoint() const { return m_resourceUnits; }
  /// Sets the RUs; observers are not told.
  void setNumResourceUnits(RU amount) { m_resourceUnits = amount; }
  /// Adds amount, scaled by 1433/1024 for a computer player with the harvest bonus unless it is
  /// a refund or a transfer; tells every observer the amount added.
  void increaseResourceUnits(RU amount, PlayerResourceType type);
  /// Subtracts amount (the RUs may go negative: callers check first) and tells the observers.
  void decreaseResourceUnits(RU amount);
  /// Adds an observer once (a second add keeps one entry); observers are told in the order
  /// they were added.
  void AddObserver(Observer* observer) const;
  void RemoveObserver(Observer* observer) const;

  // ---- ships ----------------------------------------------------------------------------
  Selection& getAwakeShips() { return m_ownedShips; }
  Selection& getSleepingShips() { return m_sleepingShips; }
  /// Moves a ship from the sleeping ships to the end of the awake ones, and back.
  void rouseSingleShip(Sob* ship);
  void anesthetizeSingleShip(Sob* ship);

  // ---- squadrons ----------------------------------------------------------------------------
  /// A new squadron starts asleep: it joins the sleeping squadrons, its ships the sleeping
  /// ships; a squadron whose first ship has a build queue also joins the build-queue squadrons.
  /// Publishes GameEvent_AddSquadronToPlayer.
  void addSquadron(Squadron* squadron);
  /// A ship added to one of the player's squadrons joins the sleeping ships when its squadron
  /// sleeps, else the awake ones; research upgrades it; publishes GameEvent_AddShipToSquadron.
  void addSquadronShip(Sob* ship);
  /// Moves a squadron from the sleeping squadrons to the end of the awake ones, and back.
  void rouseSquadronOnly(Squadron* squadron);
  void anesthetizeSquadronOnly(Squadron* squadron);
  /// Gives one of the player's squadrons to receiver: it moves to the receiver's lists (awake
  /// or asleep as it is, and among the build-queue squadrons when it was there), its ships
  /// between the two players' awake or sleeping ships, and the ships change owner (their
  /// owner change upgrades them with the receiver's research); the named groups that let such
  /// squadrons go drop it. Nothing for a squadron the player does not list, or for itself.
  void transferOneOfOurSquadronsTo(Squadron* squadron, Player* receiver);
  /// The awake, sleeping and build-queue squadrons; null without a list maker.
  PlayerSquadronList* getAwakeSquadrons() const { return m_ownedSquadrons.get(); }
  PlayerSquadronList* getSleepingSquadrons() const { return m_sleepingSquadrons.get(); }
  PlayerSquadronList* getBuildQueueSquadrons() const { return m_buildQueueSquadrons.get(); }

  // ---- alliances and vision ----------------------------------------------------------------
  uint16_t getAllies() const { return m_allies; }
  /// Sets the ally mask, then purges the friendly objects from the attack lists of the awake
  /// and then the sleeping ships.
  void setAllies(uint16_t allies);
  uint16_t getSharedVision() const { return m_sharedVision; }
  void setSharedVision(uint16_t mask) { m_sharedVision = mask; }

  // ---- unit caps ----------------------------------------------------------------------------
  /// The squadrons of the family and of the ship type the player has (0 without the hook).
  void getCurrentUnitsUsedByShip(int32_t family, int32_t shipType, int32_t& familyCount, int32_t& shipTypeCount) const;
  int32_t getCurrentUnitsUsedByFamily(int32_t family) const;
  /// The smaller of the family cap and the ship-type cap of the player's race less what is in
  /// use, never below 0.
  int32_t getUnitCapsLeftForShip(int32_t family, int32_t shipType) const;

  // ---- the rest -------------------------------------------------------------------------------
  int32_t getPlayerIndex() const { return m_playerIndex; }
  uint32_t getRaceID() const { return m_raceID; }
  bool isAlive() const { return m_playerAlive; }
  bool getCpuHarvestBonus() const { return m_cpuHarvestBonus; }
  uint32_t getTeamColourHandle() const { return m_teamColourHandle; }
  void setTeamColourHandle(uint32_t handle) { m_teamColourHandle = handle; }
  bool getHyperspacing() const { return m_hyperspacing; }
  void setHyperspacing(bool on) { m_hyperspacing = on; }
  float getBounty() const { return m_bounty; }
  void setBounty(float bounty) { m_bounty = bounty; }
  int32_t getConnectionStatus() const { return m_connectionStatus; }
  int32_t getOutOfSyncFrame() const { return m_outOfSyncFrame; }
  Selection& getActiveSubSystems() { return m_ActiveSubSystems; }
  const Selection& getActiveSubSystems() const { return m_ActiveSubSystems; }
  /// A subsystem of the player went into service: listed among the active subsystems (once),
  /// then the research locked behind subsystems is checked again.
  void SubSystemActivated(Sob* subSystem);
  /// It left service: unlisted, then the pending research is checked again.
  void SubSystemDeactivated(Sob* subSystem);

  /// The load's factory of "Player" records; the new player belongs to the caller of the load
  /// (the world).
  static SaveObject* saveGameConstructPlayer(SaveGameData* data);

 private:
  /// The player's own bit: 1 << index, 0 outside 0 to 15.
  uint16_t ownBit() const;
  void makeSquadronLists();
  /// A squadron list row: the list writes and reads itself; a player without lists writes and
  /// reads nothing under the key.
  static bool saveSquadronList(void* field, SaveGameData* data, SaveType type);
  static bool restoreSquadronList(void* field, SaveGameData* data);

  RU m_resourceUnits;
  int32_t m_playerIndex = -1;
  std::unique_ptr<PlayerSquadronList> m_ownedSquadrons;
  std::unique_ptr<PlayerSquadronList> m_sleepingSquadrons;
  std::unique_ptr<PlayerSquadronList> m_buildQueueSquadrons;
  Selection m_ownedShips{KeepOrderMask};
  Selection m_sleepingShips{KeepOrderMask};
  int32_t m_connectionStatus = 0;
  int32_t m_outOfSyncFrame = -1;
  bool m_playerAlive = true;
  bool m_hyperspacing = true;
  uint16_t m_allies = 0;
  uint16_t m_sharedVision = 0;
  Selection m_ActiveSubSystems{KeepOrderMask};
  float m_bounty = 0.0f;
  bool m_cpuHarvestBonus = false;
  std::wstring m_name;
  uint32_t m_raceID = 0;
  uint32_t m_teamColourHandle = 0xFFFFFFFFu;
  // Kept in the order they were added: the statistics must not depend on addresses.
  mutable std::vector<Observer*> m_observers;
  std::unique_ptr<BuildManager> m_buildManager;
  std::unique_ptr<ResearchManager> m_researchManager;

  static const SaveData kRows[20];
};
