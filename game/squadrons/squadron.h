#pragma once
// Squadron: the unit a player commands. The ships of one type, flown in one or more
// formations, driven by one command at a time through three slots (the active command, a
// suspended one that resumes when the active one ends, and a refused one that is offered
// again next step), with a tactics setting and an optional strike group. Every order ends as
// an order builder on a squadron, which offers a new command to the slots with addCommand.
//
// The world's squadron pass calls update once per step in id order: formations first, then
// the command. A squadron dies when its last ship leaves its ship set: the observing squadron
// lists drop it at once and the world deletes it after the pass. Main thread only, inside the
// deterministic step: staggered checks are phased by the id and the world's step count.
//
// The squadron makes its commands (idle, move, move to an object) itself: they share its tier.
// Hyperspace readiness and strike groups are reached through the tier's up-calls
// (game/squadrons/upcalls.h); unfilled, the squadron keeps its hyperspace flag. Bad input (a tactics value outside 0 to 2 from an order, a
// save that names the wrong kinds of object) is refused with a trace or fails the load;
// broken invariants of the program itself (an unknown peel-off type) are fatal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/rect.h"
#include "core/math/vector.h"
#include "game/commands/paradecommand.h"
#include "game/squadrons/command.h"
#include "game/squadrons/orderfeedbackinfo.h"
#include "game/world/sob/selection.h"

enum AutoLaunchSetting : int32_t;
class Formation;
struct OrderFeedbackValue;
class Player;
class SaveGameData;
class Ship;
class SobID;
class SquadronList;
class StrikeGroup;
class SubSystem;
struct SaveData;
struct PlayersUpCalls;
struct ShipsUpCalls;
struct WorldUpCalls;

/// How readily a squadron retaliates; saved as 32 bits.
enum SquadronTactics : int32_t { Aggressive = 0, Defensive = 1, Passive = 2 };
inline constexpr int32_t NUMBER_SquadronTactics = 3;

class Squadron : public SaveObject, public Selection::Observer {
 public:
  /// Which ships PeelOffShips takes from a formation.
  enum PeelOffType : int32_t { PeelOffFromBack = 0, PeelOffFromFront = 1 };

  /// A squadron of the ships (in order; the first is the reference ship) named name (null:
  /// empty name): one formation, an idle command of origin CO_Game, asleep. The caller adds it
  /// to the world and to its owner. An empty selection makes a squadron without ships, which
  /// the next world step deletes.
  Squadron(const Selection& ships, const char* name);
  /// For a load: the defaults, the rest from restore.
  explicit Squadron(SaveGameData* data);
  /// Leaves every list and the world, releases its ships, deletes its commands and formations.
  ~Squadron() override;
  Squadron(const Squadron&) = delete;
  Squadron& operator=(const Squadron&) = delete;

  // ---- saving ---------------------------------------------------------------------------
  /// The chunk "Squadron".
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads the chunk; references to objects of the wrong kind fail the load.
  bool restore(SaveGameData* data) override;
  /// Observes the ship set again and recomputes the ship type id.
  void postRestore() override;
  const char* saveToken() override { return "Squadron"; }
  bool isDeterministic() override { return true; }
  /// The load's factory of "Squadron" records.
  static SaveObject* saveGameConstructSquadron(SaveGameData* data);
  /// Test seam: makes the squadrons' idle commands instead of the tier's own (null: the own);
  /// for tests of squadron mechanics that want an idle command that moves nothing.
  using IdleMaker = Command* (*)(Squadron* squadron, Command::CommandOrigin origin);
  static void setIdleMakerForTests(IdleMaker maker);

  // ---- Selection::Observer (the ship set) ------------------------------------------------
  void Notify_Insertion(Sob* sob) override;
  /// A ship left: its squadron pointer is cleared; the last one takes the squadron out of
  /// every observing list; with one left, GameEvent_Combat code 12.
  void Notify_Removal(Sob* sob) override;

  // ---- membership --------------------------------------------------------------------------
  /// Appends the ship, tells the owner, re-forms one formation at the initial positions.
  void addShip(Ship* ship);
  /// By the world when it registers the squadron.
  void setID(uint32_t id) { m_id = id; }
  uint32_t getID() const { return m_id; }
  /// Leaves the strike group and gives every ship the owner.
  void setPlayerOwner(Player* player);
  /// The first ship's owner; null without ships.
  Player* getPlayerOwner() const;
  /// The owner's index; -1 without ships or owner.
  int32_t getPlayerIndex() const;
  void addToStrikeGroup(StrikeGroup* group);
  void removeFromStrikeGroup();
  /// Clears the pointer only when it is group (called by the group itself).
  void unsetStrikeGroupPointer(StrikeGroup* group);
  StrikeGroup* getStrikeGroup() const { return m_strikeGroup; }
  /// Each listed squadron leaves its strike group.
  static void removeAllFromTheirStrikeGroup(const SquadronList& squadrons);
  void addObserver(Selection::Observer* observer);
  void removeObserver(Selection::Observer* observer);
  /// An observing list enters or leaves the record of lists holding the squadron (the last
  /// entry takes the removed one's place; RemoveObserver searches from the back).
  void AddObserver(SquadronList* list) { m_squadronListsHoldingMe.push_back(list); }
  void RemoveObserver(SquadronList* list);
  const std::vector<SquadronList*>& getListsHoldingMe() const { return m_squadronListsHoldingMe; }

  // ---- formations --------------------------------------------------------------------------
  /// Regroups the ships into count formations (7 ships in 2 make 3, 3 and 1); 0 does nothing;
  /// nothing changes when count formations already hold every ship.
  void FormFormations(uint32_t count);
  /// One formation of every ship, placed at ship, with the type's pattern for the tactics.
  void ReformFormation(Ship* ship);
  /// Moves up to count ships of formation into a new "delta" formation; null when count is not
  /// below the formation's size or nothing was taken.
  Formation* PeelOffShips(Formation* formation, uint32_t count, PeelOffType type);
  void stopFormations();
  /// The first formation, or null.
  Formation* getMainFormation() const { return m_Formations.empty() ? nullptr : m_Formations.front(); }
  const std::vector<Formation*>& getFormations() const { return m_Formations; }
  /// The ship type's formation for the current tactics; "" without ships.
  std::string getFormationType() const;
  /// Looks at every formation's command; no effect.
  void AnalCheck() const;
  /// Whether every formation has finished its movement goals within distance.
  bool FormationsFinishedMovementGoals(bool flag, float distance) const;
  /// False when a formation holds a formation move command.
  bool FormationFinishedMovementCommands() const;

  // ---- commands ------------------------------------------------------------------------------
  /// Offers command to the slots and takes it in every case (active, refused and waiting, or
  /// deleted); true when it became active or a waypoint move took it over.
  bool addCommand(Command* command);
  /// One step of the command slots (after the formations).
  void updateCommand(float dt);
  /// Swaps the active and the suspended command.
  void makeCurrentCommandInactive();
  /// Suspends the active command under command (a former suspended one is deleted).
  void makeCurrentCommandInactive(Command* command);
  void removeInactiveCommand();
  void killAllCommands();
  /// Cleans up and deletes all three commands (the squadron is dying).
  void cleanUpSquadron();
  void resetCommand();
  /// The active command of type, else the suspended one of type, else null.
  Command* tryToGetCommand(CommandType type) const;
  /// Asks the first ship; false without ships.
  bool canExecuteOrder(int32_t order) const;
  /// Clears most of every ship's own abilities and leaves the strike group.
  void disableCommands();
  bool allowPassiveActions() const;
  void setAllowPassiveActionsEvenIfTurnedOff(bool on) { m_allowPassiveActionsEvenIfTurnedOff = on; }
  bool allowsPassiveActionsEvenIfTurnedOff() const { return m_allowPassiveActionsEvenIfTurnedOff; }
  /// The active command's destination, else the origin.
  const vector3& getDestinationDtrm() const;
  Command* getActiveCommand() const { return m_pActiveCommand; }
  Command* getInactiveCommand() const { return m_pInactiveCommand; }
  Command* getFrustratedCommand() const { return m_pFrustratedCommand; }

  // ---- order builders: move, idle, move to an object -------------------------------------
  // Each does nothing when the first ship cannot carry out its order (a squadron without
  // ships can carry out nothing); player orders (CO_Player) that become active publish
  // GameEvent_CommandGiven, the game's and scripts' orders publish nothing of the kind.

  /// Moves to destination (a move command; attackMove asks for an attack-move, which the move
  /// command does not tell apart yet). An active command that takes the request itself keeps it and nothing is made.
  void orderMoveCommand(const vector3& destination, uint32_t player, bool attackMove, Command::CommandOrigin origin);
  /// The same, then the active move ends facing the heading point.
  void orderMoveCommand(const vector3& destination, const vector3& heading, uint32_t player, bool attackMove,
                        Command::CommandOrigin origin);
  /// The same, passing subDestination first.
  void orderMoveCommand(const vector3& subDestination, const vector3& destination, const vector3& heading,
                        uint32_t player, bool attackMove, Command::CommandOrigin origin);
  /// Offers a new idle command; when it is
  /// accepted the ships' attacker lists are cleared and a player's order that replaced a
  /// command publishes GameEvent_CommandCancelled (with the move or attack it cancelled).
  void orderIdleCommand(uint32_t player, Command::CommandOrigin origin);
  /// Offers a dock with target (null: the command chooses the carrier); whether it was accepted.
  /// No event is published.
  bool orderDockCommand(const SobID& target, uint32_t player, Command::CommandOrigin origin, bool stayDocked);
  /// Offers a dock with target from the game and marks it docked at once (the squadron is placed
  /// straight into the carrier's hold).
  void instantDockWith(const SobID& target, bool stayDocked);
  /// Flies along path (forward or backward from startIndex, once or looped, attacking the
  /// enemies met when attackMove), handing over at the end to a command offered before the
  /// first step. An empty path is refused with a trace line.
  void orderWaypointMoveCommand(uint32_t player, const std::vector<vector3>& path, bool forward, uint32_t startIndex,
                                bool looped, bool attackMove, const SobID& finalTarget, Command::CommandOrigin origin);
  /// Flies to the target plus the world-space offset and follows it.
  void orderMoveToSobCommand(const SobID& target, const vector3& offset, uint32_t player,
                             Command::CommandOrigin origin);
  /// The same through subDestination; the active move to an object, or null when there is none.
  Command* orderMoveToSobCommand(const SobID& target, const vector3& offset, const vector3& subDestination,
                                 uint32_t player, Command::CommandOrigin origin);

  // ---- the attack order builder ----------------------------------------------------------------
  /// Test seam: makes the squadrons' attack commands instead of the tier's own (null: the
  /// own); for tests that watch which attacks are ordered without making them.
  using AttackMaker = Command* (*)(Squadron* squadron, const Selection& targets, Command::CommandOrigin origin,
                                   bool retaliating, bool specialAttack, const vector3& offset);
  static void setAttackMakerForTests(AttackMaker maker);
  /// Offers an attack on targets when the first ship can attack (or, for a special attack, can
  /// move); a player's accepted order publishes the command-given event with the targets.
  void orderAttackCommand(const Selection& targets, uint32_t player, Command::CommandOrigin origin, bool retaliating,
                          bool specialAttack, const vector3& offset);

  // ---- launching, parades and harvesting (squadronescortorders.cpp) --------------------------
  /// Launches from launchFrom; only a squadron docked with that very carrier (its dock
  /// command, active or suspended, in the state Docked) launches. A player's accepted order
  /// publishes the command-given event with the carrier.
  void orderLaunchCommand(const SobID& launchFrom, uint32_t player, Command::CommandOrigin origin);
  /// Parades around around (null: the nearest own carrier) in mode.
  void orderParadeCommand(const SobID& around, uint32_t player, Command::CommandOrigin origin,
                          ParadeCommand::ParadeMode mode);
  /// Parades around the carrier's rally point.
  void orderRallyParadeCommand(const SobID& carrier, uint32_t player, Command::CommandOrigin origin);
  /// Harvests the resources (empty: the command chooses); whether it was accepted. A player's
  /// accepted order publishes the command-given event with the resources.
  bool orderResourceCommand(const Selection& resources, uint32_t player, Command::CommandOrigin origin);
  /// Lays mines at the points in their order and keeps the field filled; a player's order
  /// publishes the command-given event with no targets.
  void orderLayMinesCommand(const std::vector<vector3>& points, uint32_t player, Command::CommandOrigin origin);

  // ---- hyperspace (squadronhyperspaceorders.cpp) -----------------------------------------------
  // A player's accepted order publishes the command-given event (the via-gate order with the
  // gate ship when it exists, the others with no targets).
  /// Jumps to destination, arriving facing forward with up.
  void orderHyperspaceCommand(const vector3& destination, const vector3& forward, const vector3& up, uint32_t player,
                              Command::CommandOrigin origin);
  /// Leaves the map until a script or cinematic brings the squadron back.
  void orderOffMapHyperspaceCommand(uint32_t player, Command::CommandOrigin origin, bool useEffects);
  /// Jumps through the gate whose ship is gate.
  void orderHyperspaceViaGateCommand(const SobID& gate, uint32_t player, Command::CommandOrigin origin);
  /// Holds a hyperspace gate with partner.
  void orderFormHyperspaceGateCommand(Squadron* partner, uint32_t player, Command::CommandOrigin origin);
  /// Leaves the world without a jump until spawned again.
  void orderDespawnCommand(uint32_t player, Command::CommandOrigin origin);
  // ---- guarding, repairing, capturing, salvaging and retiring (squadronescortorders.cpp) ----
  /// Guards the objects; a player's accepted order publishes the command-given event with them.
  bool orderGuardCommand(const Selection& objects, uint32_t player, Command::CommandOrigin origin,
                         const vector3& offset);
  /// Repairs the ships of targets by latching; a player's accepted order publishes the event
  /// with the targets.
  bool orderRepairCommand(const Selection& targets, uint32_t player, Command::CommandOrigin origin,
                          const vector3& offset);
  /// Captures the target; a player's accepted order publishes the event with the target.
  void orderCaptureCommand(const SobID& target, uint32_t player, Command::CommandOrigin origin);
  /// Salvages the target; a player's accepted order publishes the event with the target.
  void orderSalvageCommand(const SobID& target, uint32_t player, Command::CommandOrigin origin);
  /// Docks inside the nearest able ship to be retired there; publishes no command-given event.
  bool orderRetireCommand(uint32_t player, Command::CommandOrigin origin);

  // ---- simulation --------------------------------------------------------------------------
  /// One world step of dt seconds: spotting, the staggered bounds and hyperspace checks, the
  /// formations, then the command. Nothing without ships.
  void update(float dt);
  /// Asks the caches for what update reads first (a hint only): without formations, the
  /// squadron's own lines; with, its formations' and its command's, whose pointers those bring.
  void prefetchUpdate(bool formations) const;
  /// How many of the list's first formations the hint reads from a copy on the squadron's line.
  static constexpr std::size_t kFormationsAhead = 4;
  /// Test seam: the copy of the list's first formations the hint reads (null past the end).
  const Formation* formationAheadForTests(std::size_t i) const { return m_formationsAhead[i]; }
  void updateHyperspace(float dt);
  void checkAgainstWorldBounds();
  bool inWorldBoundOuter() const;
  bool inWorldBoundInner() const;
  void rouse();
  void anesthetize();
  void rouseFormation(Formation* formation);
  void anesthetizeFormation(Formation* formation);
  /// Only the owner's lists and the flag, and only when the flag changes.
  void rouseSquadronOnly();
  void anesthetizeSquadronOnly();
  bool isSleeping() const { return m_sleeping; }
  /// Refunds the owner for the ships present and kills them (reason Retired).
  void retire();
  void setInHyperspace(bool on);
  bool isInHyperspace() const;
  /// Tactics above 2 are refused with a trace.
  void setTactics(SquadronTactics tactics);
  SquadronTactics getTactics() const { return m_tactics; }
  /// Stores the setting in the hold of every ship that has one.
  void setAutoLaunch(AutoLaunchSetting setting);
  /// The tactics the local player sees: set when the tactics order is sent and when it runs.
  SquadronTactics getDisplayedTactics() const { return m_displayedTactics; }
  /// Values outside 0 to 2 are ignored.
  void setDisplayedTactics(SquadronTactics tactics) {
    if (tactics >= Aggressive && tactics <= Passive) m_displayedTactics = tactics;
  }
  bool canHyperspace() const { return m_canHyperspace; }

  // ---- queries and bulk setters ----------------------------------------------------------
  const Selection& getShips() const { return m_Ships; }
  uint32_t getShipCount() const { return m_Ships.size(); }
  /// The first ship, or null.
  Ship* getFirstShip() const;
  /// The lead ship of the first formation that has one; null otherwise.
  Ship* getLeadShip() const;
  const vector3& getPositionDtrm() const;
  const vector3& getPositionVis() const;
  const matrix3& getOrientationDtrm() const;
  float getResources() const;
  /// The first ship's maximum health; 0 without ships.
  float getMaxHealth() const;
  /// Squadron size times the first ship's maximum health; 0 without ships.
  float getTotalMaxHealth() const;
  float getTotalHealth() const;
  void takeDamage(float amount);
  /// Above 0 every ship's health; otherwise every ship dies.
  void setHealth(float health);
  /// The first ship's speed multiplier; 1 without ships.
  float getSpeedMultiplier() const;
  void setMaxSpeedMultiplier(float value);
  void setSpeedMultiplier(float value);
  void setFOWVisible(bool on);
  /// The first ship's dock family index; -1 without ships.
  int32_t getDockFamilyID() const;
  /// Whether a ship carries the cinematic flag.
  bool isNISSquad() const;
  bool isBeingAttacked() const;
  bool isAttacking() const;
  /// Extents of the ships' interpolated positions and the bounding radius.
  void computeBounds();
  const vector3& getBoundsMin() const { return m_boundsMin; }
  const vector3& getBoundsMax() const { return m_boundsMax; }
  const vector3& getBoundsCentre() const { return m_boundsCentre; }
  float getBoundingRadius() const { return m_boundingRadius; }

  const std::string& getName() const { return m_name; }
  uint32_t getShipTypeID() const { return m_shipTypeID; }
  float getHyperspaceProgress() const { return m_hyperspaceProgress; }
  void setHyperspaceProgress(float progress) { m_hyperspaceProgress = progress; }
  bool isHyperspaceEntering() const { return m_hyperspaceEntering; }
  void setHyperspaceEntering(bool on) { m_hyperspaceEntering = on; }
  Squadron* getSquadNotToAvoid() const { return m_squadNotToAvoid; }
  void setSquadNotToAvoid(Squadron* squadron) { m_squadNotToAvoid = squadron; }
  bool hasBeenInWorldBounds() const { return m_hasBeenInWorldBoundsDesignerHack; }
  /// Whether player has fully seen the squadron.
  bool everSpottedBy(uint32_t player) const;

  // ---- the local player's view (render clock; nothing of it is saved) ----------------------
  /// Queues the feedback of an order sent for the squadron, newest last.
  void pushPendingFeedback(const OrderFeedbackInfo& info) { m_pendingFeedback.push_back(info); }
  /// Drops the oldest pending feedback (its order was carried out); nothing when none waits.
  void popPendingFeedback();
  /// Drops the oldest pending feedback queued by the order of that send sequence; nothing when
  /// none waits.
  void removePendingFeedback(uint32_t sequence);
  const std::vector<OrderFeedbackInfo>& pendingFeedback() const { return m_pendingFeedback; }
  bool hasPendingFeedback() const { return !m_pendingFeedback.empty(); }
  /// The newest pending feedback, else the active command's, else the default (kind 0, no
  /// squadron).
  void GetUIFeedback(OrderFeedbackInfo& out) const;
  /// The screen rectangle (normalised units) the squadron's overlay draws in this frame; the
  /// frame clears it to an empty accumulation, and the drawing of its ships grows it.
  PrimRectangle& screenRectangle() { return m_screenRectangle; }
  const PrimRectangle& screenRectangle() const { return m_screenRectangle; }
  void clearRectangle();
  /// Unions shipRectangle, the screen rectangle of ship as drawn this frame, into the
  /// squadron's, unless the ship lies outside the view (local flag 0x4000000).
  void addShipToSelection(const Ship& ship, const PrimRectangle& shipRectangle);
  /// Draws the squadron's overlay once per frame (through SquadronsUpCalls.displayATI), with
  /// the feedback value of the command it shows (null: none) and the caller's flags; nothing is
  /// drawn while the rectangle's right or top edge is not above 0 (no ship of it drawn).
  void displayATI(const OrderFeedbackValue* value, uint32_t flags);
  /// Whether displayATI already drew this frame (clearRectangle starts a new frame).
  bool alreadyDisplayedATI() const { return m_displayedATI; }

  /// Fills the world's up-calls of its squadrons and the points that follow them, the ships'
  /// of their squadron's active command and passive actions, and the players' of their
  /// squadron lists, their squadrons' ships and unit counts.
  static void fillUpCalls(WorldUpCalls& world, ShipsUpCalls& ships, PlayersUpCalls& players);

 private:
  void defaultSettings();
  void publishCommandGiven(Command* command);
  Command* newIdleCommand(Command::CommandOrigin origin);
  /// Whether the active command (a waypoint move) takes command over as its final command.
  bool takenByActiveCommand(Command* command) const;
  // The formations' part (squadronformations.cpp).
  void updateFormations(float dt);
  void setShipsToInitialPositions();
  void setFormationPattern(Formation* formation, const std::string& pattern);
  Ship* mainFormationLeadShip() const;
  static bool isFormation(void* object);
  /// Deletes every formation and empties the list.
  void deleteFormations();
  Formation* newFormation(const std::string& pattern, const Selection& ships, Ship* placeAt);
  /// The ship type's formation for tactics; "" without ships or for a value out of range.
  std::string formationForTactics(int32_t tactics) const;
  /// Every list holding the squadron removes it.
  void leaveAllLists();
  /// Copies the list's first formations for the hint, after every change of the list.
  void formationsChanged();

  static const SaveData kSaveRows[17];

  StrikeGroup* m_strikeGroup = nullptr;
  Selection m_Ships;
  // The formations, the command slots, the id and the spotting count share the cache line
  // every step reads.
  std::vector<Formation*> m_Formations;
  Command* m_pActiveCommand = nullptr;
  Command* m_pInactiveCommand = nullptr;
  Command* m_pFrustratedCommand = nullptr;
  SquadronTactics m_tactics = Defensive;
  SquadronTactics m_displayedTactics = Defensive;  // the interface's copy; not saved
  uint32_t m_id = 0;
  /// The count of players all of whom have spotted the squadron, once they all have (not saved:
  /// the marks below hold it).
  uint32_t m_spottedByAllOf = 0;
  /// The list's first formations (null past its end), kept with every change of the list on
  /// the line the walk asks for two squadrons ahead: the hint one squadron ahead reads them
  /// rather than wait on the list's own memory.
  const Formation* m_formationsAhead[kFormationsAhead] = {};
  std::string m_name;
  float m_hyperspaceProgress = 1.0f;
  bool m_hyperspaceEntering = true;
  Squadron* m_squadNotToAvoid = nullptr;
  bool m_hasBeenInWorldBoundsDesignerHack = false;
  bool m_sleeping = false;
  bool m_allowPassiveActionsEvenIfTurnedOff = false;
  bool m_canHyperspace = false;
  std::vector<float> m_everSpottedByPlayer;
  uint32_t m_shipTypeID = 0xFFFFFFFFu;
  std::vector<SquadronList*> m_squadronListsHoldingMe;
  vector3 m_boundsMin;
  vector3 m_boundsMax;
  vector3 m_boundsCentre;
  float m_boundingRadius = 0.0f;
  std::vector<OrderFeedbackInfo> m_pendingFeedback;
  PrimRectangle m_screenRectangle = PrimRectangle::emptyStart();
  bool m_displayedATI = false;
};
